// The effects' per-frame vertex buffer: one discard-locked buffer from which effect elements take their
// per-particle vertices between the bridge's frame begin and end.
#pragma once

#include <cstdint>

#include "engine/display/CDspVertices.h"

class CEftDynamicVertexBuffer {
 public:
  explicit CEftDynamicVertexBuffer(uint32_t size);
  ~CEftDynamicVertexBuffer();
  CEftDynamicVertexBuffer(const CEftDynamicVertexBuffer&) = delete;
  CEftDynamicVertexBuffer& operator=(const CEftDynamicVertexBuffer&) = delete;

  // Locks the current buffer with discard unless it is locked; false when that lock fails.
  bool BeginFrame();
  void EndFrame();

  // Hands out bytes of the locked buffer; fails unlocked and when the bytes would reach the buffer's end.
  bool Reserve(uint32_t bytes, int* handle, uint32_t* offset, void** pointer) {
    if (!m_locked || uint64_t(m_writeOffset) + bytes >= m_size) return false;
    *handle = m_buffers[m_current] ? m_buffers[m_current]->GetHandle() : -1;
    *offset = m_writeOffset;
    *pointer = m_writePointer;
    m_writeOffset += bytes;
    m_writePointer = static_cast<uint8_t*>(m_writePointer) + bytes;
    return true;
  }

  uint32_t GetSize() const { return m_size; }
  bool IsLocked() const { return m_locked; }
  uint32_t GetCurrent() const { return m_current; }
  uint32_t GetWriteOffset() const { return m_writeOffset; }
  CDspDynamicVertices* GetBuffer(uint32_t index) const { return index < 2 ? m_buffers[index] : nullptr; }

 private:
  uint32_t m_size;
  bool m_flip = false;
  uint32_t m_current = 0;
  bool m_locked = false;
  CDspDynamicVertices* m_buffers[2] = {nullptr, nullptr};
  uint32_t m_writeOffset = 0;
  void* m_writePointer = nullptr;
};
