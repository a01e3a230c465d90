/*
 * Creates item stacks, weighs and prices them, and moves them to and from streams. A stack holds
 * only an id and its state, so weight and price are worked out from the description found in the
 * database. The price functions build on each other: the raw value feeds the value with its floor
 * of 1, and that feeds the sell value. Sums run in 64 bits and are narrowed at the end.
 */
#include "game/logic/strategic/CItemStack.h"

#include "code_shared/base/CMatMath.h"

#include <algorithm>
#include <limits>

#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"

namespace Logic::BK {

namespace {

int16_t ClampToI16(int64_t v) { return SaturateToInt<int16_t>(v); }
int32_t ClampToI32(int64_t v) { return SaturateToInt<int32_t>(v); }

// price x part / whole. A whole of 0 or less (a weapon without Quality, an item without Charges, a stack
// size of 0 in the data) has no scale to measure the part on: the stack counts at the full price.
int64_t Share(int64_t price, int64_t part, int64_t whole) {
  // Multiplying first keeps the fraction: 10 of 30 pieces at a price of 90 give 900 / 30 = 30,
  // while 10 / 30 alone would be 0.
  if (whole <= 0) return price;
  return price * part / whole;
}

}  // namespace

void InitItemStack(CItemStack& stack, const CItemDescription& d, int16_t count) {
  stack.id = d.GetId();
  stack.count = count;
  stack.condition = 0;
  stack.charges = 0;
  switch (d.GetKind()) {
    case ITEM_KIND_AMMUNITION:
      // The count passed in is ignored for ammunition; the box size replaces it.
      stack.count = ClampToI16(d.GetAmmunition().boxSize);
      break;
    case ITEM_KIND_WEAPON:
      stack.condition = ClampToI16(d.GetWeapon().quality);
      break;
    case ITEM_KIND_CLOTHING:
      stack.condition = 100;
      break;
    case ITEM_KIND_ITEM:
      stack.charges = ClampToI16(d.GetItem().charges);
      break;
    default:
      break;
  }
}

int32_t GetItemStackWeight(const CConfigDatabase& database, const CItemStack& stack) {
  if (stack.IsEmpty()) return 0;
  const CItemDescription* d = database.FindItemDescription(stack.id);
  if (!d) return 0;
  int64_t weight = d->GetWeight();
  // The described weight is that of one piece. For kinds that do not pile up, the count is left
  // out.
  if (d->IsStackable()) weight *= stack.count;
  // A weapon of 3000 with 30 rounds of 12 weighs 3360. If no ammunition fits the caliber, the
  // rounds add nothing.
  if (d->GetKind() == ITEM_KIND_WEAPON && stack.charges > 0) {
    if (const CItemDescription* ammo = database.FindAmmunitionByCaliber(d->GetWeapon().caliber)) {
      weight += int64_t(stack.charges) * ammo->GetWeight();
    }
  }
  return ClampToI32(weight);
}

int32_t GetItemStackRawValue(const CItemStack& stack, const CConfigDatabase& database) {
  if (stack.IsEmpty()) return 0;
  const CItemDescription* d = database.FindItemDescription(stack.id);
  if (!d) return 0;
  const int64_t p = d->GetValue();
  int64_t value = 0;
  switch (d->GetKind()) {
    case ITEM_KIND_AMMUNITION:
    case ITEM_KIND_CONSUMABLE:
    case ITEM_KIND_COLLECTIBLE:
      // The described price is for a full stack: 15 rounds from a box of 30 priced at 60 are worth
      // 30.
      value = Share(p, stack.count, d->GetStackSize());
      break;
    case ITEM_KIND_ITEM:
      value = Share(p, stack.charges, d->GetItem().charges);
      break;
    case ITEM_KIND_WEAPON:
      value = Share(p, stack.condition, d->GetWeapon().quality);
      break;
    case ITEM_KIND_CLOTHING:
      value = p * stack.condition / 100;
      break;
    default:
      value = p;
      break;
  }
  if (d->GetKind() == ITEM_KIND_WEAPON && stack.charges > 0) {
    if (const CItemDescription* ammo = database.FindAmmunitionByCaliber(d->GetWeapon().caliber)) {
      // Price of one round: a stack size of 0 gives no division, the round then costs the box price.
      const int64_t round = ammo->GetStackSize() > 0 ? int64_t(ammo->GetValue()) / ammo->GetStackSize()
                                                     : int64_t(ammo->GetValue());
      // The price of a round is already cut to a whole number: a box of 30 at 50 gives 1 a round,
      // so 20 loaded rounds add 20, not 33.
      value += round * stack.charges;
    }
  }
  return ClampToI32(value);
}

int32_t GetItemStackValue(const CItemStack& stack, const CConfigDatabase& database) {
  if (stack.IsEmpty()) return 0;
  // A stack whose id has no description has a raw value of 0 and so counts as 1 here.
  return std::max(1, GetItemStackRawValue(stack, database));
}

int32_t GetItemStackSellValue(const CConfigDatabase& database, const CItemStack& stack) {
  const int32_t value = GetItemStackValue(stack, database);
  const CItemDescription* d = stack.IsEmpty() ? nullptr : database.FindItemDescription(stack.id);
  if (!d || d->GetKind() == ITEM_KIND_COLLECTIBLE) return value;
  // Rounded down, so the floor of 1 does not carry over: a value of 100 sells for 66, a value of 1
  // for 0. The 64-bit product keeps the doubling from overflowing.
  return int32_t(int64_t(value) * 2 / 3);
}

bool ReadItemStack(CItemStack& stack, CBaseStreamIn& in) {
  // All four numbers are read before any is stored, so a stream that ends early leaves the stack
  // unchanged.
  int16_t v[4];
  for (int16_t& x : v) {
    if (!in.Read(&x, sizeof(x))) return false;
    if (in.GetSwap()) ByteSwap(&x, sizeof(x));
  }
  stack.id = v[0];
  stack.count = v[1];
  stack.charges = v[2];
  stack.condition = v[3];
  return true;
}

void WriteItemStack(CBaseStreamOut& out, const CItemStack& stack) {
  // Charges go before condition, unlike the order of the members; ReadItemStack relies on this
  // order.
  out << stack.id << stack.count << stack.charges << stack.condition;
}

}  // namespace Logic::BK
