/*
 * Lets the player equip a militiaman from his soldier's backpack or from the ground, and take
 * equipment off him again. Show copies the militiaman's inventory twice, once to work on and once
 * to compare with at the end, while the panel and the ground list look after their own sides.
 * Stacks dropped on the remove area wait in m_removed until the overlay closes. OnClose then drops
 * or returns them, writes back both inventories, records in m_changes what changed and commits the
 * pending ground stacks. Returning has to come before writing back, since it alters the working
 * copies.
 */
#include "game/client/interface/inventory/CPlayerMilitia.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropItem.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/client/interface/inventory/CPlayerItemInfo.h"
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
constexpr int32_t kMilitiaRemoveCommand = 586;

}  // namespace

// The click handlers refuse an item whose equipment slot is not one of these four.
bool CPlayerMilitia::IsMilitiaPlace(int32_t kind) {
  return kind == Logic::BK::SLOT_WEAPON || kind == Logic::BK::SLOT_CAP || kind == Logic::BK::SLOT_TORSO ||
         kind == Logic::BK::SLOT_VEST;
}

CPlayerMilitia::CPlayerMilitia(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game), CUITemplatesVisitor(desktop), m_elements(kMilitiaNames, 6) {
  // Needed before the template is built: the panel, the ground list and the militia's slots all
  // receive this pointer.
  m_itemInfo = new CPlayerItemInfo(desktop);
  m_panel = std::make_unique<CInventoryPanel>(desktop, game, 0, kTagPlayer, m_itemInfo, nullptr, nullptr);
  m_ground =
      std::make_unique<CSectorInventory>(desktop, nullptr, CSectorInventory::kMilitiaKinds, m_itemInfo);
  // The access keeps the address of the member m_militiaInventory, so Show assigns new contents to
  // that object and the access stays bound to it.
  m_militiaAccess = std::make_unique<CPlayerItemAccessInventory>(desktop, kTagMilitia, &m_militiaInventory,
                                                                 nullptr, nullptr);
  m_militiaAccess->m_swapAllowed = true;
  // A stack taken from the ground is committed there, one put on it shows on its page.
  m_militiaAccess->m_callbacks = m_ground.get();
  // The player's side needs the ground list as its callback too, since stacks are dragged between
  // ground and backpack as well.
  m_panel->GetAccess().m_callbacks = m_ground.get();
  // Ends before AddChild, so the info window would get no owner in the window tree; the later uses
  // in Show and Update test for null.
  if (desktop == nullptr || desktop->GetTemplates() == nullptr) {
    delete m_itemInfo;
    m_itemInfo = nullptr;
    return;
  }
  // The callbacks fill m_militiaSlots and m_removeButton during this call, and the three attach
  // calls after it depend on them and on the slots created for the panel and the ground list.
  desktop->GetTemplates()->Instantiate(kMilitiaTemplate, *this, this, kMilitiaLayer);
  m_panel->AttachContainers(this, false);
  m_ground->AttachContainers(this, nullptr);
  AttachContainers();
  // Above the slots, at the bottom left corner of the frame.
  AddChild(m_itemInfo);
  const CUIWindowElement* frame = m_elements.GetWindow(kBackgroundFrame);
  const CUIRect at = frame ? frame->GetRect() : GetRect();
  m_itemInfo->PlaceAt(at.left, int16_t(at.bottom - CPlayerItemInfo::kHeight));
  m_itemInfo->Reset();
}

CPlayerMilitia::~CPlayerMilitia() = default;

CPlayerMilitia::CRemoveArea::CRemoveArea(CDesktop* desktop, CPlayerMilitia& owner)
    : CPlayerInventoryDragDropContainerRemove(desktop, &owner, kMilitiaRemoveCommand), m_owner(owner) {}

// Accepts a stack from the player or the militiaman and passes it to the owner together with its
// origin, which ReturnRemoved needs if the stack cannot be dropped into the level.
bool CPlayerMilitia::CRemoveArea::Drop(CUIDragDropItem* item, CUIDragDropContainer* source) {
  const auto* drag = dynamic_cast<const CPlayerInventoryDragDropItem*>(item);
  if (drag == nullptr || drag->m_access == nullptr) return false;
  const uint32_t tag = drag->m_access->GetTag();
  if (tag == kTagSector) return false;  // it lies on the ground already
  // Noted before the base class handles the drop, so the origin is at hand whatever that does with
  // the drag item.
  const int32_t kind = drag->m_sourceKind, index = drag->m_sourceIndex;
  if (!CPlayerInventoryDragDropContainerRemove::Drop(item, source)) return false;
  // Kinds below INVENTORY_BAG are equipment places, recorded with place 0. Other kinds are
  // recorded as backpack with their index, so a stack from bag place 7 becomes SLOT_BACKPACK, 7.
  for (const Logic::BK::CItemStack& stack : m_removed)
    m_owner.DropOnRemoveArea(tag, kind < INVENTORY_BAG ? kind : Logic::BK::SLOT_BACKPACK,
                             kind < INVENTORY_BAG ? 0 : index, stack);
  // Otherwise the next drop would hand the same stacks to the owner again.
  m_removed.clear();
  return true;
}

CUIWindowElement* CPlayerMilitia::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                    CUIStyle* style, int32_t command) {
  if (name == "PLAYER_Inv") return m_panel->CreateSlot(rect, style, this);
  if (name == "CD_INV_Bag") return m_ground->CreateSlot(rect, style, this);
  if (name == "MILITIA_INV_Drop")
    return new CPlayerInventorySlotRemove(COverlayWindow::m_desktop, style, rect);
  int32_t kind = -1;
  // The null entries must be skipped, as a string may not be compared with a null pointer.
  for (int32_t k = 0; k < int32_t(std::size(kMilitiaPlaceNames)); ++k)
    if (kMilitiaPlaceNames[k] != nullptr && name == kMilitiaPlaceNames[k]) kind = k;
  if (kind < 0) return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
  // Index 0, because the code addresses an equipment place by its kind and always uses its first
  // stack.
  auto* slot = new CPlayerInventorySlot(style, this, kind, rect, 0, true);
  slot->SetDesktop(COverlayWindow::m_desktop);
  slot->m_itemInfo = m_itemInfo;
  return slot;
}

CPlayerInventorySlot* CPlayerMilitia::GetDragSlot(int32_t side, int32_t index) const {
  if (side == 0) {
    for (size_t n = 0; n < m_panel->GetSlotCount(); ++n)
      if (CPlayerInventorySlot* slot = m_panel->GetSlot(n); slot != nullptr && slot->GetIndex() == index)
        return slot;
    return nullptr;
  }
  // On this side the index means the place kind. The list stores plain buttons, so the cast picks
  // out those that are inventory slots.
  for (const SSlotButton& s : m_militiaSlots)
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button);
        slot != nullptr && slot->GetSlotKind() == index)
      return slot;
  return nullptr;
}

void CPlayerMilitia::AttachContainers() {
  // The militia's places and the drop area; the panel and the ground list bring their own.
  for (const SSlotButton& s : m_militiaSlots)
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button))
      m_containers.push_back(std::make_unique<CPlayerInventoryDragDropContainer>(
          COverlayWindow::m_desktop, m_militiaAccess.get(), slot, this, CInventoryPanel::kNotifyCommand));
  // The remove area is created once, and only if the template has a button for it.
  if (m_removeButton != nullptr && m_removeArea == nullptr) {
    m_removeArea = std::make_unique<CRemoveArea>(COverlayWindow::m_desktop, *this);
    m_removeButton->SetDragDropContainer(m_removeArea.get());
  }
}

void CPlayerMilitia::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  // The overlay's own table comes first, then the panel, and the ground list gets what neither of
  // them knows.
  if (!m_elements.BindByName(name, element) && !m_panel->BindElement(name, element))
    m_ground->BindElement(name, element);
}

void CPlayerMilitia::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_elements.BindButtonByName(name, button);
  if (name == "MILITIA_INV_Drop") {
    m_removeButton = button;
    // The drop area has no place kind, so it must not enter m_militiaSlots.
    return;
  }
  for (int32_t kind = 0; kind < int32_t(std::size(kMilitiaPlaceNames)); ++kind) {
    if (kMilitiaPlaceNames[kind] == nullptr || name != kMilitiaPlaceNames[kind]) continue;
    button->m_command = CPlayerInventorySlot::kCommand;
    // The place kind travels in the command's parameter: index 4 of the table, the torso, is sent
    // as 4 with the kSecondSide bit, which OnCommand strips before calling ClickMilitiaPlace.
    button->m_parameter = kind | CPlayerInventorySlot::kSecondSide;
    m_militiaSlots.push_back({button, kind});
  }
}

void CPlayerMilitia::Show(const CMatVector3& position, Logic::BK::CWorldCharacter* mercenary,
                          Logic::BK::CWorldCharacter* militia, const Logic::BK::CConfigDatabase* database,
                          Logic::BK::CWorld* world, Logic::BK::CCombat* level) {
  m_position = position;
  m_militia = militia;
  m_database = database;
  m_level = level;
  m_changes = 0;
  // No finances are passed, as this overlay does not deal with money.
  m_panel->SetSources(database, nullptr);
  if (mercenary != nullptr) m_panel->SetCharacter(*mercenary);
  m_ground->SetDatabase(database);
  // Without a mercenary the ground list is not shown; ClickGround asks the view whether it is
  // usable before touching it.
  if (mercenary != nullptr) m_ground->Show(*mercenary, world, level);
  m_militiaAccess->SetDatabase(database);
  for (const SSlotButton& s : m_militiaSlots)
    if (auto* slot = dynamic_cast<CPlayerInventorySlot*>(s.button)) slot->m_database = database;
  // Both copies are emptied first, so that without a militiaman no equipment of the previous one
  // remains.
  m_militiaInventory = Logic::BK::CWorldCharacterInventory(database);
  m_savedMilitia = Logic::BK::CWorldCharacterInventory(database);
  if (militia != nullptr) {
    m_militiaInventory.Assign(militia->inventory);
    // This copy is not changed while the overlay is open; OnClose compares the places with it.
    m_savedMilitia.Assign(militia->inventory);
    m_elements.SetTextNarrow(kName, militia->name);
  }
  m_militiaInventory.UpdateAmmunitionSlot();
  RefreshSlots();
  if (m_itemInfo != nullptr) m_itemInfo->Reset();
}

// Puts the stack into the backpack first and equips it from there. If equipping fails the stack
// stays in the backpack, so callers pass a scratch copy and discard it on false.
bool CPlayerMilitia::PutOn(Logic::BK::CWorldCharacterInventory& inventory, const Logic::BK::CItemStack& stack,
                           int32_t kind) {
  if (!FitsWhole(inventory, m_database, stack)) return false;
  const int16_t place = inventory.AddStack(stack.id, stack.count, stack.condition, stack.charges);
  // A negative place means the stack was not added, and equipping is then not tried.
  return place >= 0 && inventory.EquipFromBackpack(kind, place);
}

bool CPlayerMilitia::ClickMilitiaPlace(int32_t kind) {
  if (!IsMilitiaPlace(kind)) return false;
  // Copied, so the check for room can be made while the militiaman still wears the item.
  const Logic::BK::CItemStack stack = m_militiaInventory.GetSlotStack(kind, 0);
  if (stack.IsEmpty()) return false;
  Logic::BK::CWorldCharacterInventory& mine = m_panel->GetCopy();
  // The player takes it only whole; otherwise the militia keeps it on.
  if (!FitsWhole(mine, m_database, stack)) {
    PlaySound(kRefusedSound);
    return false;
  }
  Logic::BK::CItemStack taken;
  m_militiaInventory.TakeFromSlot(taken, kind, 0);
  // The check above has shown that the whole stack fits, so no remainder has to be handled.
  mine.AddStack(taken.id, taken.count, taken.condition, taken.charges);
  if (const Logic::BK::CItemDescription* d = Describe(m_database, taken)) PlayItemMoveSound(*d, *this);
  return true;
}

bool CPlayerMilitia::ClickPanel(int32_t position) {
  const Logic::BK::CItemStack stack = m_panel->PeekSlot(position);
  const Logic::BK::CItemDescription* d = Describe(m_database, stack);
  // An empty position has no description either, so this also ends a click on an empty slot.
  if (d == nullptr) return false;
  const int32_t kind = Logic::BK::GetEquipmentSlotForItem(*d);
  if (!IsMilitiaPlace(kind)) {
    PlaySound(kRefusedSound);
    return false;
  }
  // The swap is tried on copies of both inventories and kept only when every step found room.
  Logic::BK::CWorldCharacterInventory player(m_database), militia(m_database);
  player.Assign(m_panel->GetCopy());
  militia.Assign(m_militiaInventory);
  Logic::BK::CItemStack given, old;
  // The list position is turned into the backpack index. The given item leaves first, so that its
  // place counts as free: with a full backpack the old vest can still go where the new one lay.
  player.TakeFromSlot(given, Logic::BK::SLOT_BACKPACK, m_panel->GetSlot(size_t(position))->GetIndex());
  // The militiaman's place has to be empty before PutOn tries to equip the new item there.
  militia.TakeFromSlot(old, kind, 0);
  const bool oldFits = old.IsEmpty() || FitsWhole(player, m_database, old);
  if (!oldFits || !PutOn(militia, given, kind)) {
    PlaySound(kRefusedSound);
    return false;
  }
  // An empty place gives nothing back, and the player has simply handed the item over.
  if (!old.IsEmpty()) player.AddStack(old.id, old.count, old.condition, old.charges);
  // From here nothing can refuse any more, so both copies are taken over together.
  m_panel->GetCopy().Assign(player);
  m_militiaInventory.Assign(militia);
  PlayItemMoveSound(*d, *this);
  return true;
}

bool CPlayerMilitia::ClickGround(int32_t position) {
  if (!m_ground->GetView().IsUsable()) return false;
  // Points at the stack in the ground list, so it is read for the last time in PutOn, before
  // TakeAt removes that stack.
  const Logic::BK::CItemStack* there = m_ground->StackAt(position);
  const Logic::BK::CItemDescription* d = there != nullptr ? Describe(m_database, *there) : nullptr;
  if (d == nullptr) return false;
  const int32_t kind = Logic::BK::GetEquipmentSlotForItem(*d);
  if (!IsMilitiaPlace(kind)) {
    PlaySound(kRefusedSound);
    return false;
  }
  Logic::BK::CWorldCharacterInventory militia(m_database);
  // Only the militiaman needs a scratch copy, since the ground is left alone until PutOn has
  // succeeded.
  militia.Assign(m_militiaInventory);
  Logic::BK::CItemStack old;
  militia.TakeFromSlot(old, kind, 0);
  if (!PutOn(militia, *there, kind)) {
    PlaySound(kRefusedSound);
    return false;
  }
  // The new stack leaves the ground before the old one is put down, so the place it frees is
  // available again.
  m_ground->TakeAt(position);
  m_militiaInventory.Assign(militia);
  m_ground->PutFirstFree(old);
  PlayItemMoveSound(*d, *this);
  return true;
}

void CPlayerMilitia::DropOnRemoveArea(uint32_t sourceTag, int32_t slot, int32_t place,
                                      const Logic::BK::CItemStack& stack) {
  // The source tag and place are kept with the stack so that ReturnRemoved can find its way back.
  if (!stack.IsEmpty()) m_removed.push_back({sourceTag, slot, place, stack});
}

void CPlayerMilitia::ReturnRemoved() {
  // Outside a level nothing can lie where the militia stands: each stack goes back to its place, or into
  // the backpack of its owner, or of the other side; what finds no room at all stays in the list.
  std::vector<SRemoved> kept;
  for (const SRemoved& r : m_removed) {
    Logic::BK::CWorldCharacterInventory& mine = m_panel->GetCopy();
    // The tag decides whose stack it was; the other inventory is just the second choice.
    Logic::BK::CWorldCharacterInventory& own = r.source == kTagMilitia ? m_militiaInventory : mine;
    Logic::BK::CWorldCharacterInventory& other = r.source == kTagMilitia ? mine : m_militiaInventory;
    Logic::BK::CItemStack& back = own.GetSlotStack(r.slot, r.place);
    // The old place may have been filled again since the drop, in which case the stack has to look
    // for room elsewhere.
    if (back.IsEmpty() && r.slot >= 0 && r.slot <= Logic::BK::SLOT_BACKPACK) {
      own.SetSlot(r.stack, r.slot, r.place);
      // SetSlot is checked by its result: if the place is still empty, the stack goes on to the
      // backpacks.
      if (!own.GetSlotStack(r.slot, r.place).IsEmpty()) continue;
    }
    Logic::BK::CItemStack rest = r.stack;
    // Each call reduces rest by what it placed: of 10 pieces, 6 may go to the owner and 4 to the
    // other side, and then nothing is kept.
    own.AddStackPieces(rest);
    if (!rest.IsEmpty()) other.AddStackPieces(rest);
    if (!rest.IsEmpty()) kept.push_back({r.source, r.slot, r.place, rest});
  }
  // Replaced after the loop, because the loop is still reading the old list.
  m_removed = std::move(kept);
}

void CPlayerMilitia::OnClose() {
  // m_militia is set to null at the end, so a second close does not write anything twice.
  if (m_militia == nullptr) return;
  if (m_level != nullptr && !m_removed.empty()) {
    std::vector<Logic::BK::CItemStack> stacks;
    for (const SRemoved& r : m_removed) stacks.push_back(r.stack);
    // The list is cleared only when the drop gave a result; otherwise the stacks are still there
    // for ReturnRemoved.
    if (m_level->DropItemsAt(m_position, true, true, stacks) != nullptr) m_removed.clear();
  }
  // Must come before the Assign and WriteBack below, or returned stacks would reach the copies too
  // late to be saved.
  if (!m_removed.empty()) ReturnRemoved();
  m_militia->inventory.Assign(m_militiaInventory);
  // Compares with the state at opening, so a weapon taken off and put back unchanged does not
  // count as a change.
  if (PlaceDiffers(m_militiaInventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0),
                   m_savedMilitia.GetSlotStack(Logic::BK::SLOT_WEAPON, 0)))
    m_changes |= kChangedWeapon;
  for (int32_t kind : {int32_t(Logic::BK::SLOT_CAP), int32_t(Logic::BK::SLOT_TORSO)})
    if (PlaceDiffers(m_militiaInventory.GetSlotStack(kind, 0), m_savedMilitia.GetSlotStack(kind, 0)))
      m_changes |= kChangedClothing;
  m_panel->WriteBack();
  // Stacks still pending on the ground are committed one after another; the loop ends because each
  // commit takes the first entry off the list.
  Logic::BK::CSectorInventory& ground = m_ground->GetView();
  while (!ground.GetPending().empty()) ground.CommitFirstPending();
  m_militia = nullptr;
}

void CPlayerMilitia::RefreshSlots() {
  m_panel->RefreshSlots();
  m_panel->UpdateLoad();
  // Repaged and not just redrawn, since a taken or added stack can change how the ground list is
  // filled.
  m_ground->Repage();
  for (const auto& container : m_containers) container->Refresh();
}

bool CPlayerMilitia::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command == CPlayerInventorySlot::kCommand) {
    if (!secondary) {
      // The parameter holds a position plus a marker bit: kGroundList for the ground, kSecondSide
      // for the militiaman, none for the panel. The marker is stripped before the call.
      if ((uint32_t(parameter) & CPlayerInventorySlot::kGroundList) != 0)
        ClickGround(int32_t(uint32_t(parameter) & ~CPlayerInventorySlot::kGroundList));
      else if ((parameter & CPlayerInventorySlot::kSecondSide) != 0)
        ClickMilitiaPlace(parameter & ~CPlayerInventorySlot::kSecondSide);
      else
        ClickPanel(parameter);
      // Done after a refused click too, which does no harm, as the slots are read again from the
      // same copies.
      RefreshSlots();
    }
    return true;
  }
  // The ground list is asked before the overlay, so it can claim the commands of its own controls.
  if (m_ground->OnCommand(command, parameter)) return true;
  // These commands report drops that have already changed the inventories, so just the display has
  // to follow.
  if (command == kMilitiaRemoveCommand || command == CGroundItemList::kNotifyCommand ||
      command == CInventoryPanel::kNotifyCommand) {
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
  if (m_itemInfo != nullptr) m_itemInfo->UpdateFade(seconds, GetAlpha());
  m_panel->ShowPortrait();
  return COverlayWindow::Update(input, seconds);
}

void CPlayerMilitia::RenderOffscreen(float seconds) {
  (void)seconds;
  m_panel->RenderPortrait();
}

}  // namespace Client::Interface
