// A small queue of path searches that share one query object and advance a few iterations per update,
// so that many agents can ask for paths without any one frame paying for all of them.
#pragma once

#include <vector>

#include "DetourNavMeshQuery.h"

namespace Navigation::Crowd {

typedef unsigned int dtPathQueueRef;
constexpr dtPathQueueRef DT_PATHQ_INVALID = 0;

class dtPathQueue {
 public:
  static constexpr int kMaxQueue = 8;

  dtPathQueue() = default;
  ~dtPathQueue();
  dtPathQueue(const dtPathQueue&) = delete;
  dtPathQueue& operator=(const dtPathQueue&) = delete;

  bool init(int maxPathSize, int maxSearchNodeCount, dtNavMesh* nav);
  void update(int maxIters);
  // A handle for the search, or DT_PATHQ_INVALID when every slot is busy. The filter must outlive it.
  dtPathQueueRef request(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                         const dtQueryFilter* filter);
  dtStatus getRequestStatus(dtPathQueueRef ref) const;
  // Copies the finished path out and frees the slot.
  dtStatus getPathResult(dtPathQueueRef ref, dtPolyRef* path, int* pathSize, int maxPath);
  const dtNavMeshQuery* getNavQuery() const { return m_navquery; }
  // Frees the query object and forgets every search.
  void purge();

 private:
  struct PathQuery {
    dtPathQueueRef ref = DT_PATHQ_INVALID;
    float startPos[3], endPos[3];
    dtPolyRef startRef = 0, endRef = 0;
    std::vector<dtPolyRef> path;
    int npath = 0;
    dtStatus status = 0;
    int keepAlive = 0;
    const dtQueryFilter* filter = nullptr;
  };

  PathQuery m_queue[kMaxQueue];
  dtPathQueueRef m_nextHandle = 1;
  int m_maxPathSize = 0;
  int m_queueHead = 0;
  dtNavMeshQuery* m_navquery = nullptr;
};

}  // namespace Navigation::Crowd
