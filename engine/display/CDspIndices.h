// Index sets: 16-bit (CDspStdIndices) or 32-bit (CDspBigIndices) triangle indices in one index buffer,
// with the stream form mesh files use.
#pragma once

#include <cstdint>

class CBaseStreamIn;

class CDspIndices {
 public:
  virtual ~CDspIndices();
  bool Lock(void** data);
  void Unlock();
  void Resize(uint32_t newCount);
  uint32_t GetCount() const { return m_count; }
  int GetHandle() const { return m_handle; }
  uint32_t GetUsage() const { return m_usage; }
  uint32_t GetIndexSize() const { return m_indexSizeFlag; }  // 0 16-bit, 1 32-bit
  uint32_t GetBytesPerIndex() const { return m_indexSizeFlag ? 4 : 2; }
  bool IsLocked() const { return (m_lockFlags & 1) != 0; }

 protected:
  CDspIndices(uint32_t count, uint32_t indexSizeFlag, uint32_t usage);
  // The stream form: count indices of the given size, usage 0.
  CDspIndices(CBaseStreamIn& in, uint32_t indexSizeFlag, uint32_t count);
  // A copy gets a buffer of its own with the same indices; assignment would share the handle, which both
  // would release.
  CDspIndices(const CDspIndices& other);
  CDspIndices& operator=(const CDspIndices&) = delete;
  void CreateBuffer();

  uint32_t m_count = 0;
  int m_handle = -1;
  uint32_t m_usage = 0;
  uint32_t m_indexSizeFlag = 0;
  uint32_t m_lockFlags = 0;
};

class CDspStdIndices : public CDspIndices {
 public:
  CDspStdIndices(uint32_t count, uint32_t usage) : CDspIndices(count, 0, usage) {}
  CDspStdIndices(CBaseStreamIn& in, uint32_t count) : CDspIndices(in, 0, count) {}
  CDspStdIndices(const CDspStdIndices& other) : CDspIndices(other) {}
};

class CDspBigIndices : public CDspIndices {
 public:
  CDspBigIndices(uint32_t count, uint32_t usage) : CDspIndices(count, 1, usage) {}
  CDspBigIndices(CBaseStreamIn& in, uint32_t count) : CDspIndices(in, 1, count) {}
  CDspBigIndices(const CDspBigIndices& other) : CDspIndices(other) {}
};

// The stream form of an index set of either size (a 32-bit flag picks the kind).
CDspIndices* DspReadIndices(CBaseStreamIn& in, bool bigIndices, uint32_t count);
