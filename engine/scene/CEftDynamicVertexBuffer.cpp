/*
 * Locks one vertex buffer per frame and hands out its bytes front to back until the frame ends.
 */
#include "engine/scene/CEftDynamicVertexBuffer.h"

CEftDynamicVertexBuffer::CEftDynamicVertexBuffer(uint32_t size) : m_size(size) {
  m_buffers[0] = new CDspDynamicVertices(size, 27);
}

CEftDynamicVertexBuffer::~CEftDynamicVertexBuffer() {
  // A buffer that is still locked gets unlocked before it is deleted.
  EndFrame();
  delete m_buffers[0];
  delete m_buffers[1];
}

bool CEftDynamicVertexBuffer::BeginFrame() {
  // A repeated call keeps the write position, so bytes already handed out are not given out twice.
  if (m_locked) return true;
  m_writeOffset = 0;
  CDspDynamicVertices* buffer = m_buffers[m_current];
  void* data = nullptr;
  if (!buffer || !buffer->LockWithDiscard(true, &data)) {
    m_writePointer = nullptr;
    return false;
  }
  m_writePointer = data;
  m_locked = true;
  return true;
}

void CEftDynamicVertexBuffer::EndFrame() {
  if (!m_locked) return;
  CDspDynamicVertices* buffer = m_buffers[m_current];
  if (buffer && buffer->IsLocked()) buffer->Unlock();
  if (m_flip) m_current = 1 - m_current;
  m_locked = false;
  m_writePointer = nullptr;
}
