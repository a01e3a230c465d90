// A fixed table of object slots handed out as integer handles, with a first-free hint for insertion and
// a highest-used index that bounds lookups and iteration.
#pragma once

#include <cstddef>
#include <vector>

class CDspHandleTable {
 public:
  void Init(int capacity);
  void Free();
  // The index of the slot that now holds object, or -1 when the table is full.
  int Add(void* object);
  void Remove(int index);
  // The object of a used slot, or null.
  void* Get(int index) const;
  bool IsUsed(int index) const {
    return index >= 0 && index < m_capacity && index <= m_highest && m_slots[size_t(index)].used;
  }
  // Iteration over used slots in index order; null at the end.
  void* First();
  void* Next();
  int GetIterationIndex() const { return m_position; }
  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  int GetHighestUsed() const { return m_highest; }
  int GetFirstFreeHint() const { return m_hint; }

 private:
  struct Slot {
    void* object = nullptr;
    bool used = false;
  };
  std::vector<Slot> m_slots;
  int m_capacity = 0;
  int m_count = 0;
  int m_highest = 0;
  int m_hint = 0;
  int m_position = 0;
};
