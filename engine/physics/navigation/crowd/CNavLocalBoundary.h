// The walls near an agent: the closest wall segments of the polygons around it, nearest first, which
// the obstacle avoidance steers clear of.
#pragma once

#include "DetourNavMeshQuery.h"

namespace Navigation::Crowd {

class dtLocalBoundary {
 public:
  static constexpr int kMaxSegments = 8;
  static constexpr int kMaxPolys = 16;

  dtLocalBoundary() { reset(); }
  void reset();
  // Gathers the wall segments within range of pos (Detour units) from the polygons around ref.
  void update(dtPolyRef ref, const float* pos, float range, dtNavMeshQuery* navquery,
              const dtQueryFilter* filter);

  const float* getCenter() const { return m_center; }
  int getSegmentCount() const { return m_nsegs; }
  const float* getSegment(int i) const { return m_segs[i].s; }  // (p, q)
  float getSegmentDistanceSqr(int i) const { return m_segs[i].d; }

 private:
  struct Segment {
    float s[6];
    float d;  // squared distance from the centre
  };
  void addSegment(float distSqr, const float* s);

  float m_center[3];
  Segment m_segs[kMaxSegments];
  int m_nsegs = 0;
  dtPolyRef m_polys[kMaxPolys];
  int m_npolys = 0;
};

}  // namespace Navigation::Crowd
