// Meshes in memory and their simplification through meshoptimizer.
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/d3d9/D3DX9.h"

namespace {

// Keeps an indexed triangle mesh in two byte vectors and lowers its face count with meshoptimizer.
// D3DXCreateMesh checks the vertex declaration, derives stride and position offset from it and
// builds a CMesh. D3DXSimplifyMesh reads a source CMesh, simplifies a 32-bit copy of its indices,
// then makes the result through D3DXCreateMesh and fills its bytes directly. The D3DXMESH_32BIT
// option decides the index width wherever indices are sized, read or written.
class CMesh : public ID3DXMesh {
 public:
  // Both byte vectors start zeroed, so the indices read 0 until a caller fills them. Ten faces
  // with 16-bit indices take 10 * 3 * 2 = 60 bytes.
  CMesh(DWORD faces, DWORD vertices, DWORD options, DWORD stride, DWORD positionOffset,
        std::vector<D3DVERTEXELEMENT9> declaration)
      : m_faces(faces),
        m_vertices(vertices),
        m_options(options),
        m_stride(stride),
        m_position(positionOffset),
        m_declaration(std::move(declaration)),
        m_vertexBytes(size_t(vertices) * stride),
        m_indexBytes(size_t(faces) * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2)) {}
  uint32_t AddRef() override { return ++m_refs; }
  // The count is copied to a local first because the members are gone after delete.
  uint32_t Release() override {
    const uint32_t left = --m_refs;
    if (!left) delete this;
    return left;
  }
  DWORD GetNumFaces() override { return m_faces; }
  DWORD GetNumVertices() override { return m_vertices; }
  DWORD GetNumBytesPerVertex() override { return m_stride; }
  DWORD GetOptions() override { return m_options; }
  HRESULT LockVertexBuffer(DWORD, void** data) override { return Lock(m_vertexLocked, m_vertexBytes, data); }
  HRESULT UnlockVertexBuffer() override { return Unlock(m_vertexLocked); }
  HRESULT LockIndexBuffer(DWORD, void** data) override { return Lock(m_indexLocked, m_indexBytes, data); }
  HRESULT UnlockIndexBuffer() override { return Unlock(m_indexLocked); }
  HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override;

  // Reads index i at the mesh's own width and widens it. There is no bounds check: i must stay
  // below faces * 3.
  uint32_t Index(size_t i) const {
    if (m_options & D3DXMESH_32BIT) {
      uint32_t v;
      std::memcpy(&v, m_indexBytes.data() + i * 4, 4);
      return v;
    }
    uint16_t v;
    std::memcpy(&v, m_indexBytes.data() + i * 2, 2);
    return v;
  }
  // The pointer is also the base of a strided array: the next position lies Stride() bytes further
  // on. With stride 32 and offset 0, vertex 3 is at byte 96.
  const float* Position(uint32_t vertex) const {
    return reinterpret_cast<const float*>(m_vertexBytes.data() + size_t(vertex) * m_stride + m_position);
  }
  std::vector<uint8_t>& VertexBytes() { return m_vertexBytes; }
  std::vector<uint8_t>& IndexBytes() { return m_indexBytes; }
  DWORD Stride() const { return m_stride; }
  DWORD PositionOffset() const { return m_position; }
  const std::vector<D3DVERTEXELEMENT9>& Declaration() const { return m_declaration; }

 private:
  // Private, so that a mesh can end only through Release.
  ~CMesh() override = default;
  // Both buffers share this, each with its own flag. The out pointer is cleared before the flag is
  // tested, so a refused second lock leaves it null.
  static HRESULT Lock(bool& locked, std::vector<uint8_t>& bytes, void** data) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (locked) return D3DERR_INVALIDCALL;
    locked = true;
    *data = bytes.data();
    return D3D_OK;
  }
  static HRESULT Unlock(bool& locked) {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
  }

  DWORD m_faces, m_vertices, m_options, m_stride, m_position;
  std::vector<D3DVERTEXELEMENT9> m_declaration;
  std::vector<uint8_t> m_vertexBytes;
  std::vector<uint8_t> m_indexBytes;
  bool m_vertexLocked = false, m_indexLocked = false;
  // The creator holds the first reference.
  uint32_t m_refs = 1;
};

// Writes one entry per face edge, so adjacency must have room for faces * 3 values.
HRESULT CMesh::GenerateAdjacency(float epsilon, DWORD* adjacency) {
  if (!adjacency) return D3DERR_INVALIDCALL;
  // Vertices whose positions lie within epsilon share one welded id.
  std::vector<uint32_t> weld(m_vertices);
  for (uint32_t v = 0; v < m_vertices; ++v) {
    weld[v] = v;
    // The first match wins and passes on its own welded id, so chains collapse. With epsilon 1 and
    // x at 0, 1 and 2, the third vertex misses the first, matches the second and still gets id 0.
    for (uint32_t w = 0; w < v; ++w) {
      const float* a = Position(v);
      const float* b = Position(w);
      if (std::fabs(a[0] - b[0]) <= epsilon && std::fabs(a[1] - b[1]) <= epsilon &&
          std::fabs(a[2] - b[2]) <= epsilon) {
        weld[v] = weld[w];
        break;
      }
    }
  }
  std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> edges;
  for (uint32_t f = 0; f < m_faces; ++f)
    for (int e = 0; e < 3; ++e) {
      // The modulo keeps the lookup inside weld: with 100 vertices, index 103 counts as vertex 3.
      const uint32_t a = weld[Index(f * 3 + e) % std::max<DWORD>(m_vertices, 1)];
      const uint32_t b = weld[Index(f * 3 + (e + 1) % 3) % std::max<DWORD>(m_vertices, 1)];
      // Sorting the pair makes the key independent of winding: edges 5 to 2 and 2 to 5 both land
      // on (2, 5).
      edges[{std::min(a, b), std::max(a, b)}].push_back(f);
    }
  for (uint32_t f = 0; f < m_faces; ++f)
    for (int e = 0; e < 3; ++e) {
      const uint32_t a = weld[Index(f * 3 + e) % std::max<DWORD>(m_vertices, 1)];
      const uint32_t b = weld[Index(f * 3 + (e + 1) % 3) % std::max<DWORD>(m_vertices, 1)];
      // This value marks an edge without another face.
      DWORD neighbour = 0xFFFFFFFFu;
      // Faces were added in rising order, so the lowest other face wins. If faces 0, 1 and 2 share
      // an edge, face 0 gets 1 and the others get 0.
      for (uint32_t other : edges[{std::min(a, b), std::max(a, b)}])
        if (other != f) {
          neighbour = other;
          break;
        }
      adjacency[f * 3 + e] = neighbour;
    }
  return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9*, ID3DXMesh** mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  // The caps keep the index arithmetic within 32 bits: 2^24 faces have 50,331,648 indices.
  if (!declaration || faces == 0 || vertices == 0 || faces > (1u << 24) || vertices > (1u << 24))
    return D3DERR_INVALIDCALL;
  // At most 65,535 vertices means the highest 16-bit index is 65,534.
  if (!(options & D3DXMESH_32BIT) && vertices > 0xFFFF) return D3DXERR_INVALIDMESH;
  std::vector<D3DVERTEXELEMENT9> list;
  DWORD stride = 0, position = 0xFFFFFFFFu;
  // The copy includes the end marker, which D3DXSimplifyMesh needs when it passes the list back in
  // here.
  for (size_t i = 0; i < 64; ++i) {
    list.push_back(declaration[i]);
    const D3DVERTEXELEMENT9& e = declaration[i];
    if (e.Stream == 0xFF || e.Type == D3DDECLTYPE_UNUSED) break;
    if (e.Stream != 0) return D3DERR_INVALIDCALL;
    // Only float positions qualify, because CMesh::Position reads them as floats.
    if (e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0 &&
        (e.Type == D3DDECLTYPE_FLOAT3 || e.Type == D3DDECLTYPE_FLOAT4))
      position = e.Offset;
    // The stride is the furthest end of an element, whatever their order: 12 bytes at offset 0 and
    // 8 bytes at offset 12 give 20.
    stride = std::max<DWORD>(stride, e.Offset + D3DDeclTypeSize(e.Type));
  }
  if (position == 0xFFFFFFFFu || list.back().Stream != 0xFF) return D3DERR_INVALIDCALL;
  *mesh = new CMesh(faces, vertices, options, stride, position, std::move(list));
  return D3D_OK;
}

// The source is left unchanged, and the caller receives the new mesh with one reference. Adjacency
// and weights are not used.
HRESULT D3DXSimplifyMesh(ID3DXMesh* mesh, const DWORD*, const void*, const float*, DWORD minValue,
                         DWORD options, ID3DXMesh** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The cast yields null both for a null mesh and for another implementation of the interface.
  auto* source = dynamic_cast<CMesh*>(mesh);
  if (!source) return D3DERR_INVALIDCALL;
  const size_t indexCount = size_t(source->GetNumFaces()) * 3;
  std::vector<uint32_t> indices(indexCount);
  for (size_t i = 0; i < indexCount; ++i) {
    indices[i] = source->Index(i);
    // The used and remap tables below are indexed by these values, so a bad one must stop here.
    if (indices[i] >= source->GetNumVertices()) return D3DXERR_INVALIDMESH;
  }
  // A vertex target becomes the face target that keeps about that many vertices (two faces a vertex).
  size_t targetFaces = (options & D3DXMESHSIMP_FACE) ? minValue : size_t(minValue) * 2;
  targetFaces = std::clamp<size_t>(targetFaces, 1, source->GetNumFaces());
  std::vector<uint32_t> simplified(indexCount);
  const float* positions = source->Position(0);
  size_t kept = 0;
  // Borders keep more vertices than two faces each: a vertex target lowers the face target until the
  // vertices left reach it (or the faces cannot go lower).
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Each attempt starts again from the source indices, so errors do not build up. The target is
    // given in indices, hence the factor 3. After eight attempts the last result stands, even
    // above the vertex target.
    kept = meshopt_simplify(simplified.data(), indices.data(), indexCount, positions,
                            source->GetNumVertices(), source->Stride(), targetFaces * 3, 1.0f, 0, nullptr);
    if (kept == 0 || (options & D3DXMESHSIMP_FACE) || targetFaces <= 1) break;
    std::vector<bool> used(source->GetNumVertices(), false);
    size_t vertices = 0;
    for (size_t i = 0; i < kept; ++i)
      if (!used[simplified[i]]) {
        used[simplified[i]] = true;
        ++vertices;
      }
    if (vertices <= minValue) break;
    // Scales the target by the overshoot: 200 faces that leave 125 vertices where 100 are wanted
    // become 200 * 100 / 125 = 160.
    const size_t lower = targetFaces * minValue / vertices;
    targetFaces = lower < targetFaces ? std::max<size_t>(lower, 1) : targetFaces - 1;
  }
  if (kept == 0) return D3DXERR_INVALIDMESH;
  simplified.resize(kept);
  // Only the vertices still used move to the new mesh, in first-use order.
  std::vector<uint32_t> remap(source->GetNumVertices(), 0xFFFFFFFFu);
  std::vector<uint32_t> order;
  // Indices 7, 2, 7 become 0, 1, 0, and order holds 7, 2.
  for (uint32_t& index : simplified) {
    if (remap[index] == 0xFFFFFFFFu) {
      remap[index] = uint32_t(order.size());
      order.push_back(index);
    }
    index = remap[index];
  }
  ID3DXMesh* result = nullptr;
  // Passing the source's declaration gives the same stride, so whole vertices can be copied below.
  HRESULT hr = D3DXCreateMesh(DWORD(kept / 3), DWORD(order.size()), source->GetOptions(),
                              source->Declaration().data(), nullptr, &result);
  if (FAILED(hr)) return hr;
  auto* target = static_cast<CMesh*>(result);
  const DWORD stride = source->Stride();
  for (size_t v = 0; v < order.size(); ++v)
    std::memcpy(target->VertexBytes().data() + v * stride,
                source->VertexBytes().data() + size_t(order[v]) * stride, stride);
  const bool wide = (source->GetOptions() & D3DXMESH_32BIT) != 0;
  for (size_t i = 0; i < simplified.size(); ++i) {
    if (wide) {
      std::memcpy(target->IndexBytes().data() + i * 4, &simplified[i], 4);
    } else {
      // Nothing is lost, since a mesh without the 32-bit option has at most 0xFFFF vertices.
      const uint16_t narrow = uint16_t(simplified[i]);
      std::memcpy(target->IndexBytes().data() + i * 2, &narrow, 2);
    }
  }
  *out = result;
  return D3D_OK;
}
