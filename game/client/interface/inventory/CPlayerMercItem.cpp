/*
 * Shows one mercenary as a small window built from a template, whose named parts are bound to a
 * table during construction. SetCharacter fills in the texts, puts the player id on the button and
 * asks for a new portrait through m_redraw. Selection and refusal are separate looks, switched
 * independently of the character.
 */
#include "game/client/interface/inventory/CPlayerMercItem.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Client::Interface {

namespace {

// Same order as the enum in the class, whose values index the table.
const char* const kMercItemNames[] = {"CDI_Portrait", "CDI_Name", "CDI_Location", "CDI_Button",
                                      "CDI_Overlay"};
constexpr int32_t kMercItemTemplate = 155;
constexpr int kMercItemLayer = 62;

}  // namespace

CPlayerMercItem::CPlayerMercItem(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, 0),
      CUITemplatesVisitor(desktop),
      m_elements(kMercItemNames, 5) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr) {
    desktop->GetTemplates()->Instantiate(kMercItemTemplate, *this, this, kMercItemLayer);
    m_portrait = std::make_unique<CPortraitRenderer>(kPortraitPixels, kPortraitPixels);
  }
  // Starts hidden to agree with m_refusal, which begins as false.
  m_elements.Show(kOverlay, false);
}

CPlayerMercItem::~CPlayerMercItem() = default;

void CPlayerMercItem::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

void CPlayerMercItem::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
}

void CPlayerMercItem::SetCharacter(Logic::BK::CWorldCharacter* character, const std::u16string& squad) {
  m_character = character;
  Show(character != nullptr);
  // A hidden entry keeps its old texts and button parameter until the next character replaces
  // them.
  if (character == nullptr) return;
  m_elements.SetTextNarrow(kName, character->name);
  m_elements.SetText(kLocation, squad);
  // The button's command carries this id, so its receiver can tell whose entry was pressed.
  if (CUIWindowButtonElement* button = m_elements.GetButton(kButton))
    button->m_parameter = character->playerId;
  m_redraw = true;
}

void CPlayerMercItem::SetSelected(bool selected) {
  m_selected = selected;
  if (CUIWindowButtonElement* button = m_elements.GetButton(kButton)) {
    // Changes the one bit and keeps the others: flags 0x103 become 0x003 when deselected.
    button->SetFlags(selected ? button->GetFlags() | kSelectedLook : button->GetFlags() & ~kSelectedLook);
  }
}

void CPlayerMercItem::ShowRefusal(bool show) {
  m_refusal = show;
  m_elements.Show(kOverlay, show);
}

}  // namespace Client::Interface
