/*
 * Loads a triangle mesh from a stream and refuses it unless each index names an existing vertex.
 * Read empties both arrays, then takes the fields in stream order, and the first failure stops the
 * chain. CheckIndices runs last because it needs the final vertex count.
 */
#include "engine/display/CDspGeometryMesh.h"

namespace {

bool GeometryMeshReadU32(CBaseStreamIn& in, uint32_t& v) {
  if (!in.Read(&v, 4)) return false;
  if (in.GetSwap()) ByteSwap(&v, 4);
  return true;
}

// Counts are checked against what the stream still holds before anything is allocated.
template <typename T>
bool GeometryMeshReadArray(CBaseStreamIn& in, CBaseAlignedArray<T>& out, uint32_t count, uint32_t valueSize) {
  // The product is taken in 64 bits: 0x10000000 elements of 16 bytes make 2^32, which would wrap
  // to 0 in 32 bits and pass.
  if (uint64_t(count) * sizeof(T) > in.Remaining()) {
    in.MarkFailed();
    return false;
  }
  out.SetCount(count);
  if (count && !in.Read(out.GetData(), uint32_t(count * sizeof(T)))) return false;
  if (in.GetSwap()) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out.GetData());
    // Swaps each component, not each element: a position of four floats takes four 4-byte swaps.
    for (size_t i = 0; i < count * sizeof(T) / valueSize; ++i) ByteSwap(bytes + i * valueSize, valueSize);
  }
  return true;
}

}  // namespace

bool CDspGeometryMesh::Read(CBaseStreamIn& in) {
  m_indices.Free();
  m_positions.Free();
  uint32_t version = 0, indexCount = 0, vertexCount = 0;
  if (!GeometryMeshReadU32(in, version) || version != 1) return false;
  const bool ok =
      GeometryMeshReadU32(in, indexCount) && GeometryMeshReadArray(in, m_indices, indexCount, 2) &&
      GeometryMeshReadU32(in, vertexCount) && GeometryMeshReadArray(in, m_positions, vertexCount, 4);
  if (!ok) {
    m_indices.Free();
    m_positions.Free();
    return false;
  }
  return CheckIndices();
}

bool CDspGeometryMesh::CheckIndices() {
  const size_t vertices = m_positions.GetCount();
  for (uint16_t i : m_indices)
    if (i >= vertices) {
      m_indices.Free();
      m_positions.Free();
      return false;
    }
  return true;
}
