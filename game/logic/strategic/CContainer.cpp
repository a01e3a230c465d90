/*
 * Keeps item stacks in an ordered map from key to stack, together with a separately tracked
 * highest key. An entry may hold an empty stack: it keeps its key and is reused by AddStack, but
 * it does not count as content and is not saved. AddStack needs the database to learn stack sizes,
 * while the slot methods work on keys alone. Load and AddStack work out their whole result before
 * they touch the map, so a failure leaves the container as it was. The kind is not part of the
 * stored form and comes from the constructor or Assign.
 */
#include "game/logic/strategic/CContainer.h"

#include <algorithm>
#include <vector>

#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"

namespace Logic::BK {

namespace {

int32_t KindValue(int32_t kind) {
  switch (kind) {
    case 0:
      return 1;
    case 1:
      return 2;
    default:
      return 0;
  }
}

// Answers false when the stream ends inside the number; the value is put into native byte order
// only after a full read.
bool ReadI32(CBaseStreamIn& in, int32_t& value) {
  if (!in.Read(&value, sizeof(value))) return false;
  if (in.GetSwap()) ByteSwap(&value, sizeof(value));
  return true;
}

// Key and stack as stored: 4 + 4 x 2 bytes.
constexpr uint64_t kStoredEntrySize = 12;

}  // namespace

CContainer::CContainer(int32_t kind, const CConfigDatabase* database)
    : CFileObject(kTagContainer, 1), m_database(database), m_kind(kind), m_kindValue(KindValue(kind)) {}

bool CContainer::Load(CBaseStreamIn& in, uint16_t /*version*/) {
  int32_t stored = 0;
  if (!ReadI32(in, stored)) return false;
  // Taken as unsigned, a negative stored count becomes a huge one and fails the size test below.
  // Three entries, for example, need 3 x 12 + 4 = 40 bytes.
  const uint32_t count = uint32_t(stored);
  // The entries and the highest key must all be there before anything is taken over.
  if (in.Remaining() != UINT64_MAX && uint64_t(count) * kStoredEntrySize + 4 > in.Remaining()) {
    in.MarkFailed();
    return false;
  }
  std::map<int32_t, CItemStack> slots;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t key = 0;
    CItemStack stack;
    if (!ReadI32(in, key) || !ReadItemStack(stack, in)) return false;
    // A key stored twice keeps its last stack.
    slots[key] = stack;
  }
  int32_t highest = 0;
  if (!ReadI32(in, highest)) return false;
  m_slots = std::move(slots);
  m_highestKey = highest;
  return true;
}

bool CContainer::Save(CBaseStreamOut& out) {
  uint32_t count = 0;
  for (const auto& [key, stack] : m_slots) {
    // The count goes out ahead of the entries, so this test must skip exactly the stacks the
    // writing loop skips, or Load would lose its place.
    if (!stack.IsEmpty()) ++count;
  }
  out << count;
  for (const auto& [key, stack] : m_slots) {
    if (stack.IsEmpty()) continue;
    out << uint32_t(key);
    WriteItemStack(out, stack);
  }
  out << uint32_t(m_highestKey);
  return true;
}

bool CContainer::AddStack(const CItemStack& stack, bool merge) {
  if (stack.IsEmpty()) return true;
  // Without a database no id can be looked up, so every non-empty stack is refused.
  const CItemDescription* d = m_database ? m_database->FindItemDescription(stack.id) : nullptr;
  if (!d) return false;

  // Plan the merge first, so that a container without room for the rest is left as it was.
  int32_t rest = stack.count;
  std::vector<std::pair<CItemStack*, int16_t>> fills;
  bool mergedAll = false;
  if (d->IsStackable() && merge) {
    const int32_t stackSize = d->GetStackSize();
    for (auto& [key, entry] : m_slots) {
      // With a stack size of 30 and entries of 25 and 28, adding 10 plans 30 and 30 and leaves a
      // rest of 3 for a slot of its own.
      if (entry.id != stack.id || entry.count >= stackSize) continue;
      const int32_t room = stackSize - entry.count;
      if (room >= rest) {
        fills.emplace_back(&entry, int16_t(entry.count + rest));
        mergedAll = true;
        break;
      }
      fills.emplace_back(&entry, int16_t(stackSize));
      rest -= room;
    }
  }

  CItemStack* target = nullptr;
  int32_t newKey = -1;
  if (!mergedAll) {
    for (auto& [key, entry] : m_slots) {
      if (entry.IsEmpty()) {
        target = &entry;
        break;
      }
    }
    if (!target) {
      // The lowest free key; when the keys are exactly 0 to n - 1 it is n, found without the walk, so
      // filling a large container does not go quadratic.
      int32_t key = 0;
      if (!m_slots.empty() && m_slots.begin()->first == 0 &&
          m_slots.rbegin()->first == static_cast<int32_t>(m_slots.size()) - 1) {
        key = static_cast<int32_t>(m_slots.size());
      } else {
        // Walks the ascending keys until a gap shows: for keys 0, 1 and 3 the candidate moves to
        // 1, then 2, and stops at 3, so 2 is free.
        for (auto it = m_slots.begin(); it != m_slots.end() && it->first <= key; ++it) {
          if (it->first == key) ++key;
        }
      }
      if (key >= kMaxKeys) return false;  // every key is taken: refused, nothing merged either
      newKey = key;
    }
  }

  // Nothing can be refused from here on. The planned pointers still hold, since the map has not
  // changed since they were taken.
  for (auto& [entry, count] : fills) entry->count = count;
  if (mergedAll) return true;
  CItemStack rested = stack;
  rested.count = int16_t(rest);
  if (target) {
    *target = rested;
  } else {
    m_slots[newKey] = rested;
    if (m_highestKey < newKey) m_highestKey = newKey;
  }
  return true;
}

// Replaces whatever the key held, without merging. An empty stack leaves the entry in place, where
// RemoveSlot would erase it.
void CContainer::SetSlot(int32_t key, const CItemStack& stack) {
  m_slots[key] = stack;
  if (stack.IsEmpty()) {
    if (key >= m_highestKey) UpdateHighestKey();
  } else if (key > m_highestKey) {
    m_highestKey = key;
  }
}

bool CContainer::RemoveSlot(int32_t key) {
  auto it = m_slots.find(key);
  if (it == m_slots.end()) return false;
  m_slots.erase(it);
  // Removing a key below the highest cannot change the highest, so the full scan is skipped then.
  if (key >= m_highestKey) UpdateHighestKey();
  return true;
}

bool CContainer::TakeSlot(int32_t key, CItemStack& out) {
  auto it = m_slots.find(key);
  if (it == m_slots.end()) return false;
  // Copied before the erase destroys the entry; out stays untouched when the key is missing.
  out = it->second;
  return RemoveSlot(key);
}

const CItemDescription* CContainer::GetItemAt(int32_t key) const {
  auto it = m_slots.find(key);
  if (it == m_slots.end() || it->second.IsEmpty() || !m_database) return nullptr;
  return m_database->FindItemDescription(it->second.id);
}

int32_t CContainer::CountStacksOf(int16_t itemId) const {
  int32_t n = 0;
  for (const auto& [key, stack] : m_slots) {
    // The empty test matters for an itemId of -1, which would otherwise match the empty entries.
    if (!stack.IsEmpty() && stack.id == itemId) ++n;
  }
  return n;
}

bool CContainer::IsEmpty() const {
  return std::none_of(m_slots.begin(), m_slots.end(), [](const auto& e) { return !e.second.IsEmpty(); });
}

// The stacks are copied out before the map is cleared, because the new keys may overlap the old
// ones.
void CContainer::Renumber(bool byId) {
  std::vector<CItemStack> stacks;
  for (const auto& [key, stack] : m_slots) {
    if (!stack.IsEmpty()) stacks.push_back(stack);
  }
  if (byId) {
    std::stable_sort(stacks.begin(), stacks.end(),
                     [](const CItemStack& a, const CItemStack& b) { return a.id < b.id; });
  }
  m_slots.clear();
  for (size_t i = 0; i < stacks.size(); ++i) m_slots[int32_t(i)] = stacks[i];
  m_highestKey = int32_t(stacks.size());
}

void CContainer::Compact() { Renumber(false); }

void CContainer::SortById() { Renumber(true); }

// Empty entries are passed over. The result is 0 both for a container without stacks and for one
// whose only stack lies at key 0.
void CContainer::UpdateHighestKey() {
  m_highestKey = 0;
  for (const auto& [key, stack] : m_slots) {
    if (!stack.IsEmpty()) m_highestKey = std::max(m_highestKey, key);
  }
}

// The database pointer is not taken over: this container goes on looking up items in its own.
void CContainer::Assign(const CContainer& other) {
  m_kind = other.m_kind;
  m_slots = other.m_slots;
  m_kindValue = other.m_kindValue;
  m_highestKey = other.m_highestKey;
}

}  // namespace Logic::BK
