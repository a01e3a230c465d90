/*
 * Places a vertex set inside the dynamic buffer by recording the handle, offset and count of its
 * latest successful reservation.
 */
#include "engine/scene/CDspVertexStackVertices.h"

#include "engine/scene/CEftDynamicVertexBuffer.h"

CDspVertexStackVertices::CDspVertexStackVertices(CEftDynamicVertexBuffer* buffer)
    : CDspVertices(0, kStride, 0), m_buffer(buffer) {}

CDspVertexStackVertices::~CDspVertexStackVertices() {
  m_handle = -1;
  m_count = 0;
}

bool CDspVertexStackVertices::Reserve(uint32_t count, void** pointer) {
  if (pointer) *pointer = nullptr;
  // Checked in 64 bits: 0x10000000 vertices need 0x100000000 bytes, which would wrap to 0 in 32.
  if (!m_buffer || !pointer || uint64_t(count) * kStride > 0xFFFFFFFFu) return false;
  int handle = -1;
  uint32_t offset = 0;
  if (!m_buffer->Reserve(count * kStride, &handle, &offset, pointer)) return false;
  m_handle = handle;
  m_streamOffset = offset;
  m_count = count;
  return true;
}
