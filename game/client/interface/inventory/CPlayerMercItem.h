// One entry of the character sheet's list of mercenaries: his portrait, name and squad, and a button on
// which items can be dropped to give them to him.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Logic::BK {
class CWorldCharacter;
}

namespace Client::Interface {

class CDesktop;
class CPortraitRenderer;

class CPlayerMercItem : public CUIWindow, public CUITemplatesVisitor {
 public:
  enum : uint32_t { kPortrait, kName, kLocation, kButton, kOverlay };
  static constexpr int16_t kWidth = 128, kHeight = 36, kPitch = 40;
  static constexpr uint32_t kSelectedLook = 0x100;
  static constexpr int16_t kPortraitPixels = 68;

  CPlayerMercItem(CDesktop* desktop, const CUIRect& rect);
  ~CPlayerMercItem() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;

  // The entry shows the character (null: hidden); squad: the text of his squad.
  void SetCharacter(Logic::BK::CWorldCharacter* character, const std::u16string& squad);
  Logic::BK::CWorldCharacter* GetCharacter() const { return m_character; }
  void SetSelected(bool selected);
  bool IsSelected() const { return m_selected; }
  // Whether dropped items are accepted (the proximity rule) and, while a drag runs, the refusal look.
  void SetAccepting(bool accepting) { m_accepting = accepting; }
  bool IsAccepting() const { return m_accepting && IsEnabled(); }
  void ShowRefusal(bool show);
  bool IsRefusalShown() const { return m_refusal; }
  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }

  CPortraitRenderer* GetPortrait() const { return m_portrait.get(); }
  bool m_redraw = true;
  CElementTable& GetElements() { return m_elements; }

 private:
  CElementTable m_elements;
  Logic::BK::CWorldCharacter* m_character = nullptr;
  std::unique_ptr<CPortraitRenderer> m_portrait;
  bool m_selected = false;
  bool m_accepting = false;
  bool m_refusal = false;
  bool m_enabled = true;
};

}  // namespace Client::Interface
