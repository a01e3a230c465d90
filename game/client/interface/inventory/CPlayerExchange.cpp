#include "game/client/interface/inventory/CPlayerExchange.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"

namespace Client::Interface {

namespace {

const char* const kExchangeNames[] = {"LOOT_BackgroundFrame", "LOOT_Title", "LOOT_CloseButton"};
constexpr int32_t kExchangeTemplate = 153;
constexpr int kExchangeLayer = 60;
constexpr int32_t kExchangeSlotCommand = 425;
constexpr int32_t kExchangeDropCommand = 585;

}  // namespace

CPlayerExchange::CPlayerExchange(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game), CUITemplatesVisitor(desktop), m_elements(kExchangeNames, 3) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kExchangeTemplate, *this, this, kExchangeLayer);
}

CPlayerExchange::~CPlayerExchange() = default;

CPlayerInventorySlot* CPlayerExchange::GetBackpackSlot(int32_t side, int32_t place) const {
  for (const SSlotButton& s : m_slots[side & 1])
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button); slot != nullptr && slot->GetIndex() == place)
      return slot;
  return nullptr;
}

void CPlayerExchange::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

CUIWindowElement* CPlayerExchange::CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                                     int32_t command) {
  if (name != "LOOT_PlayerInv" && name != "LOOT_PlayerInv_Other")
    return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
  auto* slot = new CPlayerInventorySlot(style, this, INVENTORY_BAG, rect, 0, true);
  slot->SetDesktop(COverlayWindow::m_desktop);
  return slot;
}

void CPlayerExchange::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
  const int32_t side = name == "LOOT_PlayerInv" ? 0 : name == "LOOT_PlayerInv_Other" ? 1 : -1;
  if (side < 0) return;
  m_slots[side].push_back({button, button->m_parameter});
  button->m_command = kExchangeSlotCommand;
  // The panels show the backpacks: a place's index is its backpack place.
  if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(button)) slot->SetIndex(PanelPlace(button->m_parameter).place);
  button->m_parameter = button->m_parameter | (side == 1 ? kSecondSideBit : 0);
}

void CPlayerExchange::Show(Logic::BK::CWorldCharacter* mercenary, Logic::BK::CWorldCharacter* other,
                           const Logic::BK::CConfigDatabase* database) {
  m_database = database;
  m_characters[0] = mercenary;
  m_characters[1] = other;
  for (int side = 0; side < 2; ++side) {
    m_sides[side] = Logic::BK::CWorldCharacterInventory(database);
    if (m_characters[side] != nullptr) m_sides[side].Assign(m_characters[side]->inventory);
  }
  AttachContainers();
  RefreshSlots();
}

void CPlayerExchange::AttachContainers() {
  // The accesses read the items of the database shown; the places keep their containers across shows.
  if (m_access[0] != nullptr && m_access[0]->GetDatabase() == m_database) return;
  m_containers.clear();
  for (int side = 0; side < 2; ++side) {
    m_access[side] = std::make_unique<CPlayerItemAccessInventory>(COverlayWindow::m_desktop, side ? kTagOther : kTagPlayer,
                                                                  &m_sides[side], m_database, nullptr);
    m_access[side]->m_swapAllowed = true;
    for (const SSlotButton& s : m_slots[side])
      if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button)) {
        slot->m_database = m_database;
        m_containers.push_back(std::make_unique<CPlayerInventoryDragDropContainer>(
            COverlayWindow::m_desktop, m_access[side].get(), slot, this, kExchangeDropCommand));
      }
  }
}

bool CPlayerExchange::Click(int32_t side, int32_t position) {
  const SPanelPlace place = PanelPlace(position);
  if (!place.IsValid() || m_characters[0] == nullptr || m_characters[1] == nullptr) return false;
  Logic::BK::CWorldCharacterInventory& from = m_sides[side & 1];
  Logic::BK::CWorldCharacterInventory& to = m_sides[(side & 1) ^ 1];
  const Logic::BK::CItemStack stack = from.GetSlotStack(place.slot, place.place);
  if (stack.IsEmpty()) return false;
  Logic::BK::CItemStack rest = stack;
  if (!to.AddStackPieces(rest)) return false;
  Logic::BK::CItemStack taken;
  from.TakeFromSlot(taken, place.slot, place.place);
  if (!rest.IsEmpty()) {
    taken.count = rest.count;
    from.SetSlot(taken, place.slot, place.place);
  }
  if (const Logic::BK::CItemDescription* d = Describe(m_database, stack)) PlayItemMoveSound(*d, *this);
  return true;
}

bool CPlayerExchange::Drag(int32_t fromSide, int32_t fromPosition, int32_t toPosition) {
  const SPanelPlace from = PanelPlace(fromPosition), to = PanelPlace(toPosition);
  if (!from.IsValid() || !to.IsValid() || m_characters[0] == nullptr || m_characters[1] == nullptr) return false;
  Logic::BK::CWorldCharacterInventory& source = m_sides[fromSide & 1];
  Logic::BK::CWorldCharacterInventory& target = m_sides[(fromSide & 1) ^ 1];
  const Logic::BK::CItemStack stack = source.GetSlotStack(from.slot, from.place);
  const Logic::BK::CItemDescription* d = Describe(m_database, stack);
  if (d == nullptr || !target.GetSlotStack(to.slot, to.place).IsEmpty()) return false;
  const bool weapon = d->GetKind() == Logic::BK::ITEM_KIND_WEAPON;
  if (to.IsBackpack()) {
    if (weapon != (to.place < Logic::BK::CWorldCharacterInventory::kWeaponPlaces)) return false;
  } else if (Logic::BK::GetEquipmentSlotForItem(*d) != to.slot || !target.CanEquip(*d)) {
    return false;
  }
  Logic::BK::CItemStack taken;
  source.TakeFromSlot(taken, from.slot, from.place);
  target.SetSlot(taken, to.slot, to.place);
  PlayItemMoveSound(*d, *this);
  return true;
}

void CPlayerExchange::RefreshSlots() {
  for (const auto& container : m_containers) container->Refresh();
  for (int side = 0; side < 2; ++side)
    for (SSlotButton& s : m_slots[side]) {
      const SPanelPlace place = PanelPlace(s.index);
      if (dynamic_cast<CPlayerInventorySlot*>(s.button) != nullptr) continue;  // it draws its own stack
      ShowStackOn(s, COverlayWindow::m_desktop, m_database,
                  place.IsValid() ? m_sides[side].GetSlotStack(place.slot, place.place) : Logic::BK::CItemStack{},
                  -1);
    }
}

bool CPlayerExchange::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command == kExchangeDropCommand) {
    RefreshSlots();
    return true;
  }
  if (command != kExchangeSlotCommand) return COverlayWindow::OnCommand(secondary, command, parameter);
  if (!secondary) {
    Click((parameter & kSecondSideBit) != 0 ? 1 : 0, parameter & ~kSecondSideBit);
    RefreshSlots();
  }
  return true;
}

void CPlayerExchange::OnClose() {
  for (int side = 0; side < 2; ++side) {
    if (m_characters[side] != nullptr) m_characters[side]->inventory.Assign(m_sides[side]);
    m_characters[side] = nullptr;
  }
}

}  // namespace Client::Interface
