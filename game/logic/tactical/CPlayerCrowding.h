// A soldier's crowding state: its walk history, the soldiers blocking it and the make-way requests of
// other soldiers. This holds the records and the saved requests; the per-step crowding test and the side
// step come with the movement rules.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CCombat;

struct CCrowdingHistoryRecord {
  CMatVector3 position;
  float stepTime = 0.0f;
  float expectedStep = 0.0f;
};

struct CBlockingRecord {
  int32_t playerId = -1;
  float blockedTime = 0.0f;
  int32_t age = 0;
};

struct CMakeWayRequest {
  int32_t requesterId = -1;
  CMatVector3 direction;
  uint8_t handled = 0;
};

class CPlayerCrowding {
 public:
  bool IsBlockedLongerThan(float limit) const {
    for (const CBlockingRecord& r : m_blocking)
      if (r.blockedTime > limit) return true;
    return false;
  }
  // A second request of one requester replaces the direction of its first.
  void AddMakeWayRequest(int32_t requesterId, const CMatVector3& direction) {
    for (CMakeWayRequest& r : m_requests) {
      if (r.requesterId == requesterId) {
        r.direction = direction;
        return;
      }
    }
    m_requests.push_back({requesterId, direction, 0});
  }
  bool HasMakeWayRequestFrom(int32_t id) const {
    for (const CMakeWayRequest& r : m_requests)
      if (r.requesterId == id) return true;
    return false;
  }
  void ClearMakeWayRequests() { m_requests.clear(); }
  // A free point to step aside to; the search along the mesh comes with the movement rules, until then
  // there is none.
  bool FindSideStep(CCombat&, const CMakeWayRequest&, const CMatVector3&, CMatVector3&) const { return false; }
  const std::vector<CMakeWayRequest>& GetMakeWayRequests() const { return m_requests; }

 private:
  float m_historyTime = 0.0f;
  float m_expectedDistance = 0.0f;
  std::deque<CCrowdingHistoryRecord> m_history;
  std::vector<CBlockingRecord> m_blocking;
  std::vector<CMakeWayRequest> m_requests;
};

}  // namespace Logic::BK
