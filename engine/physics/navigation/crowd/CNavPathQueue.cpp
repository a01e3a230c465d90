/*
 * Path requests wait in eight fixed slots and are worked off by a single query object, which can
 * hold only one sliced search at a time. request() fills a free slot, update() spends an iteration
 * budget on the slots from m_queueHead onwards, and the owner polls getRequestStatus() with its
 * handle until getPathResult() hands over the polygons and frees the slot. A slot is free exactly
 * when its ref is DT_PATHQ_INVALID, and a status of 0 marks a search not yet begun. update() does
 * nothing until init() has created the query object.
 */
#include "engine/physics/navigation/crowd/CNavPathQueue.h"

#include <algorithm>
#include <cstring>

#include "DetourCommon.h"

namespace Navigation::Crowd {

namespace {
// Finished searches wait this many updates for their owner before the slot is taken back.
constexpr int kMaxKeepAlive = 2;
}  // namespace

dtPathQueue::~dtPathQueue() { purge(); }

void dtPathQueue::purge() {
  // Detour's free function accepts null, so this also works before the first init().
  dtFreeNavMeshQuery(m_navquery);
  m_navquery = nullptr;
  for (PathQuery& q : m_queue) {
    q = PathQuery();
  }
}

bool dtPathQueue::init(int maxPathSize, int maxSearchNodeCount, dtNavMesh* nav) {
  purge();
  m_navquery = dtAllocNavMeshQuery();
  if (!m_navquery || dtStatusFailed(m_navquery->init(nav, maxSearchNodeCount))) return false;
  m_maxPathSize = maxPathSize;
  for (PathQuery& q : m_queue) {
    q.ref = DT_PATHQ_INVALID;
    // Sized once here, so that finalizeSlicedFindPath() can write up to m_maxPathSize polygons
    // without allocating.
    q.path.assign(maxPathSize, 0);
  }
  m_queueHead = 0;
  return true;
}

void dtPathQueue::update(int maxIters) {
  if (!m_navquery) return;
  // Round robin over the slots; only one search is ever left half done, and it resumes next time.
  int iterCount = maxIters;
  for (int i = 0; i < kMaxQueue; ++i) {
    PathQuery& q = m_queue[m_queueHead % kMaxQueue];
    if (q.ref == DT_PATHQ_INVALID) {
      ++m_queueHead;
      continue;
    }
    // A result stays for two updates after the one that finished it; on the third the count
    // reaches 3 and the handle goes stale.
    if (dtStatusFailed(q.status) || dtStatusSucceed(q.status)) {
      if (++q.keepAlive > kMaxKeepAlive) {
        q.ref = DT_PATHQ_INVALID;
        q.status = 0;
      }
      ++m_queueHead;
      continue;
    }
    if (q.status == 0)
      q.status = m_navquery->initSlicedFindPath(q.startRef, q.endRef, q.startPos, q.endPos, q.filter);
    if (dtStatusInProgress(q.status)) {
      int iters = 0;
      q.status = m_navquery->updateSlicedFindPath(iterCount, &iters);
      iterCount -= iters;
    }
    if (dtStatusSucceed(q.status))
      q.status = m_navquery->finalizeSlicedFindPath(q.path.data(), &q.npath, m_maxPathSize);
    // With the budget spent the head stays here, so a half-done search resumes first. Moving on
    // would let another initSlicedFindPath() overwrite its state in the shared query.
    if (iterCount <= 0) break;
    ++m_queueHead;
  }
  m_queueHead %= kMaxQueue;
}

dtPathQueueRef dtPathQueue::request(dtPolyRef startRef, dtPolyRef endRef, const float* startPos,
                                    const float* endPos, const dtQueryFilter* filter) {
  for (PathQuery& q : m_queue) {
    if (q.ref != DT_PATHQ_INVALID) continue;
    q.ref = m_nextHandle++;
    // Skips 0 when the counter wraps, as a slot with that handle would look free.
    if (m_nextHandle == DT_PATHQ_INVALID) ++m_nextHandle;
    q.startRef = startRef;
    q.endRef = endRef;
    dtVcopy(q.startPos, startPos);
    dtVcopy(q.endPos, endPos);
    q.status = 0;
    q.npath = 0;
    q.filter = filter;
    q.keepAlive = 0;
    return q.ref;
  }
  return DT_PATHQ_INVALID;
}

dtStatus dtPathQueue::getRequestStatus(dtPathQueueRef ref) const {
  for (const PathQuery& q : m_queue)
    if (q.ref == ref && ref != DT_PATHQ_INVALID) return q.status;
  return DT_FAILURE;
}

dtStatus dtPathQueue::getPathResult(dtPathQueueRef ref, dtPolyRef* path, int* pathSize, int maxPath) {
  for (PathQuery& q : m_queue) {
    if (q.ref != ref || ref == DT_PATHQ_INVALID) continue;
    const dtStatus details = q.status & DT_STATUS_DETAIL_MASK;
    q.ref = DT_PATHQ_INVALID;
    q.status = 0;
    const int n = std::min(q.npath, maxPath);
    if (n > 0) std::memcpy(path, q.path.data(), sizeof(dtPolyRef) * n);
    *pathSize = n;
    return details | DT_SUCCESS;
  }
  return DT_FAILURE;
}

}  // namespace Navigation::Crowd
