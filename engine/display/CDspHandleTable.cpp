// Slot bookkeeping of the handle tables.
#include "engine/display/CDspHandleTable.h"

void CDspHandleTable::Init(int capacity) {
  m_capacity = capacity > 0 ? capacity : 0;
  m_slots.assign(size_t(m_capacity), Slot());
  m_count = m_highest = m_hint = m_position = 0;
}

void CDspHandleTable::Free() {
  m_slots.clear();
  m_capacity = m_count = m_highest = m_hint = m_position = 0;
}

// While the table has room, m_hint is the lowest free slot, so the new object goes there without a
// search.
int CDspHandleTable::Add(void* object) {
  if (m_count >= m_capacity) return -1;
  const int index = m_hint;
  Slot& slot = m_slots[size_t(index)];
  slot.used = true;
  slot.object = object;
  ++m_count;
  // Everything below the hint is used, so the next free slot can only lie above. If none is found
  // the table is full, and the count check keeps the stale hint from being used.
  for (int i = index + 1; i < m_capacity; ++i) {
    if (!m_slots[size_t(i)].used) {
      m_hint = i;
      break;
    }
  }
  if (index > m_highest) m_highest = index;
  return index;
}

void CDspHandleTable::Remove(int index) {
  if (index < 0 || index > m_highest || index >= m_capacity || !m_slots[size_t(index)].used) return;
  m_slots[size_t(index)] = Slot();
  --m_count;
  // With slots 0, 2 and 5 used, removing 5 brings the bound down to 2. An empty table also reads
  // 0, which is why lookups test the used flag as well.
  if (index == m_highest) {
    m_highest = 0;
    for (int i = index - 1; i >= 0; --i) {
      if (m_slots[size_t(i)].used) {
        m_highest = i;
        break;
      }
    }
  }
  // A full table leaves the hint on a used slot; any freed slot then becomes the hint.
  if (index < m_hint || m_slots[size_t(m_hint)].used) m_hint = index;
}

void* CDspHandleTable::Get(int index) const {
  return IsUsed(index) ? m_slots[size_t(index)].object : nullptr;
}

void* CDspHandleTable::First() {
  if (m_count == 0) return nullptr;
  for (int i = 0; i <= m_highest && i < m_capacity; ++i) {
    if (m_slots[size_t(i)].used) {
      m_position = i;
      return m_slots[size_t(i)].object;
    }
  }
  return nullptr;
}

// Needs First to have set the position. The search starts after the current slot, so the object
// just returned may be removed before the next call.
void* CDspHandleTable::Next() {
  for (int i = m_position + 1; i <= m_highest && i < m_capacity; ++i) {
    if (m_slots[size_t(i)].used) {
      m_position = i;
      return m_slots[size_t(i)].object;
    }
  }
  m_position = m_highest + 1;
  return nullptr;
}
