// A keyed store of item stacks (keys 0 to 9999): traders' stocks, the world's store, the exchange screens,
// and the base of the level's container items.
#pragma once

#include <cstdint>
#include <map>

#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CItemStack.h"

namespace Logic::BK {

class CConfigDatabase;
class CItemDescription;

class CContainer : public CFileObject {
 public:
  static constexpr int32_t kMaxKeys = 10000;

  // kind: 1 the exchange screens, 2 the world's store, 3 a trader's stock; the level's containers choose.
  CContainer(int32_t kind, const CConfigDatabase* database);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // Stores the stack, first topping up stacks of the same id when merge is set and the kind piles up.
  // Answers false, changing nothing, when the id has no description or no key is left for what remains;
  // an empty stack is nothing to add (true).
  bool AddStack(const CItemStack& stack, bool merge);
  void SetSlot(int32_t key, const CItemStack& stack);
  bool RemoveSlot(int32_t key);
  bool TakeSlot(int32_t key, CItemStack& out);
  // Null for a missing key or an empty stack.
  const CItemDescription* GetItemAt(int32_t key) const;
  // Stacks, not pieces.
  int32_t CountStacksOf(int16_t itemId) const;
  bool IsEmpty() const;
  // Renumbers the non-empty stacks 0, 1, 2, ... in key order and drops the empty entries.
  void Compact();
  // As Compact, ordered by ascending item id first (equal ids keep their key order).
  void SortById();
  void UpdateHighestKey();
  void Assign(const CContainer& other);

  int32_t GetKind() const { return m_kind; }
  int32_t GetKindValue() const { return m_kindValue; }
  int32_t GetHighestKey() const { return m_highestKey; }
  const std::map<int32_t, CItemStack>& GetSlots() const { return m_slots; }
  const CConfigDatabase* GetDatabase() const { return m_database; }

 private:
  void Renumber(bool byId);

  const CConfigDatabase* m_database;
  int32_t m_kind;
  int32_t m_kindValue;
  std::map<int32_t, CItemStack> m_slots;
  int32_t m_highestKey = 0;
};

}  // namespace Logic::BK
