/*
 * Keeps an agent's corridor, the ordered polygons from the one under its position to the one under
 * its target, and repairs it locally instead of planning again. A corridor is seeded by reset or
 * filled by setCorridor, after init has sized the buffer. Moving either end walks the mesh surface
 * and splices the visited polygons into that end of the path. The two optimizers splice in a
 * shorter start found by a ray or a small search. findCorners turns the corridor into points to
 * steer for.
 */
#include "engine/physics/navigation/crowd/CNavPathCorridor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "DetourCommon.h"

namespace Navigation::Crowd {

namespace {

// References that are a multiple of 64 apart share a bit, so a set bit means "maybe" and a clear
// bit means "surely not".
inline uint64_t PathCorridorSketchBit(dtPolyRef ref) {
  // Neighbouring polygons of a tile differ in their low bits.
  return uint64_t{1} << (static_cast<uint64_t>(ref) & 63);
}

// Finds the last polygon of path (searching from its end or its start) that also lies in visited, and
// the latest place it has there. False when the two share none.
bool FindFurthestCommon(const dtPolyRef* path, int npath, const dtPolyRef* visited, int nvisited,
                        bool fromEnd, int& inPath, int& inVisited) {
  // The corridor is long and the visited list short: a 64-bit sketch of the visited references lets
  // most corridor polygons be passed over without a look at the list.
  uint64_t sketch = 0;
  for (int j = 0; j < nvisited; ++j) sketch |= PathCorridorSketchBit(visited[j]);
  for (int k = 0; k < npath; ++k) {
    const int i = fromEnd ? npath - 1 - k : k;
    // A shared bit costs just a wasted scan of the list, since the exact comparison below decides.
    if (!(sketch & PathCorridorSketchBit(path[i]))) continue;
    for (int j = nvisited - 1; j >= 0; --j) {
      if (path[i] == visited[j]) {
        inPath = i;
        inVisited = j;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Walking A, B, C along corridor A, B, C, D gives fp = 2 and fv = 2, so one polygon is written and
// C, D remains. Sidestepping from A to X instead gives X, A, B and so on, leading back to the old
// route.
int dtMergeCorridorStartMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited,
                              int nvisited) {
  int fp = -1, fv = -1;
  if (!FindFurthestCommon(path, npath, visited, nvisited, true, fp, fv)) return npath;
  // The walked polygons, newest first, replace the start of the corridor up to the common one.
  const int req = nvisited - fv;
  const int orig = std::min(fp + 1, npath);
  int size = std::max(0, npath - orig);
  // On overflow the far end of the corridor is dropped, never the polygons under the agent. The
  // size goes negative when the walked part alone exceeds maxPath, hence the later clamps.
  if (req + size > maxPath) size = maxPath - req;
  if (size > 0) std::memmove(path + req, path + orig, sizeof(dtPolyRef) * size);
  for (int i = 0; i < req && i < maxPath; ++i) path[i] = visited[(nvisited - 1) - i];
  return std::min(req + std::max(size, 0), maxPath);
}

// Searching from the start cuts the corridor at the earliest polygon the target walked through.
// With A, B, C, a walk C, D appends D, while a walk C, B shortens the corridor to A, B.
int dtMergeCorridorEndMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited) {
  int fp = -1, fv = -1;
  if (!FindFurthestCommon(path, npath, visited, nvisited, false, fp, fv)) return npath;
  const int ppos = fp + 1, vpos = fv + 1;
  const int count = std::max(0, std::min(nvisited - vpos, maxPath - ppos));
  if (count > 0) std::memcpy(path + ppos, visited + vpos, sizeof(dtPolyRef) * count);
  return ppos + count;
}

// Here the agent has not moved, so visited keeps its order and starts at the agent's polygon. With
// A, B, C, D and visited A, X, D, the common polygon is D, two entries are copied, and the result
// is A, X, D.
int dtMergeCorridorStartShortcut(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited,
                                 int nvisited) {
  int fp = -1, fv = -1;
  if (!FindFurthestCommon(path, npath, visited, nvisited, true, fp, fv)) return npath;
  const int req = fv;
  // The common polygon is the first visited one, so there is nothing to put before it.
  if (req <= 0) return npath;
  const int orig = fp;
  int size = std::max(0, npath - orig);
  if (req + size > maxPath) size = maxPath - req;
  if (size > 0) std::memmove(path + req, path + orig, sizeof(dtPolyRef) * size);
  for (int i = 0; i < req && i < maxPath; ++i) path[i] = visited[i];
  return std::min(req + std::max(size, 0), maxPath);
}

bool dtPathCorridor::init(int maxPath) {
  if (maxPath <= 0) return false;
  m_path.assign(maxPath, 0);
  m_maxPath = maxPath;
  m_npath = 0;
  return true;
}

// Position and target coincide, so the corridor is a single polygon with nowhere to go until a
// target is set.
void dtPathCorridor::reset(dtPolyRef ref, const float* pos) {
  dtVcopy(m_pos, pos);
  dtVcopy(m_target, pos);
  if (m_maxPath == 0) return;
  m_path[0] = ref;
  m_npath = 1;
}

int dtPathCorridor::findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys,
                                int maxCorners, dtNavMeshQuery* navquery, const dtQueryFilter*) const {
  constexpr float kMinTargetDist = 0.01f;
  if (m_npath == 0 || maxCorners <= 0) return 0;
  int ncorners = 0;
  navquery->findStraightPath(m_pos, m_target, m_path.data(), m_npath, cornerVerts, cornerFlags, cornerPolys,
                             &ncorners, maxCorners);
  // Corners the agent already stands on are no goal to steer for.
  while (ncorners > 0) {
    // An off-mesh corner stays even when the agent stands on it, because the caller needs it to
    // start the crossing.
    if ((cornerFlags[0] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) ||
        dtVdist2DSqr(&cornerVerts[0], m_pos) > kMinTargetDist * kMinTargetDist)
      break;
    --ncorners;
    if (ncorners > 0) {
      std::memmove(cornerFlags, cornerFlags + 1, ncorners);
      std::memmove(cornerPolys, cornerPolys + 1, sizeof(dtPolyRef) * ncorners);
      std::memmove(cornerVerts, cornerVerts + 3, sizeof(float) * 3 * ncorners);
    }
  }
  // Nothing beyond an off-mesh link is steered for: the caller takes the agent across.
  for (int i = 0; i < ncorners; ++i) {
    if (cornerFlags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) {
      ncorners = i + 1;
      break;
    }
  }
  return ncorners;
}

// Casts a ray towards next and, if it gets through, replaces the start of the corridor with the
// polygons the ray crossed.
void dtPathCorridor::optimizePathVisibility(const float* next, float pathOptimizationRange,
                                            dtNavMeshQuery* navquery, const dtQueryFilter* filter) {
  if (m_npath == 0) return;
  const float len = dtVdist2D(m_pos, next);
  // Also keeps the division by len below away from zero.
  if (len < 0.01f) return;
  // A little beyond the corner so that the ray crosses its edge, but never beyond the range.
  const float dist = std::min(len + 0.01f, pathOptimizationRange);
  float delta[3], goal[3];
  dtVsub(delta, next, m_pos);
  dtVmad(goal, m_pos, delta, dist / len);
  constexpr int kMaxRes = 32;
  dtPolyRef res[kMaxRes];
  float t = 0, norm[3];
  int nres = 0;
  navquery->raycast(m_path[0], m_pos, goal, filter, &t, norm, res, &nres, kMaxRes);
  // A ray stopped by a wall short of the goal proves no shortcut, and one that stays in a single
  // polygon has nothing to splice.
  if (nres > 1 && t > 0.99f)
    m_npath = dtMergeCorridorStartShortcut(m_path.data(), m_npath, m_maxPath, res, nres);
}

// Runs a search capped at 32 iterations, so it may not reach the target. The partial result then
// ends at the furthest corridor polygon reached, which lets the merge join it to the rest. The
// search state lives in navquery, so another sliced search in progress there would be overwritten.
bool dtPathCorridor::optimizePathTopology(dtNavMeshQuery* navquery, const dtQueryFilter* filter) {
  if (m_npath < 3) return false;
  constexpr int kMaxIter = 32, kMaxRes = 32;
  dtPolyRef res[kMaxRes];
  int nres = 0;
  navquery->initSlicedFindPath(m_path[0], m_path[m_npath - 1], m_pos, m_target, filter);
  navquery->updateSlicedFindPath(kMaxIter, nullptr);
  const dtStatus status =
      navquery->finalizeSlicedFindPathPartial(m_path.data(), m_npath, res, &nres, kMaxRes);
  if (dtStatusSucceed(status) && nres > 0) {
    m_npath = dtMergeCorridorStartShortcut(m_path.data(), m_npath, m_maxPath, res, nres);
    return true;
  }
  return false;
}

void dtPathCorridor::movePosition(const float* npos, dtNavMeshQuery* navquery, const dtQueryFilter* filter) {
  if (m_npath == 0) return;
  constexpr int kMaxVisited = 16;
  float result[3];
  dtPolyRef visited[kMaxVisited];
  int nvisited = 0;
  if (!dtStatusSucceed(navquery->moveAlongSurface(m_path[0], m_pos, npos, filter, result, visited, &nvisited,
                                                  kMaxVisited)))
    return;
  // Must come before the height lookup: after the merge m_path[0] is the polygon the agent now
  // stands on.
  m_npath = dtMergeCorridorStartMoved(m_path.data(), m_npath, m_maxPath, visited, nvisited);
  // The surface move is flat; lift the result onto the polygon.
  float h = m_pos[1];
  navquery->getPolyHeight(m_path[0], result, &h);
  result[1] = h;
  dtVcopy(m_pos, result);
}

void dtPathCorridor::moveTargetPosition(const float* npos, dtNavMeshQuery* navquery,
                                        const dtQueryFilter* filter) {
  if (m_npath == 0) return;
  constexpr int kMaxVisited = 16;
  float result[3];
  dtPolyRef visited[kMaxVisited];
  int nvisited = 0;
  if (!dtStatusSucceed(navquery->moveAlongSurface(m_path[m_npath - 1], m_target, npos, filter, result,
                                                  visited, &nvisited, kMaxVisited)))
    return;
  m_npath = dtMergeCorridorEndMoved(m_path.data(), m_npath, m_maxPath, visited, nvisited);
  float h = m_target[1];
  navquery->getPolyHeight(m_path[m_npath - 1], result, &h);
  result[1] = h;
  dtVcopy(m_target, result);
}

// The position is left alone, so path should begin at the polygon under it. A path longer than the
// buffer loses its far end.
void dtPathCorridor::setCorridor(const float* target, const dtPolyRef* path, int npath) {
  npath = std::min(npath, m_maxPath);
  dtVcopy(m_target, target);
  if (npath > 0) std::memcpy(m_path.data(), path, sizeof(dtPolyRef) * npath);
  m_npath = npath;
}

// Checks just the first maxLookAhead polygons; an empty corridor counts as valid.
bool dtPathCorridor::isValid(int maxLookAhead, dtNavMeshQuery* navquery, const dtQueryFilter* filter) const {
  const int n = std::min(m_npath, maxLookAhead);
  for (int i = 0; i < n; ++i)
    if (!navquery->isValidPolyRef(m_path[i], filter)) return false;
  return true;
}

// Keeps the valid run at the start: if the third of four polygons is invalid, two remain. The
// target may be pulled back as a result, so a caller that still wants the old goal has to remember
// it.
void dtPathCorridor::trimInvalidPath(dtPolyRef safeRef, const float* safePos, dtNavMeshQuery* navquery,
                                     const dtQueryFilter* filter) {
  int n = 0;
  while (n < m_npath && navquery->isValidPolyRef(m_path[n], filter)) ++n;
  if (n == m_npath) return;
  // Even the agent's own polygon is gone, so the corridor restarts at the safe place supplied by
  // the caller.
  if (n == 0) {
    dtVcopy(m_pos, safePos);
    m_path[0] = safeRef;
    m_npath = 1;
  } else {
    m_npath = n;
  }
  // The target must stay inside what is left of the corridor.
  float tgt[3];
  if (dtStatusSucceed(navquery->closestPointOnPolyBoundary(m_path[m_npath - 1], m_target, tgt)))
    dtVcopy(m_target, tgt);
}

bool dtPathCorridor::containsPolygon(dtPolyRef ref) const {
  // Entries past m_npath are leftovers of earlier corridors and must not match.
  return std::find(m_path.begin(), m_path.begin() + m_npath, ref) != m_path.begin() + m_npath;
}

}  // namespace Navigation::Crowd
