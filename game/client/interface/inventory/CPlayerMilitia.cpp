#include "game/client/interface/inventory/CPlayerMilitia.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropItem.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CSectorInventory.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"

namespace Client::Interface {

namespace {

const char* const kMilitiaNames[] = {"MILITIA_Armor_Torso",     "MILITIA_Armor_Head", "MILITIA_CloseButton",
                                     "MILITIA_BackgroundFrame", "MILITIA_Name",       "MILITIA_Portrait"};
// The militia's place buttons by place kind; the others have no button.
const char* const kMilitiaPlaceNames[] = {
    "MILITIA_INV_Primary", nullptr, "MILITIA_INV_Head", nullptr, "MILITIA_INV_Torso", "MILITIA_INV_Vest"};
constexpr int32_t kMilitiaTemplate = 165;
constexpr int kMilitiaLayer = 60;
constexpr int32_t kMilitiaSlotCommand = 425;
constexpr int32_t kMilitiaRemoveCommand = 586;
constexpr uint32_t kMilitiaGroundMask = 5;

}  // namespace

bool CPlayerMilitia::IsMilitiaPlace(int32_t kind) {
  return kind == Logic::BK::SLOT_WEAPON || kind == Logic::BK::SLOT_CAP || kind == Logic::BK::SLOT_TORSO ||
         kind == Logic::BK::SLOT_VEST;
}

CPlayerMilitia::CPlayerMilitia(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game), CUITemplatesVisitor(desktop), m_elements(kMilitiaNames, 6) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kMilitiaTemplate, *this, this, kMilitiaLayer);
}

CPlayerMilitia::~CPlayerMilitia() = default;

CPlayerMilitia::CRemoveArea::CRemoveArea(CDesktop* desktop, CPlayerMilitia& owner)
    : CPlayerInventoryDragDropContainerRemove(desktop, &owner, kMilitiaRemoveCommand), m_owner(owner) {}

bool CPlayerMilitia::CRemoveArea::Drop(CUIDragDropItem* item, CUIDragDropContainer* source) {
  const auto* drag = dynamic_cast<const CPlayerInventoryDragDropItem*>(item);
  if (drag == nullptr || drag->m_access == nullptr) return false;
  const uint32_t tag = drag->m_access->GetTag();
  const int32_t kind = drag->m_sourceKind, index = drag->m_sourceIndex;
  if (!CPlayerInventoryDragDropContainerRemove::Drop(item, source)) return false;
  for (const Logic::BK::CItemStack& stack : m_removed)
    m_owner.DropOnRemoveArea(tag, kind < INVENTORY_BAG ? kind : Logic::BK::SLOT_BACKPACK,
                             kind < INVENTORY_BAG ? 0 : index, stack);
  m_removed.clear();
  return true;
}

CUIWindowElement* CPlayerMilitia::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                    CUIStyle* style, int32_t command) {
  if (name == "MILITIA_INV_Drop")
    return new CPlayerInventorySlotRemove(COverlayWindow::m_desktop, style, rect);
  int32_t kind = name == "PLAYER_Inv" ? INVENTORY_BAG : -1;
  for (int32_t k = 0; k < int32_t(std::size(kMilitiaPlaceNames)); ++k)
    if (kMilitiaPlaceNames[k] != nullptr && name == kMilitiaPlaceNames[k]) kind = k;
  if (kind < 0) return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
  auto* slot = new CPlayerInventorySlot(style, this, kind, rect, 0, true);
  slot->SetDesktop(COverlayWindow::m_desktop);
  return slot;
}

CPlayerInventorySlot* CPlayerMilitia::GetDragSlot(int32_t side, int32_t index) const {
  for (const SSlotButton& s : side == 0 ? m_panelSlots : m_militiaSlots) {
    auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button);
    if (slot != nullptr && (side == 0 ? slot->GetIndex() : slot->GetSlotKind()) == index) return slot;
  }
  return nullptr;
}

void CPlayerMilitia::AttachContainers() {
  m_containers.clear();
  m_playerAccess = std::make_unique<CPlayerItemAccessInventory>(COverlayWindow::m_desktop, kTagPlayer,
                                                                &m_inventory, m_database, nullptr);
  m_militiaAccess = std::make_unique<CPlayerItemAccessInventory>(COverlayWindow::m_desktop, kTagMilitia,
                                                                 &m_militiaInventory, m_database, nullptr);
  m_playerAccess->m_swapAllowed = m_militiaAccess->m_swapAllowed = true;
  for (auto* list : {&m_panelSlots, &m_militiaSlots})
    for (const SSlotButton& s : *list)
      if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button)) {
        slot->m_database = m_database;
        CPlayerItemAccessInventory* access =
            list == &m_panelSlots ? m_playerAccess.get() : m_militiaAccess.get();
        m_containers.push_back(std::make_unique<CPlayerInventoryDragDropContainer>(
            COverlayWindow::m_desktop, access, slot, this,
            CPlayerInventoryDragDropContainerExchange::kNotifyCommand));
      }
  if (m_removeButton != nullptr && m_removeArea == nullptr) {
    m_removeArea = std::make_unique<CRemoveArea>(COverlayWindow::m_desktop, *this);
    m_removeButton->SetDragDropContainer(m_removeArea.get());
  }
}

void CPlayerMilitia::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

void CPlayerMilitia::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
  if (name == "MILITIA_INV_Drop") {
    m_removeButton = button;
    return;
  }
  if (name == "PLAYER_Inv") {
    button->m_command = kMilitiaSlotCommand;
    m_panelSlots.push_back({button, button->m_parameter});
    button->m_parameter = m_panelSlots.back().index;
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(button))
      slot->SetIndex(PanelPlace(button->m_parameter).place);
    return;
  }
  if (name == "CD_INV_Bag") {
    button->m_command = kMilitiaSlotCommand;
    m_groundSlots.push_back({button, int32_t(m_groundSlots.size())});
    button->m_parameter = m_groundSlots.back().index | kGroundBit;
    return;
  }
  for (int32_t kind = 0; kind < int32_t(std::size(kMilitiaPlaceNames)); ++kind) {
    if (kMilitiaPlaceNames[kind] == nullptr || name != kMilitiaPlaceNames[kind]) continue;
    button->m_command = kMilitiaSlotCommand;
    button->m_parameter = kind | kSecondSideBit;
    m_militiaSlots.push_back({button, kind});
  }
}

void CPlayerMilitia::Show(const CMatVector3& position, Logic::BK::CWorldCharacter* mercenary,
                          Logic::BK::CWorldCharacter* militia, const Logic::BK::CConfigDatabase* database,
                          Logic::BK::CSectorInventory* ground, Logic::BK::CCombat* level) {
  m_position = position;
  m_mercenary = mercenary;
  m_militia = militia;
  m_database = database;
  m_ground = ground;
  m_level = level;
  m_changes = 0;
  m_inventory = Logic::BK::CWorldCharacterInventory(database);
  m_militiaInventory = Logic::BK::CWorldCharacterInventory(database);
  m_savedMilitia = Logic::BK::CWorldCharacterInventory(database);
  if (mercenary != nullptr) m_inventory.Assign(mercenary->inventory);
  if (militia != nullptr) {
    m_militiaInventory.Assign(militia->inventory);
    m_savedMilitia.Assign(militia->inventory);
    m_elements.SetTextNarrow(kName, militia->name);
  }
  if (m_ground != nullptr) m_ground->kindMask = kMilitiaGroundMask;
  m_militiaInventory.UpdateAmmunitionSlot();
  AttachContainers();
  RefreshSlots();
}

bool CPlayerMilitia::PutOn(Logic::BK::CWorldCharacterInventory& inventory, const Logic::BK::CItemStack& stack,
                           int32_t kind) {
  if (!FitsWhole(inventory, m_database, stack)) return false;
  const int16_t place = inventory.AddStack(stack.id, stack.count, stack.condition, stack.charges);
  return place >= 0 && inventory.EquipFromBackpack(kind, place);
}

bool CPlayerMilitia::ClickMilitiaPlace(int32_t kind) {
  if (!IsMilitiaPlace(kind)) return false;
  const Logic::BK::CItemStack stack = m_militiaInventory.GetSlotStack(kind, 0);
  if (stack.IsEmpty()) return false;
  // The player takes it only whole; otherwise the militia keeps it on.
  if (!FitsWhole(m_inventory, m_database, stack)) {
    PlaySound(kRefusedSound);
    return false;
  }
  Logic::BK::CItemStack taken;
  m_militiaInventory.TakeFromSlot(taken, kind, 0);
  m_inventory.AddStack(taken.id, taken.count, taken.condition, taken.charges);
  if (const Logic::BK::CItemDescription* d = Describe(m_database, taken)) PlayItemMoveSound(*d, *this);
  return true;
}

bool CPlayerMilitia::ClickPanel(int32_t position) {
  const SPanelPlace from = PanelPlace(position);
  const Logic::BK::CItemStack stack =
      from.IsValid() ? m_inventory.GetSlotStack(from.slot, from.place) : Logic::BK::CItemStack{};
  const Logic::BK::CItemDescription* d = Describe(m_database, stack);
  if (d == nullptr) return false;
  const int32_t kind = Logic::BK::GetEquipmentSlotForItem(*d);
  if (!IsMilitiaPlace(kind)) {
    PlaySound(kRefusedSound);
    return false;
  }
  // The swap is tried on copies of both inventories and kept only when every step found room.
  Logic::BK::CWorldCharacterInventory player(m_database), militia(m_database);
  player.Assign(m_inventory);
  militia.Assign(m_militiaInventory);
  Logic::BK::CItemStack given, old;
  player.TakeFromSlot(given, from.slot, from.place);
  militia.TakeFromSlot(old, kind, 0);
  const bool oldFits = old.IsEmpty() || FitsWhole(player, m_database, old);
  if (!oldFits || !PutOn(militia, given, kind)) {
    PlaySound(kRefusedSound);
    return false;
  }
  if (!old.IsEmpty()) player.AddStack(old.id, old.count, old.condition, old.charges);
  m_inventory.Assign(player);
  m_militiaInventory.Assign(militia);
  PlayItemMoveSound(*d, *this);
  return true;
}

bool CPlayerMilitia::ClickGround(int32_t slot) {
  if (m_ground == nullptr || !m_ground->IsUsable()) return false;
  const Logic::BK::CItemStack* there = m_ground->GetStack(slot);
  const Logic::BK::CItemDescription* d = there != nullptr ? Describe(m_database, *there) : nullptr;
  if (d == nullptr) return false;
  const int32_t kind = Logic::BK::GetEquipmentSlotForItem(*d);
  if (!IsMilitiaPlace(kind)) {
    PlaySound(kRefusedSound);
    return false;
  }
  Logic::BK::CWorldCharacterInventory militia(m_database);
  militia.Assign(m_militiaInventory);
  Logic::BK::CItemStack old;
  militia.TakeFromSlot(old, kind, 0);
  if (!PutOn(militia, *there, kind)) {
    PlaySound(kRefusedSound);
    return false;
  }
  Logic::BK::CItemStack taken;
  if (!m_ground->TakeStack(taken, slot)) return false;
  m_militiaInventory.Assign(militia);
  if (!old.IsEmpty()) {
    int32_t free = 0;
    while (m_ground->GetStack(free) != nullptr) ++free;
    m_ground->PutStack(free, old);
  }
  PlayItemMoveSound(*d, *this);
  return true;
}

void CPlayerMilitia::DropOnRemoveArea(uint32_t sourceTag, int32_t slot, int32_t place,
                                      const Logic::BK::CItemStack& stack) {
  if (!stack.IsEmpty()) m_removed.push_back({sourceTag, slot, place, stack});
}

void CPlayerMilitia::ReturnRemoved() {
  // Outside a level nothing can lie where the militia stands: each stack goes back to its place, or into
  // the backpack of its owner, or of the other side; what finds no room at all stays in the list.
  std::vector<SRemoved> kept;
  for (const SRemoved& r : m_removed) {
    Logic::BK::CWorldCharacterInventory& own = r.source == kTagMilitia ? m_militiaInventory : m_inventory;
    Logic::BK::CWorldCharacterInventory& other = r.source == kTagMilitia ? m_inventory : m_militiaInventory;
    Logic::BK::CItemStack& back = own.GetSlotStack(r.slot, r.place);
    if (back.IsEmpty() && r.slot >= 0 && r.slot <= Logic::BK::SLOT_BACKPACK) {
      own.SetSlot(r.stack, r.slot, r.place);
      if (!own.GetSlotStack(r.slot, r.place).IsEmpty()) continue;
    }
    Logic::BK::CItemStack rest = r.stack;
    own.AddStackPieces(rest);
    if (!rest.IsEmpty()) other.AddStackPieces(rest);
    if (!rest.IsEmpty()) kept.push_back({r.source, r.slot, r.place, rest});
  }
  m_removed = std::move(kept);
}

void CPlayerMilitia::OnClose() {
  if (m_militia == nullptr) return;
  if (m_level != nullptr && !m_removed.empty()) {
    std::vector<Logic::BK::CItemStack> stacks;
    for (const SRemoved& r : m_removed) stacks.push_back(r.stack);
    if (m_level->DropItemsAt(m_position, true, true, stacks) != nullptr) m_removed.clear();
  }
  if (!m_removed.empty()) ReturnRemoved();
  m_militia->inventory.Assign(m_militiaInventory);
  if (PlaceDiffers(m_militiaInventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0),
                   m_savedMilitia.GetSlotStack(Logic::BK::SLOT_WEAPON, 0)))
    m_changes |= kChangedWeapon;
  for (int32_t kind : {int32_t(Logic::BK::SLOT_CAP), int32_t(Logic::BK::SLOT_TORSO)})
    if (PlaceDiffers(m_militiaInventory.GetSlotStack(kind, 0), m_savedMilitia.GetSlotStack(kind, 0)))
      m_changes |= kChangedClothing;
  if (m_mercenary != nullptr) m_mercenary->inventory.Assign(m_inventory);
  if (m_ground != nullptr)
    while (!m_ground->GetPending().empty()) m_ground->CommitFirstPending();
  m_militia = nullptr;
  m_mercenary = nullptr;
}

void CPlayerMilitia::RefreshSlots() {
  for (const auto& container : m_containers) container->Refresh();
  for (size_t i = 0; i < m_panelSlots.size(); ++i) {
    if (dynamic_cast<CPlayerInventorySlot*>(m_panelSlots[i].button) != nullptr) continue;  // it draws its own
    const SPanelPlace place = PanelPlace(m_panelSlots[i].index);
    ShowStackOn(m_panelSlots[i], COverlayWindow::m_desktop, m_database,
                place.IsValid() ? m_inventory.GetSlotStack(place.slot, place.place) : Logic::BK::CItemStack{},
                -1);
  }
  for (SSlotButton& s : m_militiaSlots)
    if (dynamic_cast<CPlayerInventorySlot*>(s.button) == nullptr)
      ShowStackOn(s, COverlayWindow::m_desktop, m_database, m_militiaInventory.GetSlotStack(s.index, 0), -1);
  for (size_t i = 0; i < m_groundSlots.size(); ++i) {
    const Logic::BK::CItemStack* s = m_ground != nullptr ? m_ground->GetStack(int32_t(i)) : nullptr;
    ShowStackOn(m_groundSlots[i], COverlayWindow::m_desktop, m_database, s ? *s : Logic::BK::CItemStack{},
                -1);
  }
}

bool CPlayerMilitia::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command == kMilitiaSlotCommand) {
    if (!secondary) {
      if (parameter < 0)
        ClickGround(parameter & ~kGroundBit);
      else if ((parameter & kSecondSideBit) != 0)
        ClickMilitiaPlace(parameter & ~kSecondSideBit);
      else
        ClickPanel(parameter);
      RefreshSlots();
    }
    return true;
  }
  if (command == kMilitiaRemoveCommand ||
      command == CPlayerInventoryDragDropContainerExchange::kNotifyCommand || command == 585) {
    RefreshSlots();
    return true;
  }
  return COverlayWindow::OnCommand(secondary, command, parameter);
}

bool CPlayerMilitia::Update(CUIControls& input, float seconds) {
  if (m_militia != nullptr) {
    m_elements.SetTextInt(kArmorHead, m_militia->inventory.GetArmor(0, 0), "%");
    m_elements.SetTextInt(kArmorTorso, m_militia->inventory.GetArmor(1, 0), "%");
  }
  return COverlayWindow::Update(input, seconds);
}

Logic::BK::CSectorInventory* CPlayerMilitia::MakeGround(const Logic::BK::CWorldCharacter& mercenary,
                                                        Logic::BK::CWorld* world, Logic::BK::CCombat* level) {
  if (world == nullptr) return nullptr;
  m_ownGround = std::make_unique<Logic::BK::CSectorInventory>(&world->GetConfig());
  m_ownGround->kindMask = kMilitiaGroundMask;
  m_ownGround->Init(mercenary, world, level);
  return m_ownGround.get();
}

}  // namespace Client::Interface
