// Building, simplifying and reading back the D3DX mesh.
#include "engine/display/dx9/CDspMeshToolDX9.h"

#include <cstring>
#include <vector>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/dx9/CDspMainDX9.h"

namespace DspMeshToolDX9Detail {

// The attribute weights of the simplification, in the layout D3DX reads.
struct AttributeWeights {
  // Simplify passes this struct to D3DX by address, so the order and type of its fields must stay
  // as they are. Position, boundary and the first texture set weigh 1; the zeros mean that changes
  // to normals, colours or tangents add nothing to the cost of a collapse.
  float position = 1, boundary = 1, normal = 0, diffuse = 0, specular = 0;
  float texcoord[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  float tangent = 0, binormal = 0;
};

}  // namespace DspMeshToolDX9Detail

// Holds its own device reference until the destructor. A build that fails raises no error: it
// leaves m_mesh null, which shows in GetMesh and makes Simplify return false.
CDspMeshToolDX9::CDspMeshToolDX9(CDspIndices* indices, CDspVertices* vertices, IDirect3DDevice9* device)
    : CDspMeshTool(indices, vertices), m_device(device) {
  if (m_device) m_device->AddRef();
  Build();
}

CDspMeshToolDX9::~CDspMeshToolDX9() {
  if (m_mesh) m_mesh->Release();
  if (m_device) m_device->Release();
}

void CDspMeshToolDX9::Build() {
  if (!m_sourceIndices || !m_sourceVertices || !m_vertices) return;
  const uint32_t format = m_sourceVertices->GetFormat();
  const std::vector<D3DVERTEXELEMENT9> declaration =
      CDspMainDX9::BuildDeclarationForFormats(&format, &format, 1);
  const uint32_t vertexCount = m_sourceVertices->GetCount();
  DWORD options = D3DXMESH_MANAGED;
  // 65535 vertices have 65534 as their highest index and stay with 16 bits; from 65536 on the mesh
  // gets 32-bit indices.
  if (vertexCount > 0xFFFF) options |= D3DXMESH_32BIT;
  ID3DXMesh* mesh = nullptr;
  if (FAILED(D3DXCreateMesh(m_sourceIndices->GetCount() / 3, vertexCount, options, declaration.data(),
                            m_device, &mesh)) ||
      !mesh)
    return;
  void *from = nullptr, *to = nullptr;
  // Whole triangles only: 10 source indices give 3 faces, and the tenth index is not copied.
  const uint32_t faces = m_sourceIndices->GetCount() / 3;
  const bool meshBig = (options & D3DXMESH_32BIT) != 0;
  if (m_sourceIndices->Lock(&from) && from) {
    if (SUCCEEDED(mesh->LockIndexBuffer(0, &to)) && to) {
      // A 16-bit set of a mesh of more vertices is widened; the counts otherwise match.
      const uint32_t count = faces * 3;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = m_sourceIndices->GetIndexSize() ? static_cast<const uint32_t*>(from)[i]
                                                           : static_cast<const uint16_t*>(from)[i];
        // The mesh width follows the vertex count and the source width is its own choice, so the
        // two can differ. Narrowing loses nothing for indices that lie within the vertex count, as
        // a 16-bit mesh has at most 65535 vertices.
        if (meshBig)
          static_cast<uint32_t*>(to)[i] = v;
        else
          static_cast<uint16_t*>(to)[i] = uint16_t(v);
      }
      mesh->UnlockIndexBuffer();
    }
    m_sourceIndices->Unlock();
  }
  if (m_sourceVertices->Lock(&from) && from) {
    if (SUCCEEDED(mesh->LockVertexBuffer(0, &to)) && to) {
      // One block copy needs equal strides on both sides; the mesh declaration is built from the
      // source set's own format for that reason.
      std::memcpy(to, from, size_t(vertexCount) * m_sourceVertices->GetStride());
      mesh->UnlockVertexBuffer();
    }
    m_sourceVertices->Unlock();
  }
  m_mesh = mesh;
}

// The ratio applies to the current mesh, not to the source set, so calls add up: 1000 vertices at
// 0.5 aim for 500, and a second call at 0.5 aims for 250.
bool CDspMeshToolDX9::Simplify(float ratio) {
  if (!m_mesh) return false;
  // D3DX writes three neighbours for each face, one per edge.
  std::vector<DWORD> adjacency(size_t(m_mesh->GetNumFaces()) * 3);
  if (FAILED(m_mesh->GenerateAdjacency(1.1920929e-7f, adjacency.data()))) return false;
  const DspMeshToolDX9Detail::AttributeWeights weights;
  // The product is cut to a whole number, so 10 vertices at 0.25 give a minimum of 2.
  // D3DXMESHSIMP_VERTEX makes D3DX count this minimum in vertices instead of faces.
  const DWORD minimum = DWORD(float(m_mesh->GetNumVertices()) * ratio);
  ID3DXMesh* simplified = nullptr;
  if (FAILED(D3DXSimplifyMesh(m_mesh, adjacency.data(), &weights, nullptr, minimum, D3DXMESHSIMP_VERTEX,
                              &simplified)) ||
      !simplified)
    return false;
  // The old mesh goes only once its replacement exists, so the failures above leave the tool
  // unchanged. The new mesh arrives with its own reference and needs no AddRef.
  m_mesh->Release();
  m_mesh = simplified;

  const uint32_t faces = m_mesh->GetNumFaces();
  // The result keeps the index width of the source set, whatever width the mesh uses.
  const bool big = m_sourceIndices->GetIndexSize() != 0;
  std::unique_ptr<CDspIndices> indices;
  if (big)
    indices = std::make_unique<CDspBigIndices>(faces * 3, m_sourceIndices->GetUsage());
  else
    indices = std::make_unique<CDspStdIndices>(faces * 3, m_sourceIndices->GetUsage());
  void *from = nullptr, *to = nullptr;
  const bool meshBig = (m_mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  if (SUCCEEDED(m_mesh->LockIndexBuffer(D3DLOCK_READONLY, &from)) && from) {
    if (indices->Lock(&to) && to) {
      for (uint32_t i = 0; i < faces * 3; ++i) {
        const uint32_t v =
            meshBig ? static_cast<const uint32_t*>(from)[i] : static_cast<const uint16_t*>(from)[i];
        if (big)
          static_cast<uint32_t*>(to)[i] = v;
        else
          static_cast<uint16_t*>(to)[i] = uint16_t(v);
      }
      indices->Unlock();
    }
    m_mesh->UnlockIndexBuffer();
  }
  m_indices = std::move(indices);
  const uint32_t vertexCount = m_mesh->GetNumVertices();
  CreateVertices(vertexCount);
  if (m_vertices && SUCCEEDED(m_mesh->LockVertexBuffer(D3DLOCK_READONLY, &from)) && from) {
    if (m_vertices->Lock(&to) && to) {
      // The strides may differ here, so each row copies only the bytes both sides have, while each
      // pointer advances by its own stride. With strides of 32 and 36, 32 bytes are copied per
      // vertex.
      const uint32_t stride = m_vertices->GetStride() < m_mesh->GetNumBytesPerVertex()
                                  ? m_vertices->GetStride()
                                  : m_mesh->GetNumBytesPerVertex();
      for (uint32_t i = 0; i < vertexCount; ++i)
        std::memcpy(static_cast<uint8_t*>(to) + size_t(i) * m_vertices->GetStride(),
                    static_cast<const uint8_t*>(from) + size_t(i) * m_mesh->GetNumBytesPerVertex(), stride);
      m_vertices->Unlock();
    }
    m_mesh->UnlockVertexBuffer();
  }
  return true;
}
