// Vertex sets: one vertex buffer of vertices of one vertex format, with the stream form mesh files use.
// The kinds differ in their fixed format; dynamic sets hold their format, custom sets an element list.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspVertexFormat.h"

class CBaseStreamIn;
class CBaseStreamOut;

class CDspVertices {
 public:
  // A buffer of count x stride bytes; no buffer when count is 0.
  CDspVertices(uint32_t count, uint32_t stride, uint32_t usage);
  // A copy with its own buffer.
  CDspVertices(const CDspVertices& other);
  // The stream form: u32 stride, then count x stride bytes copied into a new buffer (usage 0). A stride
  // or size the stream cannot hold leaves the set without a buffer and the stream marked failed.
  CDspVertices(CBaseStreamIn& in, uint32_t count);
  CDspVertices& operator=(const CDspVertices&) = delete;
  virtual ~CDspVertices();

  virtual uint32_t GetFormat() const = 0;
  // u32 format, u32 stride (in the stream's byte order), then the vertex bytes as they are.
  virtual void Write(CBaseStreamOut& out);
  // The declaration of the given streams (masks requested, formats of each stream's buffer).
  virtual bool GetDeclaration(const uint32_t* masks, const uint32_t* formats, uint32_t streams, int* handle);

  bool Lock(void** data);
  bool LockWithDiscard(bool discard, void** data);
  bool LockRange(void** data, uint32_t offset, uint32_t size, bool discard);
  void Unlock();
  // A new buffer of newCount vertices; the contents are not kept.
  void Resize(uint32_t newCount);

  uint32_t GetCount() const { return m_count; }
  int GetHandle() const { return m_handle; }
  uint32_t GetUsage() const { return m_usage; }
  uint32_t GetStride() const { return m_stride; }
  uint32_t GetStreamOffset() const { return m_streamOffset; }
  void SetStreamOffset(uint32_t offset) { m_streamOffset = offset; }
  bool IsLocked() const { return (m_lockFlags & 1) != 0; }

 protected:
  void CreateBuffer();
  void ReadBytes(CBaseStreamIn& in);

  uint32_t m_count = 0;
  int m_handle = -1;
  uint32_t m_usage = 0;
  uint32_t m_stride = 0;
  uint32_t m_streamOffset = 0;
  uint32_t m_lockFlags = 0;
};

// A vertex kind of one fixed format.
template <uint32_t Format>
class CDspVerticesOf : public CDspVertices {
 public:
  static constexpr uint32_t kFormat = Format;
  CDspVerticesOf(uint32_t count, uint32_t usage) : CDspVertices(count, DspVertexStride(Format), usage) {}
  CDspVerticesOf(CBaseStreamIn& in, uint32_t count) : CDspVertices(in, count) {}
  CDspVerticesOf(const CDspVerticesOf& other) : CDspVertices(other) {}
  uint32_t GetFormat() const override { return Format; }
};

class CDspSimpleVertices : public CDspVerticesOf<DspVertexFormat::kSimple> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspRigidSkinnedVertices : public CDspVerticesOf<DspVertexFormat::kRigidSkinned> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspSkinnedVertices : public CDspVerticesOf<DspVertexFormat::kSkinned> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspTangentVertices : public CDspVerticesOf<DspVertexFormat::kTangentFrame> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspColorVertices : public CDspVerticesOf<DspVertexFormat::kColor> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspScreenVertices : public CDspVerticesOf<DspVertexFormat::kScreen> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspUVVertices : public CDspVerticesOf<DspVertexFormat::kUV> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspStdVertices : public CDspVerticesOf<DspVertexFormat::kStd> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspStdColoredVertices : public CDspVerticesOf<DspVertexFormat::kStdColored> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDsp2ndUVVertices : public CDspVerticesOf<DspVertexFormat::k2ndUV> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDsp3rdUVVertices : public CDspVerticesOf<DspVertexFormat::k3rdUV> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspSingleScalarVertices : public CDspVerticesOf<DspVertexFormat::kSingleScalar> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspCompressed16ByteVertices : public CDspVerticesOf<DspVertexFormat::kCompressed16Byte> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};
class CDspCompressed32ByteVertices : public CDspVerticesOf<DspVertexFormat::kCompressed32Byte> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};

// A byte buffer (stride 1, count in bytes) whose owner stores what format it holds.
class CDspDynamicVertices : public CDspVertices {
 public:
  CDspDynamicVertices(uint32_t byteSize, uint32_t usage = 27) : CDspVertices(byteSize, 1, usage) {}
  uint32_t GetFormat() const override { return m_format; }
  void SetFormat(uint32_t format) { m_format = format; }
  // Locks the first byteSize bytes with discard.
  bool LockBytes(uint32_t byteSize, void** data) { return LockRange(data, 0, byteSize, true); }

 private:
  uint32_t m_format = 0;
};

// Vertices described by their own element list (format 0).
class CDspCustomVertices : public CDspVertices {
 public:
  static constexpr uint32_t kMaxElements = 64;
  CDspCustomVertices(uint32_t usage, uint32_t stride, uint32_t count, uint32_t elementCount,
                     const CDspVertexElement* elements);
  // The stream form, followed by u32 element count and the 24-byte element records.
  CDspCustomVertices(CBaseStreamIn& in, uint32_t count);
  uint32_t GetFormat() const override { return 0; }
  void Write(CBaseStreamOut& out) override;
  bool GetDeclaration(const uint32_t* masks, const uint32_t* formats, uint32_t streams, int* handle) override;
  const std::vector<CDspVertexElement>& GetElements() const { return m_elements; }

 private:
  std::vector<CDspVertexElement> m_elements;
};
