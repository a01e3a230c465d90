/*
 * Writes one record by index, taking a size mismatch as the sign that nothing is allocated yet.
 */
#include "engine/display/CDspLayerRecordArray.h"

void CDspLayerRecordArray::Set(uint32_t index, const CDspLayerRecord& record) {
  if (m_records.size() != m_count) m_records.assign(m_count, CDspLayerRecord());
  if (index < m_count) m_records[index] = record;
}
