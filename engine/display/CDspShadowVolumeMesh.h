// The closed shadow volume of one triangle mesh under one point light, built on the processor: a side
// quad for every silhouette edge, the triangles facing the light pushed back by a small bias as the near
// cap and the others pushed out by the extrusion length as the far cap. The geometry stays in processor
// memory and is copied into vertex and index buffers on the first draw after a build.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspShadowEdgeList.h"

class CDspSimpleVertices;
class CDspStdIndices;

// One Newton step after the 0x5f3759df guess: close to, not exactly, 1 / sqrt(x).
float FastInverseSqrt(float x);
// -epsilon <= a - b <= epsilon.
bool NearlyEqual(float a, float b, float epsilon);
// Normals (b - a) x (c - a) and centres of the index list's triangles into the blocks of four. A triangle
// naming a vertex at or beyond the vertex count gets a zero normal and centre.
void ComputeShadowTriangles(const uint16_t* indices, CDspShadowTriangles& triangles,
                            const CMatVector4* positions, uint32_t indexCount, uint32_t vertexCount);

class CDspShadowVolumeMesh : public CDspMesh {
 public:
  // 16-bit indices: a volume with more vertices would wrap them, so it is built empty.
  static constexpr uint32_t kMaxVertices = 0xFFFF;

  explicit CDspShadowVolumeMesh(bool dynamic);
  ~CDspShadowVolumeMesh() override;
  CDspShadowVolumeMesh(const CDspShadowVolumeMesh&) = delete;
  CDspShadowVolumeMesh& operator=(const CDspShadowVolumeMesh&) = delete;

  // Both upload the last build first when it was not uploaded yet.
  CDspVertices* GetVertices(uint32_t index) const override;
  CDspIndices* GetIndices() const override;

  // The light's position must be in the space of the positions (4 floats each). Nothing is built when an
  // index, an edge's vertex or an edge's triangle lies outside the mesh, or when the triangle data does
  // not cover the index list.
  void Build(const CDspSpotLight& light, const CMatMatrix43& transform, const CMatVector4* positions,
             uint16_t vertexCount, const uint16_t* indices, uint32_t indexCount,
             const CDspShadowEdgeList& edges, const CDspShadowTriangles& triangles, float length, float bias,
             bool toWorld, bool withBox);
  // One byte per triangle (and three spare): 0xFF when it faces the light.
  void ComputeFacing(const CMatVector3& light, const CDspShadowTriangles& triangles);

  const CBaseAlignedArray<CMatVector3, 16>& GetPositions() const { return m_positions; }
  const CBaseAlignedArray<uint16_t, 16>& GetIndexArray() const { return m_indices; }
  const CBaseAlignedArray<uint8_t, 16>& GetFacing() const { return m_facing; }
  const CMatMatrix43& GetTransform() const { return m_transform; }
  bool IsUploaded() const { return m_uploaded; }

 private:
  void Upload();
  void ComputeFacing(const CMatVector3& light, const CDspShadowTriangles& triangles, uint32_t count);
  void ReleaseBuffers();
  // The vertex's first copy in the current phase: appended (near and far for sides) when not yet visited.
  uint32_t EmitSide(uint16_t v, const CMatVector4* positions, const CMatVector3& light, float length,
                    float bias);
  uint32_t EmitCap(uint16_t v, const CMatVector4* positions, const CMatVector3& light, float push);
  void ClearBuild();

  CDspSimpleVertices* m_vertexBuffer = nullptr;
  CDspStdIndices* m_indexBuffer = nullptr;
  bool m_uploaded = false;
  bool m_dynamic;
  CBaseAlignedArray<uint16_t, 16> m_indices;
  CBaseAlignedArray<CMatVector3, 16> m_positions;
  CBaseAlignedArray<uint8_t, 16> m_facing;
  CBaseAlignedArray<uint8_t, 16> m_visited;
  CBaseAlignedArray<uint32_t, 16> m_remap;  // 32 bits so that a build past the limit cannot wrap
  CMatMatrix43 m_transform;
};
