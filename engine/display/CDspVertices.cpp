// Vertex sets over the buffer manager, and their stream form.
#include "engine/display/CDspVertices.h"

#include <cstring>

#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspBuffer.h"

namespace {

// Copies size bytes of the stream into data, or skips them when there is nowhere to put them, so what
// follows stays readable.
void ReadOrSkip(CBaseStreamIn& in, void* data, uint32_t size) {
  // With a destination the whole block is read in one call.
  if (data) {
    in.Read(data, size);
    return;
  }
  uint8_t scratch[4096];
  while (size > 0 && !in.HasFailed()) {
    // Skipping goes through the scratch block in parts: 10000 bytes are read as 4096, 4096 and
    // 1808. A failed stream ends the loop early.
    const uint32_t part = size < sizeof(scratch) ? size : uint32_t(sizeof(scratch));
    in.Read(scratch, part);
    size -= part;
  }
}

}  // namespace

CDspVertices::CDspVertices(uint32_t count, uint32_t stride, uint32_t usage)
    : m_count(count), m_usage(usage), m_stride(stride) {
  CreateBuffer();
}

// The copy takes count, usage and stride, but starts unlocked and with stream offset 0. The bytes
// are copied through manager locks that leave both sets' lock flags alone; a source that is
// already locked is not read.
CDspVertices::CDspVertices(const CDspVertices& other)
    : m_count(other.m_count), m_usage(other.m_usage), m_stride(other.m_stride) {
  CreateBuffer();
  CDspBuffer* buffers = CDspBuffer::Get();
  if (!buffers || m_handle < 0 || other.m_handle < 0 || other.IsLocked()) return;
  void* from = nullptr;
  void* to = nullptr;
  if (buffers->LockVertexBufferAll(other.m_handle, &from)) {
    if (buffers->LockVertexBuffer(m_handle, &to, 0, 0, false)) {
      std::memcpy(to, from, size_t(m_count) * m_stride);
      buffers->UnlockVertexBuffer(m_handle);
    }
    buffers->UnlockVertexBuffer(other.m_handle);
  }
}

// Starts at the stride, although Write puts the format word first: the caller must have consumed
// the format already and must supply the count, which Write does not store.
CDspVertices::CDspVertices(CBaseStreamIn& in, uint32_t count) : m_count(count) {
  in >> m_stride;
  // Multiplied in 64 bits so a corrupt header cannot wrap: 0x10000000 vertices of 32 bytes would
  // come out as 0 in 32 bits. Checking against the remaining bytes before CreateBuffer also avoids
  // a huge allocation for a short stream.
  const uint64_t bytes = uint64_t(count) * m_stride;
  if (in.HasFailed() || bytes > in.Remaining() || bytes > 0x7FFFFFFFu) {
    in.MarkFailed();
    m_count = 0;
    return;
  }
  CreateBuffer();
  void* data = nullptr;
  CDspBuffer* buffers = CDspBuffer::Get();
  const bool locked = buffers && m_handle >= 0 && buffers->LockVertexBuffer(m_handle, &data, 0, 0, false);
  // The bytes are consumed even when no buffer could be made or locked, because the custom set
  // reads its element list right behind them.
  ReadOrSkip(in, locked ? data : nullptr, uint32_t(bytes));
  if (locked) buffers->UnlockVertexBuffer(m_handle);
}

CDspVertices::~CDspVertices() {
  CDspBuffer* buffers = CDspBuffer::Get();
  if (buffers && m_handle >= 0) {
    // An outstanding lock is ended before the buffer is released.
    if (IsLocked()) buffers->UnlockVertexBuffer(m_handle);
    buffers->ReleaseVertexBuffer(m_handle);
  }
  m_handle = -1;
}

// Overwrites m_handle without releasing what it held, so a caller that already owns a buffer must
// save the old handle first, as Resize does.
void CDspVertices::CreateBuffer() {
  m_handle = -1;
  CDspBuffer* buffers = CDspBuffer::Get();
  const uint64_t bytes = uint64_t(m_count) * m_stride;
  if (!buffers || bytes == 0 || bytes > 0xFFFFFFFFu) return;
  // The handle is reset on failure because the rest of the class takes a value of 0 or more as an
  // owned buffer.
  if (!buffers->CreateVertexBuffer(uint32_t(bytes), m_usage, m_stride, &m_handle)) m_handle = -1;
}

void CDspVertices::Write(CBaseStreamOut& out) {
  out << GetFormat() << m_stride;
  CDspBuffer* buffers = CDspBuffer::Get();
  const uint32_t bytes = m_count * m_stride;
  void* data = nullptr;
  // The lock is taken from the manager directly, so m_lockFlags stays clear and the matching
  // unlock must go there too.
  if (!IsLocked() && buffers && m_handle >= 0 && buffers->LockVertexBufferAll(m_handle, &data)) {
    out.Write(data, bytes);
    buffers->UnlockVertexBuffer(m_handle);
  } else {
    // A set without readable bytes still writes its size, so the stream stays well-formed.
    const std::vector<uint8_t> zeros(bytes, 0);
    out.Write(zeros.data(), bytes);
  }
}

bool CDspVertices::GetDeclaration(const uint32_t* masks, const uint32_t* formats, uint32_t streams,
                                  int* handle) {
  CDspMain* display = CDspMain::Get();
  return display && display->GetVertexDeclaration(masks, formats, streams, handle);
}

bool CDspVertices::Lock(void** data) { return LockRange(data, 0, 0, false); }

bool CDspVertices::LockWithDiscard(bool discard, void** data) { return LockRange(data, 0, 0, discard); }

bool CDspVertices::LockRange(void** data, uint32_t offset, uint32_t size, bool discard) {
  // The output is cleared first, so a refused lock leaves the caller with null instead of an old
  // pointer. One lock at a time is allowed.
  if (data) *data = nullptr;
  CDspBuffer* buffers = CDspBuffer::Get();
  if (!data || IsLocked() || m_handle < 0 || !buffers) return false;
  if (!buffers->LockVertexBuffer(m_handle, data, offset, size, discard)) return false;
  // Set after the manager has succeeded, so Unlock and the destructor do not undo a lock that was
  // never taken.
  m_lockFlags |= 1;
  return true;
}

void CDspVertices::Unlock() {
  if (!IsLocked()) return;
  if (CDspBuffer* buffers = CDspBuffer::Get()) buffers->UnlockVertexBuffer(m_handle);
  m_lockFlags &= ~1u;
}

void CDspVertices::Resize(uint32_t newCount) {
  // Saved because CreateBuffer replaces m_handle; the old buffer is released after the new one has
  // been requested.
  const int old = m_handle;
  m_count = newCount;
  CreateBuffer();
  if (old >= 0)
    if (CDspBuffer* buffers = CDspBuffer::Get()) buffers->ReleaseVertexBuffer(old);
}

CDspCustomVertices::CDspCustomVertices(uint32_t usage, uint32_t stride, uint32_t count, uint32_t elementCount,
                                       const CDspVertexElement* elements)
    : CDspVertices(count, stride, usage) {
  // A null list or more than 64 elements leaves the list empty, while the vertex buffer is still
  // made.
  if (elements && elementCount <= kMaxElements) m_elements.assign(elements, elements + elementCount);
}

CDspCustomVertices::CDspCustomVertices(CBaseStreamIn& in, uint32_t count) : CDspVertices(in, count) {
  uint32_t elementCount = 0;
  in >> elementCount;
  // The base constructor has already read the vertices, so its failure shows up here as well.
  // Limit and remaining bytes are checked before the list is resized.
  if (in.HasFailed() || elementCount > kMaxElements ||
      uint64_t(elementCount) * sizeof(CDspVertexElement) > in.Remaining()) {
    in.MarkFailed();
    return;
  }
  m_elements.resize(elementCount);
  // Element records are copied as stored, like the vertex bytes.
  in.Read(m_elements.data(), elementCount * uint32_t(sizeof(CDspVertexElement)));
}

// The order must match the stream constructor: base part, element count, records.
void CDspCustomVertices::Write(CBaseStreamOut& out) {
  CDspVertices::Write(out);
  out << uint32_t(m_elements.size());
  out.Write(m_elements.data(), uint32_t(m_elements.size() * sizeof(CDspVertexElement)));
}

// Format is 0 for this kind, so the passed masks and formats are ignored and the declaration comes
// from the element list.
bool CDspCustomVertices::GetDeclaration(const uint32_t*, const uint32_t*, uint32_t, int* handle) {
  CDspMain* display = CDspMain::Get();
  return display &&
         display->GetVertexDeclarationForElements(m_elements.data(), uint32_t(m_elements.size()), handle);
}
