// One stack of items: which description, how many pieces and in what state. Every inventory, stock, store,
// container, delivery and reward holds its items as stacks.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseStream.h"

namespace Logic::BK {

class CConfigDatabase;
class CItemDescription;

struct CItemStack {
  int16_t id = -1;  // -1: empty, the other fields are then 0
  int16_t count = 0;
  int16_t condition = 0;  // weapons 0..Quality, clothing 0..100
  int16_t charges = 0;    // items: charges left; a weapon outside the weapon slot: rounds loaded

  bool IsEmpty() const { return id == -1; }
  bool operator==(const CItemStack&) const = default;
};

// A fresh stack of the description: ammunition comes as a full box, a weapon at its Quality, clothing at 100,
// an item with all its charges.
void InitItemStack(CItemStack& stack, const CItemDescription& description, int16_t count);
// Grams; a weapon's loaded rounds weigh as the ammunition of its caliber.
int32_t GetItemStackWeight(const CConfigDatabase& database, const CItemStack& stack);
// The price of the stack by its amount and state, plus loaded rounds; at least 1 (0 for an empty stack).
int32_t GetItemStackValue(const CItemStack& stack, const CConfigDatabase& database);
// The same value without the floor of 1 (the sum of a character's equipment counts only pieces worth 1 or
// more).
int32_t GetItemStackRawValue(const CItemStack& stack, const CConfigDatabase& database);
// What a trader pays: collectibles (and unknown ids) their full value, everything else two thirds.
int32_t GetItemStackSellValue(const CConfigDatabase& database, const CItemStack& stack);

// Stream form: id, count, charges, condition, each 16 bits in the stream's byte order.
bool ReadItemStack(CItemStack& stack, CBaseStreamIn& in);
void WriteItemStack(CBaseStreamOut& out, const CItemStack& stack);

}  // namespace Logic::BK
