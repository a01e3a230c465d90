/*
 * Carries out a move between two item sources: MoveItemStack works out on copies what each place
 * would hold, asks both accesses whether they can keep it, and only then empties both places and
 * fills them crosswise. Merge does its sum twice, first on the copies for that check and then on
 * the stacks really taken. The money helpers serve accesses that pay a money item into the
 * finances instead of storing it, and the payment repeats the check a move has already made.
 */
#include "game/client/interface/inventory/CPlayerItemAccess.h"

#include <algorithm>
#include <string>

#include "engine/ui/CUIWindow.h"
#include "game/client/interface/inventory/CPlayerItemAccessCallbacks.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CTransactions.h"
#include "game/logic/strategic/CWorldFinances.h"

namespace Client::Interface {

using Logic::BK::CItemDescription;
using Logic::BK::CItemStack;

// Indexed by the place kind, so the order has to follow the enum's; a name left out would shift
// the later ones and leave the last entry null.
const char* const kInventoryPlaceElements[INVENTORY_NONE] = {
    "CD_INV_Primary", "CD_INV_Secondary", "CD_INV_Head", "CD_INV_Glasses",      "CD_INV_Torso",
    "CD_INV_Vest",    "CD_INV_Boots",     "CD_INV_Legs", "CD_INV_Primary_Ammo", "CD_INV_Primary_Attachment",
    "CD_INV_Bag",     "CD_INV_Other"};

void CPlayerItemAccess::PlaySound(int32_t sound) const {
  if (m_desktop) m_desktop->PlaySound(sound);
}

void CPlayerItemAccess::PlayMoveSound(const CItemDescription& description) const {
  if (m_desktop) PlayItemMoveSound(description, *m_desktop);
}

const CItemDescription* CPlayerItemAccess::Describe(const CItemStack& stack) const {
  if (stack.IsEmpty() || !m_database) return nullptr;
  return m_database->FindItemDescription(stack.id);
}

bool IsStackableKind(int32_t kind) {
  return kind == Logic::BK::ITEM_KIND_AMMUNITION || kind == Logic::BK::ITEM_KIND_CONSUMABLE ||
         kind == Logic::BK::ITEM_KIND_COLLECTIBLE;
}

// The sum is taken in 64 bits so that it cannot overflow. With -50 in the purse a stack of 10
// still passes, being income; with 5 in it a count of -10 is refused.
bool CanPayMoneyItem(const Logic::BK::CWorldFinances* finances, const CItemStack& stack) {
  if (!finances) return false;
  // The finances refuse only a sum that is not income and would leave the purse below zero.
  return int64_t(finances->GetMoney()) + stack.count >= 0 || stack.count >= 1;
}

bool PayMoneyItem(Logic::BK::CWorldFinances* finances, const CItemStack& stack) {
  if (!CanPayMoneyItem(finances, stack)) return false;
  return finances->Book(stack.count, Logic::BK::CTransactions::kTypeLooted, std::string());
}

namespace {

// A merge of b into a: a is topped up to the stack size, b keeps what is left.
bool Merge(CItemStack& a, CItemStack& b, const CItemDescription* description) {
  if (a.IsEmpty() || b.IsEmpty() || a.id != b.id || !description || !IsStackableKind(description->GetKind()))
    return false;
  // Summed in 32 bits, as two 16-bit counts can exceed their own type; a stack size below 1 counts
  // as 1. With 15 in a, 10 in b and a size of 20, a ends at 20 and b at 5.
  const int32_t sum = int32_t(a.count) + b.count;
  const int32_t size = std::max<int32_t>(1, description->GetStackSize());
  if (sum > size) {
    a.count = int16_t(size);
    b.count = int16_t(sum - size);
  } else {
    a.count = int16_t(sum);
    b = CItemStack{};
  }
  return true;
}

}  // namespace

bool MoveItemStack(CPlayerItemAccess& source, int32_t sourceKind, int32_t sourceIndex,
                   CPlayerItemAccess& target, int32_t targetKind, int32_t targetIndex) {
  if (&source == &target && sourceKind == targetKind && sourceIndex == targetIndex) return true;
  const CItemStack* sourceStack = source.GetStack(sourceKind, sourceIndex);
  const CItemStack* targetStack = target.GetStack(targetKind, targetIndex);
  // Tested before the merge, so two stacks of the same item are not put together either unless
  // both sides allow swapping.
  if (sourceStack && targetStack && !sourceStack->IsEmpty() && !targetStack->IsEmpty() &&
      (!source.m_swapAllowed || !target.m_swapAllowed)) {
    return false;
  }
  const CItemDescription* description = source.GetItemDescription(sourceKind, sourceIndex);
  // What each place will hold afterwards, worked out before anything is taken: a move that one side
  // could not keep is refused whole.
  CItemStack a = sourceStack ? *sourceStack : CItemStack{};
  CItemStack b = targetStack ? *targetStack : CItemStack{};
  Merge(a, b, description);
  if (!a.IsEmpty() && !target.CanStore(targetKind, targetIndex, a)) return false;
  // b is what returns to the source: the rest of a merge, or the target's former stack in an
  // exchange.
  if (!b.IsEmpty() && !source.CanStore(sourceKind, sourceIndex, b)) return false;

  // Both places are emptied before either is filled, so that no put lands on a stack still waiting
  // to be taken.
  source.TakeStack(a, sourceKind, sourceIndex);
  target.TakeStack(b, targetKind, targetIndex);
  if (Merge(a, b, description)) {
    source.PlaySound(kMergeSound);
  } else if (description) {
    source.PlayMoveSound(*description);
  }
  // The results of PutStack are not looked at: an access whose CanStore said yes and whose
  // PutStack then refuses would lose the stack here.
  if (!a.IsEmpty()) target.PutStack(targetKind, targetIndex, a);
  if (!b.IsEmpty()) source.PutStack(sourceKind, sourceIndex, b);
  if (CPlayerItemAccessCallbacks* callbacks = source.m_callbacks) {
    // Told once both places are filled, and with whole stacks: the 15 dropped on 10 above are
    // reported as 20 arriving and 5 going back.
    if (!a.IsEmpty()) callbacks->OnItemMoved(source.GetTag(), target.GetTag(), a);
    if (!b.IsEmpty()) callbacks->OnItemMoved(target.GetTag(), source.GetTag(), b);
  }
  return true;
}

}  // namespace Client::Interface
