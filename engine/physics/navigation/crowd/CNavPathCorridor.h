// The polygon corridor an agent walks along: its position, its target and the polygons between them,
// kept short by merging what the agent has walked and by shortcuts found with rays and small searches.
#pragma once

#include <vector>

#include "DetourNavMeshQuery.h"

namespace Navigation::Crowd {

class dtPathCorridor {
 public:
  bool init(int maxPath);
  void reset(dtPolyRef ref, const float* pos);
  // Up to maxCorners straight-path corners from the position; stops at the first off-mesh corner.
  int findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys, int maxCorners,
                  dtNavMeshQuery* navquery, const dtQueryFilter* filter) const;
  void optimizePathVisibility(const float* next, float pathOptimizationRange, dtNavMeshQuery* navquery,
                              const dtQueryFilter* filter);
  bool optimizePathTopology(dtNavMeshQuery* navquery, const dtQueryFilter* filter);
  void movePosition(const float* npos, dtNavMeshQuery* navquery, const dtQueryFilter* filter);
  void moveTargetPosition(const float* npos, dtNavMeshQuery* navquery, const dtQueryFilter* filter);
  void setCorridor(const float* target, const dtPolyRef* path, int npath);
  bool isValid(int maxLookAhead, dtNavMeshQuery* navquery, const dtQueryFilter* filter) const;
  // Cuts the corridor at its first polygon that fails the filter; with none left, restarts at safeRef.
  void trimInvalidPath(dtPolyRef safeRef, const float* safePos, dtNavMeshQuery* navquery,
                       const dtQueryFilter* filter);
  bool containsPolygon(dtPolyRef ref) const;

  const float* getPos() const { return m_pos; }
  const float* getTarget() const { return m_target; }
  dtPolyRef getFirstPoly() const { return m_npath ? m_path[0] : 0; }
  dtPolyRef getLastPoly() const { return m_npath ? m_path[m_npath - 1] : 0; }
  const dtPolyRef* getPath() const { return m_path.data(); }
  int getPathCount() const { return m_npath; }
  int getMaxPath() const { return m_maxPath; }

 private:
  float m_pos[3] = {0, 0, 0};
  float m_target[3] = {0, 0, 0};
  std::vector<dtPolyRef> m_path;
  int m_npath = 0;
  int m_maxPath = 0;
};

// Corridor merges. Each returns the new length of path (capacity maxPath).
// The start moved through visited (first entry where it began, last where it is now).
int dtMergeCorridorStartMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited,
                              int nvisited);
// The end moved through visited.
int dtMergeCorridorEndMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);
// visited is a shorter way from the start to a polygon further along the path.
int dtMergeCorridorStartShortcut(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited,
                                 int nvisited);

}  // namespace Navigation::Crowd
