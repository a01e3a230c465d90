// The geometry of what a soldier sees: a record of sight rays from the eye, the closed volume their end
// points bound (a cone of rings around the facing) and the flat fan of rays at eye height. The rays are cast
// into the physics scene, so filling either mesh may run on a worker thread; it only writes into the
// buffers it is given.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseReferenceable.h"
#include "code_shared/base/CMatVector3.h"

namespace Visual {

struct CSightRays {
  static constexpr int kSurfaceKinds = 11;

  CMatVector3 origin;
  CMatVector3 direction;  // unit facing
  CMatVector3 axis;       // unit, perpendicular to the direction in its vertical plane; zero when vertical
  float halfAngle = 0;    // radians
  float range = 0;
  uint32_t rayGroupMask = 0;
  uint32_t surfaceFlagMask = 0;  // surfaces whose flags match the value under the mask are passed through
  uint32_t surfaceFlagValue = 0;
  float squash = 1;                          // factor on every ray's component along the axis
  float surfaceOffsets[kSurfaceKinds] = {};  // end point moved along the hit normal, by surface kind

  // The end point of a ray from the origin: the hit moved along its normal by its surface's offset, or the
  // ray's full range when nothing is hit.
  CMatVector3 CastRay(const CMatVector3& ray) const;
};

struct CSightBox {
  CMatVector3 low;
  CMatVector3 high;
  void Start(const CMatVector3& p) { low = high = p; }
  void Grow(const CMatVector3& p);
};

class CSightCone : public CBaseReferenceable {
 public:
  // count rays around (at least 4) on rings (at least 1); rings are cut so every vertex has a 16-bit index.
  CSightCone(const CSightRays& rays, int count, int rings);

  static uint32_t VertexCountOf(int count, int rings) { return uint32_t(count) * uint32_t(rings + 2) + 2; }
  static uint32_t IndexCountOf(int count, int rings) { return uint32_t(count) * uint32_t(rings + 1) * 6; }
  uint32_t GetVertexCount() const { return VertexCountOf(m_count, m_rings); }
  uint32_t GetIndexCount() const { return IndexCountOf(m_count, m_rings); }
  int GetCount() const { return m_count; }
  int GetRings() const { return m_rings; }
  const CSightRays& GetRays() const { return m_rays; }
  const std::vector<CMatVector3>& GetEndPoints() const { return m_endPoints; }

  // Casts every ray, ring by ring from the outermost, then the central one; after each batch of rays the
  // thread pauses (0: never).
  void SampleRays(uint32_t batchSize, uint32_t pauseMilliseconds);
  // Samples the rays and writes exactly GetVertexCount() positions (3 floats each) and GetIndexCount()
  // indices; box covers every vertex.
  void Fill(float* vertices, uint16_t* indices, CSightBox& box, uint32_t batchSize,
            uint32_t pauseMilliseconds);
  // Whether the point lies inside the sampled volume, with a tolerance.
  bool ContainsPoint(const CMatVector3& point, float tolerance) const;

 private:
  ~CSightCone() override = default;

  CSightRays m_rays;
  int m_count;
  int m_rings;
  float m_inverseSquash;
  std::vector<CMatVector3> m_endPoints;  // rings x count, then the central ray's
};

class CSightFan {
 public:
  // count rays (at least 2) across the full opening angle about the axis.
  CSightFan(const CSightRays& rays, int count);

  uint32_t GetVertexCount() const { return uint32_t(m_count) + 1; }
  uint32_t GetIndexCount() const { return 3u * uint32_t(m_count) - 3u; }
  int GetCount() const { return m_count; }
  // Casts the rays and writes the origin then the end points, and the triangles (0, i + 2, i + 1).
  void Fill(float* vertices, uint16_t* indices);
  const std::vector<CMatVector3>& GetEndPoints() const { return m_endPoints; }

 private:
  CSightRays m_rays;
  int m_count;
  std::vector<CMatVector3> m_endPoints;
};

}  // namespace Visual
