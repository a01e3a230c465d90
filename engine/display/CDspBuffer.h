// The buffer manager of the display: every vertex and index buffer of the program, handed out as integer
// handles. Creation flags are the resource flags (0x01 dynamic, 0x02 write-only, 0x04 system memory,
// 0x08 default pool, 0x10 append locking).
#pragma once

#include <cstdint>

class CDspBuffer {
 public:
  virtual bool CreateVertexBuffer(uint32_t byteSize, uint32_t flags, uint32_t stride, int* handle) = 0;
  // Read-only lock of the whole buffer.
  virtual bool LockVertexBufferAll(int handle, void** data) = 0;
  // size 0 locks to the end; discard forces a discarding lock.
  virtual bool LockVertexBuffer(int handle, void** data, uint32_t offset, uint32_t size, bool discard) = 0;
  // stride 0 takes the stride given at creation.
  virtual bool SetStreamSource(int handle, uint32_t stream, uint32_t offset, uint32_t stride) = 0;
  virtual void ClearStreamSource(uint32_t stream) = 0;
  virtual void UnlockVertexBuffer(int handle) = 0;
  virtual void ReleaseVertexBuffer(int handle) = 0;
  // indexSize 0: 16-bit indices, 1: 32-bit.
  virtual bool CreateIndexBuffer(uint32_t indexCount, uint32_t indexSize, uint32_t flags, int* handle) = 0;
  virtual bool LockIndexBufferAll(int handle, void** data) = 0;
  virtual bool LockIndexBuffer(int handle, void** data, uint32_t offset, uint32_t size, bool discard) = 0;
  virtual bool SetIndices(int handle) = 0;
  virtual void ClearIndices() = 0;
  virtual void UnlockIndexBuffer(int handle) = 0;
  virtual void ReleaseIndexBuffer(int handle) = 0;
  virtual ~CDspBuffer();

  static CDspBuffer* Get() { return s_instance; }

 protected:
  CDspBuffer();
  static inline CDspBuffer* s_instance = nullptr;
};
