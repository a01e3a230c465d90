#include "engine/physics/navigation/crowd/CNavLocalBoundary.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "DetourCommon.h"

namespace Navigation::Crowd {

void dtLocalBoundary::reset() {
  dtVset(m_center, FLT_MAX, FLT_MAX, FLT_MAX);
  m_npolys = 0;
  m_nsegs = 0;
}

void dtLocalBoundary::addSegment(float distSqr, const float* s) {
  // Kept sorted, nearest first; when full, the farthest falls out.
  int at = m_nsegs;
  while (at > 0 && m_segs[at - 1].d > distSqr) --at;
  if (at >= kMaxSegments) return;
  const int last = m_nsegs < kMaxSegments ? m_nsegs : kMaxSegments - 1;
  for (int i = last; i > at; --i) m_segs[i] = m_segs[i - 1];
  m_segs[at].d = distSqr;
  std::memcpy(m_segs[at].s, s, sizeof(float) * 6);
  if (m_nsegs < kMaxSegments) ++m_nsegs;
}

void dtLocalBoundary::update(dtPolyRef ref, const float* pos, float range, dtNavMeshQuery* navquery,
                             const dtQueryFilter* filter) {
  constexpr int kMaxSegsPerPoly = DT_VERTS_PER_POLYGON * 3;
  if (!ref) {
    reset();
    return;
  }
  dtVcopy(m_center, pos);
  m_npolys = 0;
  m_nsegs = 0;
  navquery->findLocalNeighbourhood(ref, pos, range, filter, m_polys, nullptr, &m_npolys, kMaxPolys);
  float segs[kMaxSegsPerPoly * 6];
  const float rangeSqr = range * range;
  // Most walls of the polygons around lie well outside the range: a segment whose box is farther than
  // the range on one axis is farther in the plane. The margin keeps rounding from ever turning away a
  // segment the exact test would take.
  const float reach = range * 1.01f + 0.001f;
  for (int j = 0; j < m_npolys; ++j) {
    int nsegs = 0;
    navquery->getPolyWallSegments(m_polys[j], filter, segs, nullptr, &nsegs, kMaxSegsPerPoly);
    for (int k = 0; k < nsegs; ++k) {
      const float* s = &segs[k * 6];
      if (pos[0] + reach < std::min(s[0], s[3]) || pos[0] - reach > std::max(s[0], s[3]) ||
          pos[2] + reach < std::min(s[2], s[5]) || pos[2] - reach > std::max(s[2], s[5]))
        continue;
      float t = 0;
      const float distSqr = dtDistancePtSegSqr2D(pos, s, s + 3, t);
      if (distSqr > rangeSqr) continue;
      addSegment(distSqr, s);
    }
  }
}

}  // namespace Navigation::Crowd
