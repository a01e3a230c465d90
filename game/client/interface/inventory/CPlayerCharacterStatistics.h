// The character sheet's page of what a soldier has done: 23 rows worked out from his statistics counters.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Logic::BK {
class CWorldCharacterStatistics;
}

namespace Client::Interface {

class CDesktop;

class CPlayerCharacterStatistics : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr uint32_t kRows = 23;

  CPlayerCharacterStatistics(CDesktop* desktop, const CUIRect& rect);
  ~CPlayerCharacterStatistics() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void ShowStatistics(const Logic::BK::CWorldCharacterStatistics& statistics);

  // The text of a row (0..22) of the record; empty past the last row.
  static std::string FormatRow(const Logic::BK::CWorldCharacterStatistics& statistics, uint32_t row);
  CElementTable& GetElements() { return m_elements; }

 private:
  CElementTable m_elements;
};

}  // namespace Client::Interface
