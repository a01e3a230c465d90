// Index sets over the buffer manager, and their stream form.
#include "engine/display/CDspIndices.h"

#include <cstring>
#include <vector>

#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspBuffer.h"

CDspIndices::CDspIndices(uint32_t count, uint32_t indexSizeFlag, uint32_t usage)
    : m_count(count), m_usage(usage), m_indexSizeFlag(indexSizeFlag ? 1 : 0) {
  CreateBuffer();
}

CDspIndices::CDspIndices(CBaseStreamIn& in, uint32_t indexSizeFlag, uint32_t count)
    : m_count(count), m_indexSizeFlag(indexSizeFlag ? 1 : 0) {
  const uint64_t bytes = uint64_t(count) * GetBytesPerIndex();
  // The upper limit also keeps the later casts of bytes to 32 bits lossless. A refused count
  // leaves the set with count 0 and handle -1.
  if (bytes > in.Remaining() || bytes > 0x7FFFFFFFu) {
    in.MarkFailed();
    m_count = 0;
    return;
  }
  CreateBuffer();
  void* data = nullptr;
  CDspBuffer* buffers = CDspBuffer::Get();
  if (buffers && m_handle >= 0 && buffers->LockIndexBufferAll(m_handle, &data)) {
    in.Read(data, uint32_t(bytes));
    buffers->UnlockIndexBuffer(m_handle);
  } else {
    // Nowhere to put them: skip the indices so the stream stays readable.
    std::vector<uint8_t> scratch(static_cast<size_t>(bytes));
    in.Read(scratch.data(), uint32_t(bytes));
  }
}

// The lock flags are not copied, so the copy starts unlocked even though it takes count, usage and
// index size from the source.
CDspIndices::CDspIndices(const CDspIndices& other)
    : m_count(other.m_count), m_usage(other.m_usage), m_indexSizeFlag(other.m_indexSizeFlag) {
  CreateBuffer();
  CDspBuffer* buffers = CDspBuffer::Get();
  if (!buffers || m_handle < 0 || other.m_handle < 0 || other.IsLocked()) return;
  void* from = nullptr;
  void* to = nullptr;
  // Index buffers have no read-only whole lock of their own; the source is only read.
  if (buffers->LockIndexBufferAll(other.m_handle, &from)) {
    // Both buffers are locked during the copy. The source is unlocked outside this test, so it is
    // let go even when the destination cannot be locked.
    if (buffers->LockIndexBufferAll(m_handle, &to)) {
      std::memcpy(to, from, size_t(m_count) * GetBytesPerIndex());
      buffers->UnlockIndexBuffer(m_handle);
    }
    buffers->UnlockIndexBuffer(other.m_handle);
  }
}

CDspIndices::~CDspIndices() {
  CDspBuffer* buffers = CDspBuffer::Get();
  if (buffers && m_handle >= 0) {
    // A lock still held is ended first, while the handle is still valid.
    if (IsLocked()) buffers->UnlockIndexBuffer(m_handle);
    buffers->ReleaseIndexBuffer(m_handle);
  }
  m_handle = -1;
}

// Overwrites m_handle without releasing what it named, so a caller that already has a buffer must
// save the old handle first. A count of 0 gets no buffer and keeps -1.
void CDspIndices::CreateBuffer() {
  m_handle = -1;
  CDspBuffer* buffers = CDspBuffer::Get();
  if (!buffers || m_count == 0) return;
  if (!buffers->CreateIndexBuffer(m_count, m_indexSizeFlag, m_usage, &m_handle)) m_handle = -1;
}

// Allows one lock at a time. On the early refusals the caller's pointer is already null, so it
// never keeps a stale address.
bool CDspIndices::Lock(void** data) {
  if (data) *data = nullptr;
  CDspBuffer* buffers = CDspBuffer::Get();
  if (!data || IsLocked() || m_handle < 0 || !buffers) return false;
  if (!buffers->LockIndexBufferAll(m_handle, data)) return false;
  m_lockFlags |= 1;
  return true;
}

void CDspIndices::Unlock() {
  if (!IsLocked()) return;
  if (CDspBuffer* buffers = CDspBuffer::Get()) buffers->UnlockIndexBuffer(m_handle);
  // Cleared even when the buffer manager is gone, so the set does not stay marked as locked.
  m_lockFlags &= ~1u;
}

// The old indices are not carried over: the new buffer has to be filled by the caller. The old one
// is released only after the new one has been requested.
void CDspIndices::Resize(uint32_t newCount) {
  const int old = m_handle;
  m_count = newCount;
  CreateBuffer();
  if (old >= 0)
    if (CDspBuffer* buffers = CDspBuffer::Get()) buffers->ReleaseIndexBuffer(old);
}

// The caller owns the returned object and deletes it through the virtual destructor.
CDspIndices* DspReadIndices(CBaseStreamIn& in, bool bigIndices, uint32_t count) {
  if (bigIndices) return new CDspBigIndices(in, count);
  return new CDspStdIndices(in, count);
}
