/*
 * Puts two characters' inventories side by side and moves stacks between them by click. The
 * constructor builds an information window and two panels, then instantiates the template, whose
 * callbacks hand slots and elements to the panels. Show gives the panels their characters; Click
 * takes from one panel and adds to the copy held by the other, and OnCommand refreshes the slots
 * afterwards. OnClose calls WriteBack on both panels. Side 0 is the mercenary and side 1 the other
 * character throughout.
 */
#include "game/client/interface/inventory/CPlayerExchange.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemInfo.h"
#include "game/client/interface/inventory/EInventoryPlace.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/client/interface/inventory/ItemOverlayRules.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Client::Interface {

namespace {

const char* const kExchangeNames[] = {"LOOT_BackgroundFrame", "LOOT_Title", "LOOT_CloseButton"};
constexpr int32_t kExchangeTemplate = 153;
constexpr int kExchangeLayer = 60;
const char* const kSlotNames[2] = {"LOOT_PlayerInv", "LOOT_PlayerInv_Other"};

}  // namespace

CPlayerExchange::CPlayerExchange(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game), CUITemplatesVisitor(desktop), m_elements(kExchangeNames, 3) {
  // The order is fixed: the panels take this pointer, and the template callbacks reach into
  // m_panels, so both have to exist before Instantiate.
  m_itemInfo = new CPlayerItemInfo(desktop);
  for (int side = 0; side < 2; ++side)
    m_panels[side] = std::make_unique<CInventoryPanel>(desktop, game, side, side ? kTagOther : kTagPlayer,
                                                       m_itemInfo, nullptr, nullptr);
  if (desktop == nullptr || desktop->GetTemplates() == nullptr) {
    delete m_itemInfo;
    m_itemInfo = nullptr;
    return;
  }
  desktop->GetTemplates()->Instantiate(kExchangeTemplate, *this, this, kExchangeLayer);
  for (auto& panel : m_panels) panel->AttachContainers(this, false);
  // Above the panels, at the bottom left corner of the frame.
  AddChild(m_itemInfo);
  const CUIWindowElement* frame = m_elements.GetWindow(kBackgroundFrame);
  // Without the frame element the window's own rectangle gives the corner.
  const CUIRect at = frame ? frame->GetRect() : GetRect();
  m_itemInfo->PlaceAt(at.left, int16_t(at.bottom - CPlayerItemInfo::kHeight));
  m_itemInfo->Reset();
}

CPlayerExchange::~CPlayerExchange() = default;

CPlayerInventorySlot* CPlayerExchange::GetBackpackSlot(int32_t side, int32_t place) const {
  const CInventoryPanel& panel = *m_panels[side & 1];
  // A place is matched against the slot's GetIndex, not its position n in the panel, hence the
  // search.
  for (size_t n = 0; n < panel.GetSlotCount(); ++n)
    if (CPlayerInventorySlot* slot = panel.GetSlot(n); slot != nullptr && slot->GetIndex() == place)
      return slot;
  return nullptr;
}

void CPlayerExchange::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  // Names outside the three own elements are offered to both panels.
  if (!m_elements.BindByName(name, element))
    for (auto& panel : m_panels) panel->BindElement(name, element);
}

CUIWindowElement* CPlayerExchange::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                     CUIStyle* style, int32_t command) {
  for (int side = 0; side < 2; ++side)
    if (name == kSlotNames[side]) return m_panels[side]->CreateSlot(rect, style, this);
  return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
}

void CPlayerExchange::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
}

void CPlayerExchange::Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CWorldCharacter* other,
                           const Logic::BK::CConfigDatabase* database) {
  Logic::BK::CWorldCharacter* characters[2] = {mercenary, other};
  for (int side = 0; side < 2; ++side) {
    m_panels[side]->SetSources(database, nullptr);
    // A null character skips SetCharacter; Click moves nothing unless both panels have a live
    // character.
    if (characters[side] != nullptr) m_panels[side]->SetCharacter(*characters[side]);
  }
  RefreshSlots();
  if (m_itemInfo != nullptr) m_itemInfo->Reset();
}

bool CPlayerExchange::Click(int32_t side, int32_t position) {
  CInventoryPanel& from = *m_panels[side & 1];
  CInventoryPanel& to = *m_panels[(side & 1) ^ 1];
  if (from.GetLive() == nullptr || to.GetLive() == nullptr) return false;
  // The source is changed only after the other side has accepted pieces, so a refused move leaves
  // the stack where it was.
  const Logic::BK::CItemStack stack = from.PeekSlot(position);
  const Logic::BK::CItemDescription* d = Describe(from.GetAccess().GetDatabase(), stack);
  if (d == nullptr) return false;
  Logic::BK::CItemStack rest = stack;
  // Afterwards rest holds the pieces that did not fit.
  if (!to.GetCopy().AddStackPieces(rest)) return false;
  PlayItemMoveSound(*d, *this);
  if (rest.IsEmpty()) {
    Logic::BK::CItemStack taken;
    from.TakeSlot(position, taken);
  } else {
    // Of a stack of 30 with 10 left over in rest, 30 - 10 = 20 pieces leave the source slot.
    from.RemovePieces(position, stack.count - rest.count);
  }
  return true;
}

void CPlayerExchange::RefreshSlots() {
  for (auto& panel : m_panels) {
    panel->RefreshSlots();
    panel->UpdateLoad();
  }
}

bool CPlayerExchange::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command == CInventoryPanel::kNotifyCommand) {
    RefreshSlots();
    return true;
  }
  if (command != CPlayerInventorySlot::kCommand)
    return COverlayWindow::OnCommand(secondary, command, parameter);
  if (!secondary) {
    // The parameter carries the side as the kSecondSide bit and the slot position in the remaining
    // bits.
    Click((parameter & CPlayerInventorySlot::kSecondSide) != 0 ? 1 : 0,
          parameter & ~CPlayerInventorySlot::kSecondSide);
    RefreshSlots();
  }
  // Secondary clicks on a slot are consumed without moving anything.
  return true;
}

bool CPlayerExchange::Update(CUIControls& input, float seconds) {
  // The information window gets this window's alpha, so that it fades along with it.
  if (m_itemInfo != nullptr) m_itemInfo->UpdateFade(seconds, GetAlpha());
  for (auto& panel : m_panels) panel->ShowPortrait();
  return COverlayWindow::Update(input, seconds);
}

void CPlayerExchange::RenderOffscreen(float seconds) {
  (void)seconds;
  for (auto& panel : m_panels) panel->RenderPortrait();
}

void CPlayerExchange::OnClose() {
  // Both sides are written, since a move changes source and target alike.
  for (auto& panel : m_panels) panel->WriteBack();
}

}  // namespace Client::Interface
