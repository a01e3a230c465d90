// Vertex and index buffers over the device, their records and the reset pair.
#include "engine/display/dx9/CDspBufferDX9.h"

#include "engine/display/CDspStatistics.h"
#include "engine/display/dx9/CDspFormatsDX9.h"
#include "engine/display/dx9/CDspMainDX9.h"

namespace {

// Hands out integer handles that index two tables of buffer records, and carries out creation,
// locking, binding and release on the device through them. Creation completes the flags, makes the
// device buffer and only then takes a slot; later calls look the record up again and return false
// or do nothing when it is not usable. Each record allows one lock at a time, tracked by its
// locked flag. For a device reset, ReleaseDeviceBuffers must run before it and
// RestoreDeviceBuffers after it; handles stay the same throughout, but the contents of recreated
// buffers have to be written again.
uint32_t CompleteFlags(uint32_t flags) {
  // A default-pool buffer is always write-only.
  if (flags & DspResourceFlag::kDefaultPool) flags |= DspResourceFlag::kWriteOnly;
  return flags;
}

// Default-pool locks avoid waiting for the GPU: append buffers promise to leave data already in
// use untouched, the others give up their old contents at each lock. Buffers outside that pool get
// a plain lock.
DWORD LockFlagsOf(uint32_t flags) {
  if (!(flags & DspResourceFlag::kDefaultPool)) return 0;
  return (flags & DspResourceFlag::kAppend) ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
}

// Picks the buffers that the reset pair drops and recreates; the rest keep their device buffer and
// contents.
bool IsUnmanaged(uint32_t flags) {
  return (flags & (DspResourceFlag::kSystemMemory | DspResourceFlag::kDefaultPool)) != 0;
}

// Does not claim the slot: the caller must set used, or the next call returns the same index.
// Growing the vector can move the records, so take references only after this returns.
template <class Record>
size_t LowestUnused(std::vector<Record>& records) {
  for (size_t i = 0; i < records.size(); ++i)
    if (!records[i].used) return i;
  records.emplace_back();
  return records.size() - 1;
}

}  // namespace

CDspBufferDX9::CDspBufferDX9(IDirect3DDevice9* device) : m_device(device) {
  // Growth beyond the reserve moves the records, which is why callers hold indices; a record
  // pointer must not be kept across a create.
  m_vertexBuffers.reserve(3000);
  m_indexBuffers.reserve(2000);
}

CDspBufferDX9::~CDspBufferDX9() {
  // Goes through the release method so that open locks are ended and the statistics are reduced as
  // well.
  for (size_t i = 0; i < m_vertexBuffers.size(); ++i)
    if (m_vertexBuffers[i].used) ReleaseVertexBuffer(int(i));
  for (size_t i = 0; i < m_indexBuffers.size(); ++i)
    if (m_indexBuffers[i].used) ReleaseIndexBuffer(int(i));
}

// Handles from callers are checked: a released or foreign handle does nothing instead of reaching a
// freed buffer.
CDspBufferDX9::VertexRecord* CDspBufferDX9::Vertex(int handle) {
  // The sign is tested before the cast, which would turn a negative handle into a huge index.
  if (handle < 0 || size_t(handle) >= m_vertexBuffers.size() || !m_vertexBuffers[size_t(handle)].used)
    return nullptr;
  return &m_vertexBuffers[size_t(handle)];
}

CDspBufferDX9::IndexRecord* CDspBufferDX9::Index(int handle) {
  if (handle < 0 || size_t(handle) >= m_indexBuffers.size() || !m_indexBuffers[size_t(handle)].used)
    return nullptr;
  return &m_indexBuffers[size_t(handle)];
}

const CDspBufferDX9::VertexRecord* CDspBufferDX9::GetVertexRecord(int handle) const {
  return const_cast<CDspBufferDX9*>(this)->Vertex(handle);
}
const CDspBufferDX9::IndexRecord* CDspBufferDX9::GetIndexRecord(int handle) const {
  return const_cast<CDspBufferDX9*>(this)->Index(handle);
}

bool CDspBufferDX9::CreateVertexBuffer(uint32_t byteSize, uint32_t flags, uint32_t stride, int* handle) {
  if (!m_device || !handle) return false;
  flags = CompleteFlags(flags);
  IDirect3DVertexBuffer9* buffer = nullptr;
  const HRESULT hr = m_device->CreateVertexBuffer(byteSize, DspUsageFromFlags(flags), 0,
                                                  DspPoolFromFlags(flags), &buffer, nullptr);
  if (FAILED(hr)) {
    ReportFatalDX9Error(hr, CDspMain::Get(), "Failed to create vertex buffer");
    return false;
  }
  // The slot is taken only after the device call has succeeded, so a failed create leaves the
  // table and *handle unchanged.
  const size_t index = LowestUnused(m_vertexBuffers);
  VertexRecord& record = m_vertexBuffers[index];
  record = VertexRecord();
  record.buffer = buffer;
  record.stride = stride;
  record.vertexCount = stride ? byteSize / stride : 0;
  record.lockFlags = LockFlagsOf(flags);
  record.flags = flags;
  record.used = true;
  if (CDspStatistics* stats = CDspStatistics::Get()) {
    ++stats->vertexBuffers;
    // Must be the same product that ReleaseVertexBuffer subtracts, or the total drifts.
    stats->vertexBufferBytes += record.vertexCount * record.stride;
  }
  *handle = int(index);
  return true;
}

bool CDspBufferDX9::LockVertexBufferAll(int handle, void** data) {
  if (data) *data = nullptr;
  VertexRecord* record = Vertex(handle);
  // A second lock is refused until the first is ended, and *data is then null.
  if (!record || !record->buffer || !data || record->locked) return false;
  // Offset and size 0 cover the whole buffer. Unlike LockIndexBufferAll, this ignores the record's
  // lock flags and asks for reading only, so nothing may be written through the pointer.
  record->locked = SUCCEEDED(record->buffer->Lock(0, 0, data, D3DLOCK_READONLY));
  if (!record->locked) *data = nullptr;
  return record->locked;
}

bool CDspBufferDX9::LockVertexBuffer(int handle, void** data, uint32_t offset, uint32_t size, bool discard) {
  if (data) *data = nullptr;
  VertexRecord* record = Vertex(handle);
  if (!record || !record->buffer || !data || record->locked) return false;
  // A discard request replaces the record's flags, so even an append buffer loses its earlier
  // contents.
  const DWORD flags = discard ? D3DLOCK_DISCARD : record->lockFlags;
  record->locked = SUCCEEDED(record->buffer->Lock(offset, size, data, flags));
  if (!record->locked) *data = nullptr;
  return record->locked;
}

// A stride of 0 means the one given at creation. Fails while the buffer is dropped for a reset.
bool CDspBufferDX9::SetStreamSource(int handle, uint32_t stream, uint32_t offset, uint32_t stride) {
  VertexRecord* record = Vertex(handle);
  if (!record || !record->buffer || !m_device) return false;
  return SUCCEEDED(
      m_device->SetStreamSource(stream, record->buffer, offset, stride ? stride : record->stride));
}

void CDspBufferDX9::ClearStreamSource(uint32_t stream) {
  if (m_device) m_device->SetStreamSource(stream, nullptr, 0, 0);
}

void CDspBufferDX9::UnlockVertexBuffer(int handle) {
  VertexRecord* record = Vertex(handle);
  // An unlock without a successful lock does nothing, so the device sees matched pairs.
  if (!record || !record->locked) return;
  if (record->buffer) record->buffer->Unlock();
  record->locked = false;
}

// Ends an open lock before giving up the reference. Clearing the record frees its slot, so the
// next create may hand out the same handle for a different buffer; callers must forget theirs.
void CDspBufferDX9::ReleaseVertexBuffer(int handle) {
  VertexRecord* record = Vertex(handle);
  if (!record) return;
  if (record->buffer) {
    if (record->locked) record->buffer->Unlock();
    record->buffer->Release();
  }
  if (CDspStatistics* stats = CDspStatistics::Get()) {
    --stats->vertexBuffers;
    stats->vertexBufferBytes -= record->vertexCount * record->stride;
  }
  *record = VertexRecord();
}

bool CDspBufferDX9::CreateIndexBuffer(uint32_t indexCount, uint32_t indexSize, uint32_t flags, int* handle) {
  if (!m_device || !handle) return false;
  flags = CompleteFlags(flags);
  // indexSize is a switch, not a byte count: 0 selects 16-bit indices and any other value 32-bit.
  const uint32_t bytesPerIndex = indexSize ? 4 : 2;
  // Computed in 64 bits because 0x40000000 indices of 4 bytes would wrap to 0 in 32.
  const uint64_t byteSize = uint64_t(indexCount) * bytesPerIndex;
  const D3DFORMAT format = indexSize ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
  IDirect3DIndexBuffer9* buffer = nullptr;
  // An oversized request skips the device and takes the same failure path as a refused one.
  HRESULT hr = byteSize > 0xFFFFFFFFu
                   ? D3DERR_OUTOFVIDEOMEMORY
                   : m_device->CreateIndexBuffer(UINT(byteSize), DspUsageFromFlags(flags), format,
                                                 DspPoolFromFlags(flags), &buffer, nullptr);
  if (FAILED(hr)) {
    ReportFatalDX9Error(hr, CDspMain::Get(), "Failed to create index buffer");
    return false;
  }
  const size_t index = LowestUnused(m_indexBuffers);
  IndexRecord& record = m_indexBuffers[index];
  record = IndexRecord();
  record.buffer = buffer;
  record.triangleCount = indexCount / 3;
  record.lockFlags = LockFlagsOf(flags);
  record.format = format;
  record.flags = flags;
  // Kept because both the statistics and the recreation after a reset need the exact size.
  record.byteSize = uint32_t(byteSize);
  record.used = true;
  if (CDspStatistics* stats = CDspStatistics::Get()) {
    ++stats->indexBuffers;
    stats->indexBufferBytes += record.byteSize;
  }
  *handle = int(index);
  return true;
}

bool CDspBufferDX9::LockIndexBufferAll(int handle, void** data) {
  if (data) *data = nullptr;
  IndexRecord* record = Index(handle);
  if (!record || !record->buffer || !data || record->locked) return false;
  record->locked = SUCCEEDED(record->buffer->Lock(0, 0, data, record->lockFlags));
  if (!record->locked) *data = nullptr;
  return record->locked;
}

bool CDspBufferDX9::LockIndexBuffer(int handle, void** data, uint32_t offset, uint32_t size, bool discard) {
  if (data) *data = nullptr;
  IndexRecord* record = Index(handle);
  if (!record || !record->buffer || !data || record->locked) return false;
  // As with vertices, a discard request overrides the record's flags.
  const DWORD flags = discard ? D3DLOCK_DISCARD : record->lockFlags;
  record->locked = SUCCEEDED(record->buffer->Lock(offset, size, data, flags));
  if (!record->locked) *data = nullptr;
  return record->locked;
}

bool CDspBufferDX9::SetIndices(int handle) {
  IndexRecord* record = Index(handle);
  if (!record || !record->buffer || !m_device) return false;
  return SUCCEEDED(m_device->SetIndices(record->buffer));
}

void CDspBufferDX9::ClearIndices() {
  if (m_device) m_device->SetIndices(nullptr);
}

void CDspBufferDX9::UnlockIndexBuffer(int handle) {
  IndexRecord* record = Index(handle);
  if (!record || !record->locked) return;
  if (record->buffer) record->buffer->Unlock();
  record->locked = false;
}

void CDspBufferDX9::ReleaseIndexBuffer(int handle) {
  IndexRecord* record = Index(handle);
  if (!record) return;
  if (record->buffer) {
    if (record->locked) record->buffer->Unlock();
    record->buffer->Release();
  }
  if (CDspStatistics* stats = CDspStatistics::Get()) {
    --stats->indexBuffers;
    // Subtracts the size stored at creation, so the total balances even if the buffer was dropped
    // for a reset.
    stats->indexBufferBytes -= record->byteSize;
  }
  *record = IndexRecord();
}

// Direct3D 9 refuses a reset while default-pool resources exist. The records stay in use with
// their sizes and flags, so handles survive and RestoreDeviceBuffers can rebuild from them; until
// then locks and binds return false. The statistics are left alone, since the buffers still count
// as existing.
void CDspBufferDX9::ReleaseDeviceBuffers() {
  for (VertexRecord& record : m_vertexBuffers) {
    if (!record.used) continue;
    // Locks are ended on managed buffers too, so pointers from earlier locks are invalid
    // afterwards.
    if (record.locked && record.buffer) record.buffer->Unlock();
    record.locked = false;
    if (IsUnmanaged(record.flags) && record.buffer) {
      record.buffer->Release();
      record.buffer = nullptr;
    }
  }
  for (IndexRecord& record : m_indexBuffers) {
    if (!record.used) continue;
    if (record.locked && record.buffer) record.buffer->Unlock();
    record.locked = false;
    if (IsUnmanaged(record.flags) && record.buffer) {
      record.buffer->Release();
      record.buffer = nullptr;
    }
  }
}

void CDspBufferDX9::RestoreDeviceBuffers(IDirect3DDevice9* device) {
  // Stored even when null, which makes later creates and binds fail until a device is supplied.
  m_device = device;
  if (!m_device) return;
  for (VertexRecord& record : m_vertexBuffers) {
    // Skipping records that still have a buffer keeps a repeated call from overwriting, and so
    // leaking, a live pointer.
    if (!record.used || !IsUnmanaged(record.flags) || record.buffer) continue;
    m_device->CreateVertexBuffer(record.vertexCount * record.stride, DspUsageFromFlags(record.flags), 0,
                                 DspPoolFromFlags(record.flags), &record.buffer, nullptr);
  }
  for (IndexRecord& record : m_indexBuffers) {
    if (!record.used || !IsUnmanaged(record.flags) || record.buffer) continue;
    // Uses the stored format and size, so 16-bit and 32-bit buffers come back as they were
    // created, but without their indices.
    m_device->CreateIndexBuffer(record.byteSize, DspUsageFromFlags(record.flags), record.format,
                                DspPoolFromFlags(record.flags), &record.buffer, nullptr);
  }
}
