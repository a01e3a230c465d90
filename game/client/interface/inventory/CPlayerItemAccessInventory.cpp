/*
 * Gives the item screens a character inventory as places, turning each kind and index into the
 * slot and place the inventory itself uses. Money items are the exception: CanStore and PutStack
 * both test for them first and send them to the finances, so they never take up a place. The two
 * must keep the same order of tests, because MoveItemStack relies on the answer of the first when
 * it calls the second.
 */
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"

#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

namespace Client::Interface {

using Logic::BK::CItemDescription;
using Logic::BK::CItemStack;
using Logic::BK::CWorldCharacterInventory;

CPlayerItemAccessInventory::CPlayerItemAccessInventory(CUIWindow* desktop, uint32_t tag,
                                                       CWorldCharacterInventory* inventory,
                                                       const Logic::BK::CConfigDatabase* database,
                                                       Logic::BK::CWorldFinances* finances)
    : CPlayerItemAccess(desktop, tag, database), m_inventory(inventory), m_finances(finances) {}

// The index matters only from the bag kind upwards; for equipment it is ignored, so any value
// passes.
bool CPlayerItemAccessInventory::IsPlace(int32_t kind, int32_t index) const {
  if (!m_inventory || kind < 0 || kind >= INVENTORY_NONE) return false;
  return kind < INVENTORY_BAG || (index >= 0 && index < CWorldCharacterInventory::kPlaceCount);
}

const CItemDescription* CPlayerItemAccessInventory::GetItemDescription(int32_t kind, int32_t index) {
  const CItemStack* stack = GetStack(kind, index);
  return stack ? Describe(*stack) : nullptr;
}

const CItemStack* CPlayerItemAccessInventory::GetStack(int32_t kind, int32_t index) {
  if (!IsPlace(kind, index)) return nullptr;
  // An empty place gives a pointer to an empty stack, not null as in a container, so callers have
  // to test both.
  return &m_inventory->GetSlotStack(Slot(kind), Place(kind, index));
}

// Weapons go to the primary place or the first kWeaponPlaces of the bag, which AcceptsOtherAt
// closes to everything else. MoveItemStack asks only CanStore, so this split holds only where the
// caller checks it.
bool CPlayerItemAccessInventory::AcceptsWeaponAt(int32_t kind, int32_t index) {
  return kind == INVENTORY_PRIMARY ||
         (kind == INVENTORY_BAG && index >= 0 && index < CWorldCharacterInventory::kWeaponPlaces);
}

bool CPlayerItemAccessInventory::AcceptsOtherAt(int32_t kind, int32_t index) {
  if (kind == INVENTORY_PRIMARY) return false;
  return kind != INVENTORY_BAG || index >= CWorldCharacterInventory::kWeaponPlaces;
}

void CPlayerItemAccessInventory::TakeStack(CItemStack& out, int32_t kind, int32_t index) {
  out = CItemStack{};
  if (!IsPlace(kind, index)) return;
  m_inventory->TakeFromSlot(out, Slot(kind), Place(kind, index));
}

bool CPlayerItemAccessInventory::CanStore(int32_t kind, int32_t index, const CItemStack& stack) {
  const CItemDescription* d = Describe(stack);
  // Money needs no valid place, only finances that accept the sum.
  if (d && IsMoneyItem(*d)) return CanPayMoneyItem(m_finances, stack);
  return IsPlace(kind, index);
}

bool CPlayerItemAccessInventory::PutStack(int32_t kind, int32_t index, const CItemStack& stack) {
  const CItemDescription* d = Describe(stack);
  if (d && IsMoneyItem(*d)) return PayMoneyItem(m_finances, stack);
  if (!IsPlace(kind, index)) return false;
  m_inventory->SetSlot(stack, Slot(kind), Place(kind, index));
  return true;
}

bool CPlayerItemAccessInventory::CanAccept(const CItemDescription& description) {
  return m_inventory && m_inventory->CanEquip(description);
}

bool CPlayerItemAccessInventory::CanTakeFrom(int32_t kind, int32_t index) {
  const CItemStack* stack = GetStack(kind, index);
  // A stack with an id but a count of zero or less cannot be picked up.
  return stack && !stack->IsEmpty() && stack->count > 0;
}

}  // namespace Client::Interface
