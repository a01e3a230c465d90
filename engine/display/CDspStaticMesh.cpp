/*
 * Fills a mesh with vertex streams and an index set, from a stored record or from buffers the
 * caller already has, and copies positions, indices and skinning back to processor memory. Read
 * empties the mesh, takes counts, indices, streams and bounds in record order, and stores the
 * counts once all of it has arrived. m_owns decides whether Release deletes the buffers or merely
 * drops the pointers. The two read-back methods find a stream by format, check its stride and
 * count, then lock it to copy.
 */
#include "engine/display/CDspStaticMesh.h"

#include <cstring>

#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspVertices.h"

namespace {

// The vertex set of a stored format, reading its block; null for a format the reader does not know.
CDspVertices* StaticMeshReadStream(CBaseStreamIn& in, uint32_t format, uint32_t count) {
  namespace F = DspVertexFormat;
  switch (format) {
    case F::kSimple:
      return new CDspSimpleVertices(in, count);
    case F::kRigidSkinned:
      return new CDspRigidSkinnedVertices(in, count);
    case F::kSkinned:
      return new CDspSkinnedVertices(in, count);
    case F::kTangentFrame:
      return new CDspTangentVertices(in, count);
    case F::kUV:
      return new CDspUVVertices(in, count);
    case F::kStd:
      return new CDspStdVertices(in, count);
    case F::kStdColored:
      return new CDspStdColoredVertices(in, count);
    case F::k2ndUV:
      return new CDsp2ndUVVertices(in, count);
    case F::k3rdUV:
      return new CDsp3rdUVVertices(in, count);
    case F::kCompressed16Byte:
      return new CDspCompressed16ByteVertices(in, count);
    case F::kCompressed32Byte:
      return new CDspCompressed32ByteVertices(in, count);
    // Format 0 is a stored format of its own, not the sign of an absent stream.
    case 0:
      return new CDspCustomVertices(in, count);
    default:
      return nullptr;
  }
}

bool StaticMeshReadU32(CBaseStreamIn& in, uint32_t& v) {
  if (!in.Read(&v, 4)) return false;
  if (in.GetSwap()) ByteSwap(&v, 4);
  return true;
}

}  // namespace

CDspStaticMesh::CDspStaticMesh(int indexCount, const CMatBox& bounds, CDspIndices* indices,
                               CDspVertices* vertices, int vertexCount, bool owns)
    : m_owns(owns ? 1 : 0), m_indices(indices) {
  m_vertices[0] = vertices;
  // A negative count falls back to the set's own, or to 0 without a set; 36 indices give 12
  // triangles.
  const uint32_t count = indexCount >= 0 ? uint32_t(indexCount) : (indices ? indices->GetCount() : 0);
  m_vertexCount = vertexCount >= 0 ? uint32_t(vertexCount) : (vertices ? vertices->GetCount() : 0);
  m_primitiveCount = count / 3;
  m_streamCount = vertices ? 1 : 0;
  m_bounds = bounds;
}

CDspStaticMesh::~CDspStaticMesh() { Release(); }

// Leaves m_owns and m_bounds as they were. The cleared pointers make a second call, such as the
// destructor's, harmless.
void CDspStaticMesh::Release() {
  if (m_owns) {
    for (CDspVertices* v : m_vertices) delete v;
    delete m_indices;
  }
  for (CDspVertices*& v : m_vertices) v = nullptr;
  m_indices = nullptr;
  m_vertexCount = m_streamCount = m_primitiveCount = 0;
  m_declarations.clear();
}

bool CDspStaticMesh::Read(CBaseStreamIn& in) {
  Release();
  // Set only after Release, which still needs the old value to know whether the previous buffers
  // may be deleted.
  m_owns = 1;
  uint32_t vertexCount = 0, triangleCount = 0;
  if (!StaticMeshReadU32(in, vertexCount) || !StaticMeshReadU32(in, triangleCount)) return false;
  const bool big = vertexCount > 0xFFFF;
  // Widened before multiplying: 0x55555556 triangles would wrap to 2 indices in 32 bits and pass
  // the size test below.
  const uint64_t indexCount = uint64_t(triangleCount) * 3;
  if (indexCount * (big ? 4 : 2) > in.Remaining()) {
    in.MarkFailed();
    return false;
  }
  m_indices = DspReadIndices(in, big, uint32_t(indexCount));
  uint8_t streams = 0;
  // The stream count must be checked before the loop, since it indexes the four slots of
  // m_vertices.
  if (in.HasFailed() || !in.Read(&streams, 1) || streams > kMaxStreams) {
    in.MarkFailed();
    Release();
    return false;
  }
  for (uint32_t i = 0; i < streams; ++i) {
    uint32_t format = 0;
    if (!StaticMeshReadU32(in, format)) break;
    m_vertices[i] = StaticMeshReadStream(in, format, vertexCount);
    // Release below also frees the streams read before the failure; the slots not reached are
    // still null.
    if (!m_vertices[i]) in.MarkFailed();
    if (in.HasFailed()) break;
  }
  float box[6];
  for (float& f : box)
    if (!in.HasFailed()) in >> f;
  if (in.HasFailed()) {
    Release();
    return false;
  }
  m_vertexCount = vertexCount;
  m_primitiveCount = triangleCount;
  m_streamCount = streams;
  m_bounds = CMatBox({box[0], box[1], box[2]}, {box[3], box[4], box[5]});
  return true;
}

CDspVertices* CDspStaticMesh::FindStream(uint32_t format) const {
  for (CDspVertices* v : m_vertices)
    if (v && v->GetFormat() == format) return v;
  return nullptr;
}

bool CDspStaticMesh::ReadBackGeometry(CDspGeometryMesh& out) const {
  out.GetIndices().Free();
  out.GetPositions().Free();
  // Index size 0 stands for 16-bit indices, the only width the two-byte copy below can take.
  if (!m_indices || m_indices->GetIndexSize() != 0) return false;
  CDspVertices* positions = FindStream(DspVertexFormat::kSimple);
  if (!positions) positions = FindStream(DspVertexFormat::kStd);
  // Twelve bytes hold the three position floats; with the count test this keeps each copy inside
  // the locked buffer.
  if (!positions || positions->GetStride() < 12 || positions->GetCount() < m_vertexCount) return false;
  const uint32_t indexCount = m_primitiveCount * 3;
  if (indexCount > m_indices->GetCount()) return false;
  void* indexData = nullptr;
  if (!m_indices->Lock(&indexData)) return false;
  out.GetIndices().SetCount(indexCount);
  if (indexCount) std::memcpy(out.GetIndices().GetData(), indexData, indexCount * 2);
  m_indices->Unlock();
  void* vertexData = nullptr;
  if (!positions->Lock(&vertexData)) {
    // The indices are already copied here, so they are dropped again to leave out empty.
    out.GetIndices().Free();
    return false;
  }
  out.GetPositions().SetCount(m_vertexCount);
  const uint8_t* bytes = static_cast<const uint8_t*>(vertexData);
  for (uint32_t i = 0; i < m_vertexCount; ++i) {
    float p[3];
    std::memcpy(p, bytes + size_t(i) * positions->GetStride(), 12);
    out.GetPositions()[i] = CMatVector4{p[0], p[1], p[2], 1.0f};
  }
  positions->Unlock();
  return out.CheckIndices();
}

bool CDspStaticMesh::ReadBackSkinning(CBaseAlignedArray<CScnSkinVertex>& out) const {
  out.Free();
  CDspVertices* skin = FindStream(DspVertexFormat::kSkinned);
  const bool weighted = skin != nullptr;
  if (!skin) skin = FindStream(DspVertexFormat::kRigidSkinned);
  // Weighted vertices need four weight bytes and four index bytes, rigid ones just the four
  // indices.
  if (!skin || skin->GetStride() < (weighted ? 8u : 4u) || skin->GetCount() < m_vertexCount) return false;
  void* data = nullptr;
  if (!skin->Lock(&data)) return false;
  out.SetCount(m_vertexCount);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < m_vertexCount; ++i) {
    const uint8_t* v = bytes + size_t(i) * skin->GetStride();
    CScnSkinVertex& s = out[i];
    // Blend weights come before the blend indices in a vertex.
    const uint8_t* indices = weighted ? v + 4 : v;
    for (int k = 0; k < 4; ++k) {
      // Scales a byte by 1/255: 255 gives about 1.0, 128 about 0.502. Rigid vertices get the
      // weights 1, 0, 0, 0.
      s.weights[k] = weighted ? float(v[k]) * 0.003921569f : (k == 0 ? 1.0f : 0.0f);
      s.bones[k] = indices[k];
    }
  }
  skin->Unlock();
  return true;
}
