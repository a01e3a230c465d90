// Silhouette sides and the two caps of a shadow volume, and the upload of the result.
#include "engine/display/CDspShadowVolumeMesh.h"

#include <algorithm>
#include <cstring>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspVertices.h"

namespace {

// Builds the extruded shadow geometry in processor memory and copies it into graphics buffers on
// demand. ComputeShadowTriangles prepares normals and centres, Build turns them into facing bytes,
// emits the sides and then the two caps, and marks the result as not uploaded. The first
// GetVertices or GetIndices after that runs Upload, which replaces the old buffers. The facing
// bytes steer both the silhouette test and the choice of cap, and the visited and remap arrays
// keep each phase from emitting a vertex twice.
constexpr uint8_t kShadowMeshFacing = 0xFF;
constexpr uint32_t kShadowMeshDynamicUsage = 11;
constexpr uint32_t kShadowMeshStaticUsage = 2;

CMatVector3 ShadowMeshPoint(const CMatVector4& p) { return {p.x, p.y, p.z}; }

// The unit direction from the light through the point, by the fast inverse square root.
CMatVector3 ShadowMeshAway(const CMatVector3& point, const CMatVector3& light) {
  // A point exactly at the light gives a zero difference. FastInverseSqrt(0) is large but finite,
  // so the direction comes out as zero and the point is not moved at all.
  const CMatVector3 d = point - light;
  return d * FastInverseSqrt(d.LengthSquared());
}

}  // namespace

// Subtracting half the bit pattern from the constant halves and negates the exponent, which gives
// the first guess. For x = 4 the guess is about 0.4831 and the Newton step brings it to about
// 0.4992, against the exact 0.5. Negative input has no meaningful result.
float FastInverseSqrt(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  bits = 0x5f3759dfu - (bits >> 1);
  float y;
  std::memcpy(&y, &bits, 4);
  return y * (1.5f - 0.5f * x * y * y);
}

// Both ends are inclusive. A NaN on either side, or two equal infinities, makes the difference NaN
// and the result false.
bool NearlyEqual(float a, float b, float epsilon) {
  const float d = a - b;
  return -epsilon <= d && d <= epsilon;
}

void ComputeShadowTriangles(const uint16_t* indices, CDspShadowTriangles& triangles,
                            const CMatVector4* positions, uint32_t indexCount, uint32_t vertexCount) {
  const uint32_t count = indexCount / 3;
  // Triangles are stored in blocks of four, each block being three vectors that hold four x, four
  // y and four z values. Five triangles need two blocks, so six vectors.
  const size_t entries = size_t((count + 3) / 4) * 3;
  triangles.triangleCount = count;
  // The arrays only grow, so after a smaller mesh they can still hold older blocks at the end.
  // triangleCount, not the array size, says how many triangles are valid.
  if (triangles.normals.GetCount() < entries) triangles.normals.SetCount(entries);
  if (triangles.centres.GetCount() < entries) triangles.centres.SetCount(entries);
  for (uint32_t t = 0; t < count; ++t) {
    CMatVector3 n, c;
    const uint16_t ia = indices[3 * t], ib = indices[3 * t + 1], ic = indices[3 * t + 2];
    // A rejected triangle still fills its slot, which keeps triangle numbers in step with the
    // index list and the edge list. Its zero normal later makes the facing test yield 0, which
    // counts as facing the light.
    if (ia < vertexCount && ib < vertexCount && ic < vertexCount) {
      const CMatVector3 a = ShadowMeshPoint(positions[ia]);
      const CMatVector3 b = ShadowMeshPoint(positions[ib]);
      const CMatVector3 cc = ShadowMeshPoint(positions[ic]);
      n = CMatVector3::Cross(b - a, cc - a);
      c = (a + b + cc) * 0.33333334f;
    }
    // Triangle 6 goes to block 1, lane 2: its normal's x is in normals[3], y in normals[4] and z
    // in normals[5], each at float 2. Indexing from x relies on the vector being four consecutive
    // floats.
    const size_t block = size_t(t / 4) * 3;
    const int lane = int(t % 4);
    float* nx = &triangles.normals[block].x;
    float* ny = &triangles.normals[block + 1].x;
    float* nz = &triangles.normals[block + 2].x;
    float* cx = &triangles.centres[block].x;
    float* cy = &triangles.centres[block + 1].x;
    float* cz = &triangles.centres[block + 2].x;
    nx[lane] = n.x;
    ny[lane] = n.y;
    nz[lane] = n.z;
    cx[lane] = c.x;
    cy[lane] = c.y;
    cz[lane] = c.z;
  }
}

CDspShadowVolumeMesh::CDspShadowVolumeMesh(bool dynamic) : m_dynamic(dynamic) {
  // This unit box stays in force until a Build with withBox succeeds; builds without it leave the
  // bounds alone.
  m_bounds = CMatBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
}

CDspShadowVolumeMesh::~CDspShadowVolumeMesh() { ReleaseBuffers(); }

// Clearing the pointers lets Upload and the destructor both call this in any order without a
// double delete. Pointers handed out earlier by the getters dangle afterwards.
void CDspShadowVolumeMesh::ReleaseBuffers() {
  delete m_vertexBuffer;
  delete m_indexBuffer;
  m_vertexBuffer = nullptr;
  m_indexBuffer = nullptr;
}

CDspVertices* CDspShadowVolumeMesh::GetVertices(uint32_t index) const {
  if (!m_uploaded) const_cast<CDspShadowVolumeMesh*>(this)->Upload();
  // There is a single vertex stream, so any index but 0 gives null. Stream 0 is null too when the
  // last build was empty.
  return index == 0 ? m_vertexBuffer : nullptr;
}

CDspIndices* CDspShadowVolumeMesh::GetIndices() const {
  if (!m_uploaded) const_cast<CDspShadowVolumeMesh*>(this)->Upload();
  return m_indexBuffer;
}

void CDspShadowVolumeMesh::ComputeFacing(const CMatVector3& light, const CDspShadowTriangles& triangles) {
  // Never beyond the blocks the arrays hold.
  const size_t blocks = std::min(triangles.normals.GetCount(), triangles.centres.GetCount()) / 3;
  // Seven triangles claimed over arrays that hold one block are cut to four.
  ComputeFacing(light, triangles, uint32_t(std::min<size_t>(triangles.triangleCount, blocks * 4)));
}

void CDspShadowVolumeMesh::ComputeFacing(const CMatVector3& light, const CDspShadowTriangles& triangles,
                                         uint32_t count) {
  // The loop below writes whole blocks, so up to three bytes past the count are touched: five
  // triangles write eight bytes, exactly 5 + 3.
  m_facing.SetCount(size_t(count) + 3);
  for (uint32_t block = 0; block * 4 < count; ++block) {
    const float* nx = &triangles.normals[block * 3].x;
    const float* ny = &triangles.normals[block * 3 + 1].x;
    const float* nz = &triangles.normals[block * 3 + 2].x;
    const float* cx = &triangles.centres[block * 3].x;
    const float* cy = &triangles.centres[block * 3 + 1].x;
    const float* cz = &triangles.centres[block * 3 + 2].x;
    for (int lane = 0; lane < 4; ++lane) {
      // This is the dot product of the light-to-centre vector with the normal. With the light at
      // (0, 0, 5), the centre at the origin and the normal (0, 0, 1) it is -5, so the triangle
      // faces the light. Only the sign matters, so the normals need no unit length.
      const float d =
          (cx[lane] - light.x) * nx[lane] + (cy[lane] - light.y) * ny[lane] + (cz[lane] - light.z) * nz[lane];
      m_facing[block * 4 + lane] = d <= 0.0f ? kShadowMeshFacing : 0;
    }
  }
}

void CDspShadowVolumeMesh::ClearBuild() {
  m_positions.SetCount(0);
  m_indices.SetCount(0);
  m_vertexCount = 0;
  m_primitiveCount = 0;
}

// Returns the index of the near copy; the far copy is always the next one. The far copy lies bias
// + length from the source vertex, the same distance the far cap uses.
uint32_t CDspShadowVolumeMesh::EmitSide(uint16_t v, const CMatVector4* positions, const CMatVector3& light,
                                        float length, float bias) {
  if (!m_visited[v]) {
    m_visited[v] = 1;
    m_remap[v] = uint32_t(m_positions.GetCount());
    const CMatVector3 p = ShadowMeshPoint(positions[v]);
    const CMatVector3 d = ShadowMeshAway(p, light);
    const CMatVector3 nearPoint = p + d * bias;
    m_positions.Add(nearPoint);
    m_positions.Add(nearPoint + d * length);
  }
  return m_remap[v];
}

uint32_t CDspShadowVolumeMesh::EmitCap(uint16_t v, const CMatVector4* positions, const CMatVector3& light,
                                       float push) {
  if (!m_visited[v]) {
    m_visited[v] = 1;
    m_remap[v] = uint32_t(m_positions.GetCount());
    const CMatVector3 p = ShadowMeshPoint(positions[v]);
    m_positions.Add(p + ShadowMeshAway(p, light) * push);
  }
  return m_remap[v];
}

void CDspShadowVolumeMesh::Build(const CDspSpotLight& light, const CMatMatrix43& transform,
                                 const CMatVector4* positions, uint16_t vertexCount, const uint16_t* indices,
                                 uint32_t indexCount, const CDspShadowEdgeList& edges,
                                 const CDspShadowTriangles& triangles, float length, float bias, bool toWorld,
                                 bool withBox) {
  m_transform = transform;
  // The flag drops and the arrays empty before any check, so a rejected build also replaces the
  // previous volume: the next getter call then releases the old buffers.
  m_uploaded = false;
  ClearBuild();

  // Data that names vertices or triangles the mesh does not have builds nothing.
  const uint32_t triangleCount = indexCount / 3;
  const size_t entries = size_t((triangleCount + 3) / 4) * 3;
  if (triangles.triangleCount < triangleCount || triangles.normals.GetCount() < entries ||
      triangles.centres.GetCount() < entries || (indexCount > 0 && (!indices || !positions)))
    return;
  // All indices are checked up front because the emit methods use them unchecked on the positions,
  // m_visited and m_remap. Leftover indices that do not fill a triangle are ignored.
  for (uint32_t i = 0; i < triangleCount * 3; ++i)
    if (indices[i] >= vertexCount) return;
  for (const CDspShadowEdge& e : edges.edges)
    if (e.vertices[0] >= vertexCount || e.vertices[1] >= vertexCount) return;

  m_positions.Reserve(size_t(vertexCount) * 2);
  m_indices.Reserve(size_t(indexCount) * 4);
  ComputeFacing(light.position, triangles, triangleCount);
  m_remap.SetCount(vertexCount);
  m_visited.SetCount(vertexCount);
  // m_remap needs no clearing, since an entry is read only once its visited byte has been set in
  // the same phase.
  std::memset(m_visited.GetData(), 0, vertexCount);
  const CMatVector3& l = light.position;

  for (const CDspShadowEdge& e : edges.edges) {
    // An open edge (a triangle index past the mesh's, as a sentinel marks it) never forms a side; the rest of
    // the volume stands.
    if (e.triangles[0] >= triangleCount || e.triangles[1] >= triangleCount) continue;
    const uint8_t f0 = m_facing[e.triangles[0]];
    // Two triangles with equal facing have no silhouette between them.
    if (f0 == m_facing[e.triangles[1]]) continue;
    // Swapping the ends reverses the winding of the quad, so the side's orientation follows which
    // of the two triangles is lit.
    const uint16_t p = f0 == kShadowMeshFacing ? e.vertices[1] : e.vertices[0];
    const uint16_t q = f0 == kShadowMeshFacing ? e.vertices[0] : e.vertices[1];
    const uint32_t np = EmitSide(p, positions, l, length, bias);
    const uint32_t nq = EmitSide(q, positions, l, length, bias);
    // With np = 0 and nq = 2 the triangles are 0, 1, 2 and 2, 1, 3, sharing the diagonal from the
    // far copy of p to the near copy of q.
    const uint32_t quad[6] = {np, np + 1, nq, nq, np + 1, nq + 1};
    // The narrowing may wrap in an oversized build, but the vertex limit check below then discards
    // everything.
    for (uint32_t i : quad) m_indices.Add(uint16_t(i));
  }
  for (int phase = 0; phase < 2; ++phase) {
    // Far cap from the triangles turned away, then the near cap from those facing the light.
    const uint8_t wanted = phase == 0 ? 0 : kShadowMeshFacing;
    const float push = phase == 0 ? length + bias : bias;
    // Each phase needs its own copies. Without this reset a cap would pick up vertices placed by
    // the sides or by the other cap, at the wrong distance.
    std::memset(m_visited.GetData(), 0, vertexCount);
    for (uint32_t i = 0; i < triangleCount * 3; ++i) {
      if (m_facing[i / 3] != wanted) continue;
      m_indices.Add(uint16_t(EmitCap(indices[i], positions, l, push)));
    }
  }
  // A source vertex yields at most four copies, two for the sides and one per cap, so meshes of up
  // to 16383 vertices cannot reach this limit.
  if (m_positions.GetCount() > kMaxVertices) {
    ClearBuild();
    return;
  }

  m_vertexCount = uint32_t(m_positions.GetCount());
  m_primitiveCount = uint32_t(m_indices.GetCount() / 3);
  if (m_vertexCount == 0) return;
  // Moving the points only after extrusion keeps light, length and bias in mesh space; any scale
  // in the transform therefore stretches the extrusion as well.
  if (toWorld)
    for (CMatVector3& p : m_positions) p = transform.TransformPoint(p);
  if (withBox) {
    // Starting from a real vertex keeps the origin out of the box. The bounds are in world space
    // when toWorld was set, otherwise in mesh space.
    m_bounds = CMatBox(m_positions[0], m_positions[0]);
    for (const CMatVector3& p : m_positions) m_bounds.Extend(p);
  }
}

void CDspShadowVolumeMesh::Upload() {
  const size_t vertexCount = m_positions.GetCount();
  const size_t indexCount = m_indices.GetCount();
  if (vertexCount > 0 && indexCount > 0) {
    ReleaseBuffers();
    const uint32_t usage = m_dynamic ? kShadowMeshDynamicUsage : kShadowMeshStaticUsage;
    m_vertexBuffer = new CDspSimpleVertices(uint32_t(vertexCount), usage);
    m_indexBuffer = new CDspStdIndices(uint32_t(indexCount), usage);
    void* data = nullptr;
    if (m_vertexBuffer->LockWithDiscard(m_dynamic, &data)) {
      std::memcpy(data, m_positions.GetData(), vertexCount * sizeof(CMatVector3));
      m_vertexBuffer->Unlock();
    }
    if (m_indexBuffer->Lock(&data)) {
      std::memcpy(data, m_indices.GetData(), indexCount * sizeof(uint16_t));
      m_indexBuffer->Unlock();
    }
  } else {
    // An empty build has to drop the old buffers, or the previous volume would still be drawn.
    ReleaseBuffers();
  }
  m_uploaded = true;
}
