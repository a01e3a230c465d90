/*
 * Decides where a carried item stack may land and moves it between the places of item accesses. A
 * drag begins in OnDragStart, which writes the source access, kind and index into the drag item;
 * the receiving container gets them back through Carried and changes the accesses, not the slot
 * pictures. CanDropOnPlace holds the placement rules for slots, while the remove and exchange
 * containers have shorter tests of their own. Once a stack has moved, the slots involved are read
 * again from their accesses and then the notify window gets its command. Drop does not repeat the
 * CanDrop test, so CanDrop has to be asked first.
 */
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"

#include <cstdio>

#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropItem.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/CPlayerItemAccess.h"
#include "game/client/interface/inventory/CPlayerItemAccessCallbacks.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

namespace Client::Interface {

using Logic::BK::CItemDescription;
using Logic::BK::CItemStack;

namespace {

bool IsWeapon(const CItemDescription* d) { return d && d->GetKind() == Logic::BK::ITEM_KIND_WEAPON; }

bool Holds(const CItemStack* stack) { return stack && !stack->IsEmpty(); }

void Notify(CUIWindow* window, int32_t command) {
  if (window) window->OnCommand(false, command, 0);
}

// The cast yields null for a null source or another kind of container, and then there is no slot
// to re-read.
void RefreshSource(CUIDragDropContainer* source) {
  if (auto* slot = dynamic_cast<CPlayerInventoryDragDropContainer*>(source)) slot->Refresh();
}

// Gives null for a foreign or null item and for one whose source was not filled in, so callers may
// use m_access of the result without testing it.
const CPlayerInventoryDragDropItem* Carried(CUIDragDropItem* item) {
  const auto* drag = dynamic_cast<const CPlayerInventoryDragDropItem*>(item);
  return drag && drag->m_access && drag->m_sourceKind != INVENTORY_NONE ? drag : nullptr;
}

}  // namespace

// Returns at the first rule that settles the question, so the order counts: the ammunition merge
// answers before the callbacks are asked, and a match with the item's own equipment place answers
// before the backpack rules.
bool CanDropOnPlace(const CPlayerInventoryDragDropItem& item, CPlayerItemAccess& target, int32_t targetKind,
                    int32_t targetIndex) {
  CPlayerItemAccess* source = item.m_access;
  const int32_t sourceKind = item.m_sourceKind, sourceIndex = item.m_sourceIndex;
  if (!source || sourceKind == INVENTORY_NONE || targetKind == INVENTORY_PRIMARY_AMMO) return false;
  const CItemStack* sourceStack = source->GetStack(sourceKind, sourceIndex);
  if (!Holds(sourceStack)) return false;
  const CItemStack* targetStack = target.GetStack(targetKind, targetIndex);
  const bool occupied = Holds(targetStack);
  // Both accesses must allow swaps before an occupied place is considered. As this stands above
  // the ammunition rule, a merge into an occupied place needs both flags too.
  if (occupied && (!source->m_swapAllowed || !target.m_swapAllowed)) return false;
  // Ammunition leaves its place for an occupied one only to merge.
  if (sourceKind == INVENTORY_PRIMARY_AMMO && occupied) return targetStack->id == sourceStack->id;
  if (target.m_callbacks && !target.m_callbacks->CanMove(target.GetTag(), source->GetTag(), *sourceStack,
                                                         targetKind, targetIndex)) {
    return false;
  }
  const CItemDescription* d = source->GetItemDescription(sourceKind, sourceIndex);
  if (!d) return false;
  const int32_t place = Logic::BK::GetEquipmentSlotForItem(*d);
  // Dropped on the equipment place it belongs to, the item needs just the target's consent. After
  // the next line the target can be nothing but the backpack.
  if (place == targetKind) return target.CanAccept(*d);
  if (targetKind != INVENTORY_BAG) return false;
  // The weapon leaving the weapon place takes its attachment along into the backpack: it needs room.
  if (sourceKind == INVENTORY_PRIMARY && !source->CanAccept(*d)) return false;
  if (occupied) {
    const CItemDescription* other = target.GetItemDescription(targetKind, targetIndex);
    if (!other) return false;
    // In a swap the other item lands in the source place. If that is an equipment place, the other
    // item must belong to the same one: a piece worn there cannot be traded for a backpack item
    // that goes elsewhere.
    if (sourceKind != INVENTORY_BAG && Logic::BK::GetEquipmentSlotForItem(*other) != place) return false;
    // The displaced item is checked against the source access and place, the carried one against
    // the target further down; a swap needs both answers.
    const bool fits = IsWeapon(other) ? source->AcceptsWeaponAt(sourceKind, sourceIndex)
                                      : source->AcceptsOtherAt(sourceKind, sourceIndex);
    if (!fits) return false;
  }
  return IsWeapon(d) ? target.AcceptsWeaponAt(INVENTORY_BAG, targetIndex)
                     : target.AcceptsOtherAt(INVENTORY_BAG, targetIndex);
}

CPlayerInventoryDragDropContainer::CPlayerInventoryDragDropContainer(
    CDesktop* desktop, CPlayerItemAccess* access, CPlayerInventorySlot* slot, CUIWindow* notifyWindow,
    int32_t notifyCommand, CPlayerInventoryDragDropContainerCallback* callback)
    : m_notifyWindow(notifyWindow),
      m_notifyCommand(notifyCommand),
      m_callback(callback),
      m_desktop(desktop),
      m_access(access),
      m_slot(slot) {
  // The drag item sets the same tag in its constructor.
  m_kind = int32_t(kTagInventoryDrag);
  m_canDrag = 1;
  m_acceptsDrops = 1;
  // Slot and container point at each other from here on. The slot takes its database from the
  // access, and without an access it keeps the one it had.
  if (m_slot) {
    m_slot->SetDesktop(desktop);
    if (access) m_slot->m_database = access->GetDatabase();
    m_slot->SetDragDropContainer(this);
  }
}

CPlayerInventoryDragDropContainer::~CPlayerInventoryDragDropContainer() {
  // Another container may have been attached to the slot since; its link must survive the end of
  // this one.
  if (m_slot && m_slot->GetDragDropContainer() == this) m_slot->SetDragDropContainer(nullptr);
}

bool CPlayerInventoryDragDropContainer::CanDrop(CUIDragDropItem* item) {
  const CPlayerInventoryDragDropItem* drag = Carried(item);
  return drag && m_access && m_slot &&
         CanDropOnPlace(*drag, *m_access, m_slot->GetSlotKind(), m_slot->GetIndex());
}

bool CPlayerInventoryDragDropContainer::Drop(CUIDragDropItem* item, CUIDragDropContainer* source) {
  const CPlayerInventoryDragDropItem* drag = Carried(item);
  if (!drag || !m_access || !m_slot) return false;
  MoveItemStack(*drag->m_access, drag->m_sourceKind, drag->m_sourceIndex, *m_access, m_slot->GetSlotKind(),
                m_slot->GetIndex());
  // The windows are told last, so that they find both slots already showing the new contents. A
  // drop back onto the same slot needs a single refresh.
  Refresh();
  if (source != this) RefreshSource(source);
  Notify(m_notifyWindow, m_notifyCommand);
  return true;
}

bool CPlayerInventoryDragDropContainer::CanDrag() {
  if (!m_access || !m_slot) return false;
  return m_access->CanTakeFrom(m_slot->GetSlotKind(), m_slot->GetIndex()) &&
         m_access->GetItemDescription(m_slot->GetSlotKind(), m_slot->GetIndex()) != nullptr;
}

bool CPlayerInventoryDragDropContainer::IsLocked(CUIControls& input) {
  return input.GetCounter(kInventoryKeyLeftShift) > 0 || input.GetCounter(kInventoryKeyRightShift) > 0;
}

CUIDragDropItem* CPlayerInventoryDragDropContainer::CreateDragItem() {
  return new CPlayerInventoryDragDropItem(m_desktop);
}

// The checks come before any change: a refused start leaves the slot unmarked and the callback
// untold, so nothing has to be undone by OnDragEnded.
bool CPlayerInventoryDragDropContainer::OnDragStart(CUIDragDropItem* item) {
  auto* drag = dynamic_cast<CPlayerInventoryDragDropItem*>(item);
  if (!drag || !m_access || !m_slot) return false;
  const int32_t kind = m_slot->GetSlotKind(), index = m_slot->GetIndex();
  const CItemDescription* d = m_access->GetItemDescription(kind, index);
  const CItemStack* stack = m_access->GetStack(kind, index);
  if (!d || !stack) return false;
  if (m_desktop) {
    char name[64];
    std::snprintf(name, sizeof name, "ui_equipment_icons_%d", d->GetIconAtlas());
    drag->m_texture = m_desktop->FindTexture(name);
  }
  const Logic::BK::SItemRect& r = d->GetIconRect();
  drag->m_source = {r.x0, r.y0, r.x1, r.y1};
  drag->m_access = m_access;
  drag->m_sourceKind = kind;
  drag->m_sourceIndex = index;
  // Kinds that do not stack carry -1, which makes the drag item draw no number beside the cursor.
  drag->m_count = IsStackableKind(d->GetKind()) ? stack->count : -1;
  drag->m_weapon = IsWeapon(d);
  // Dims the slot while its item is under way; OnDragEnded clears the mark, also when it is
  // reached through OnDropped.
  m_slot->m_dragging = true;
  m_access->PlayMoveSound(*d);
  if (m_callback) m_callback->OnDragStarted(*this);
  return true;
}

void CPlayerInventoryDragDropContainer::OnDragEnded() {
  if (m_slot) m_slot->m_dragging = false;
  if (m_callback) m_callback->OnDragEnded(*this);
}

void CPlayerInventoryDragDropContainer::OnDropped() { OnDragEnded(); }

// Also covers a container whose access is null: both lookups then give null and the slot is
// cleared.
void CPlayerInventoryDragDropContainer::Refresh() {
  if (!m_slot) return;
  const int32_t kind = m_slot->GetSlotKind(), index = m_slot->GetIndex();
  const CItemDescription* d = m_access ? m_access->GetItemDescription(kind, index) : nullptr;
  const CItemStack* stack = m_access ? m_access->GetStack(kind, index) : nullptr;
  if (d && Holds(stack))
    m_slot->SetItem(*stack, d);
  else
    m_slot->Clear();
}

CPlayerInventoryDragDropContainerRemove::CPlayerInventoryDragDropContainerRemove(CDesktop* desktop,
                                                                                 CUIWindow* notifyWindow,
                                                                                 int32_t notifyCommand)
    : m_notifyWindow(notifyWindow), m_notifyCommand(notifyCommand), m_desktop(desktop) {
  m_kind = int32_t(kTagInventoryDrag);
  m_acceptsDrops = 1;
}

bool CPlayerInventoryDragDropContainerRemove::CanDrop(CUIDragDropItem* item) {
  const CPlayerInventoryDragDropItem* drag = Carried(item);
  // Stacks that come from an access tagged kTagSector are not taken here.
  return drag && drag->m_access->GetTag() != kTagSector;
}

bool CPlayerInventoryDragDropContainerRemove::Drop(CUIDragDropItem* item, CUIDragDropContainer* source) {
  const CPlayerInventoryDragDropItem* drag = Carried(item);
  if (!drag) return false;
  CItemStack stack;
  drag->m_access->TakeStack(stack, drag->m_sourceKind, drag->m_sourceIndex);
  // The stack has left its place by now and lives on in this list. An empty result is not
  // recorded, though the drop still counts as handled.
  if (!stack.IsEmpty()) m_removed.push_back(stack);
  RefreshSource(source);
  Notify(m_notifyWindow, m_notifyCommand);
  return true;
}

CPlayerInventoryDragDropContainerExchange::CPlayerInventoryDragDropContainerExchange(CDesktop* desktop,
                                                                                     CUIWindow* notifyWindow)
    : m_notifyWindow(notifyWindow), m_desktop(desktop) {
  m_kind = int32_t(kTagInventoryDrag);
  m_acceptsDrops = 1;
}

bool CPlayerInventoryDragDropContainerExchange::CanDrop(CUIDragDropItem* item) {
  return m_enabled && Carried(item);
}

bool CPlayerInventoryDragDropContainerExchange::Drop(CUIDragDropItem* item, CUIDragDropContainer* source) {
  const CPlayerInventoryDragDropItem* drag = Carried(item);
  if (!drag || !m_target) return false;
  CPlayerItemAccess& from = *drag->m_access;
  // The lookup goes by place, so the description is fetched while the stack still lies there; the
  // sounds below need it after the place may have been emptied.
  const CItemDescription* d = from.GetItemDescription(drag->m_sourceKind, drag->m_sourceIndex);
  CItemStack stack;
  from.TakeStack(stack, drag->m_sourceKind, drag->m_sourceIndex);
  if (from.GetTag() == kTagSector && m_groundPage) m_groundPage->OnItemMoved(kTagSector, kTagPlayer, stack);
  // An empty stack skips the call and counts as not moved, which leads to the refusal sound.
  const bool moved = !stack.IsEmpty() && m_target->AddStackPieces(stack);
  // What found no room goes back where it came from.
  if (!stack.IsEmpty()) from.PutStack(drag->m_sourceKind, drag->m_sourceIndex, stack);
  if (d) {
    if (moved)
      from.PlayMoveSound(*d);
    else
      from.PlaySound(kRefusedSound);
  }
  RefreshSource(source);
  Notify(m_notifyWindow, kNotifyCommand);
  return true;
}

}  // namespace Client::Interface
