// The light-map layer records of an instance, one per sub-mesh, allocated with the defaults on the
// first Set.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/display/CDspLayerRecord.h"

class CDspLayerRecordArray {
 public:
  explicit CDspLayerRecordArray(uint32_t count) : m_count(count) {}

  // An index at or past the count changes nothing (the records are allocated all the same).
  void Set(uint32_t index, const CDspLayerRecord& record);

  uint32_t GetCount() const { return m_count; }
  // The record of the sub-mesh, or null before the first Set or past the count.
  const CDspLayerRecord* Get(uint32_t index) const {
    return index < m_records.size() ? &m_records[index] : nullptr;
  }

 private:
  uint32_t m_count;
  std::vector<CDspLayerRecord> m_records;
};
