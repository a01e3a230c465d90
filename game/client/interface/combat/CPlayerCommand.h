// The combat screen's fourteen action buttons: leave the level, roofs, select all, trade, guard, halt, the
// two fire modes and the four stances. It keeps their enabled and selected looks in step with the selected
// soldier; the combat screen handles the commands they send.
#pragma once

#include <string>

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Logic::BK {
class CPlayerControl;
}

namespace Client::Interface {

class CDesktop;

class CPlayerCommand : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 29;
  enum EEntry : uint32_t {
    kLeaveLevel = 0,
    kLeaveLevelUnavailable,
    kToggleRoof,
    kToggleRoofUnavailable,
    kSelectAll,
    kTrade,
    kGuard,
    kHalt,
    kFireModeSingle,
    kFireModeBurst,
    kStanceAiming,
    kStanceStanding,
    kStanceDucked,
    kStanceProne,
    kEntries,
  };
  static const char* const kNames[kEntries];

  CPlayerCommand(CDesktop* desktop, const CUIRect& rect);
  ~CPlayerCommand() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;

  void SetLeaveLevelAvailable(bool available);
  void SetRoofToggleAvailable(bool available);
  void SetNoSoldier();
  void SetSelectAllAvailable(bool available);
  void SetSoldier(const Logic::BK::CPlayerControl& control);

  CElementTable& GetElements() { return m_elements; }

 private:
  CDesktop* m_owner;
  CElementTable m_elements;
};

}  // namespace Client::Interface
