// A soldier's crowding state: its walk history, the soldiers blocking it and the make-way requests of
// other soldiers. The crowd steers agents around each other but can leave a walker stuck behind one that
// stands; the per-step test finds the one in the way and asks it to step aside.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CCombat;
class CPlayer;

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
  // One step of the soldier's walk: the one-second history, the stuck test and the blocking records, whose
  // soldiers are asked to make way once they have blocked for more than 0.2 s.
  void UpdateCrowding(float dt, CPlayer& soldier, CCombat& level);
  // Of the neighbours, the one whose direction from the position lies nearest to the walking direction b
  // (horizontal, unit), when that is strictly less than 90 degrees off; else null.
  static CPlayer* ChooseBlocker(const CMatVector3& position, const CMatVector3& b,
                                const std::vector<CPlayer*>& neighbours);
  // The first free point on the mesh beside, ahead of or behind the position, seen from the requester's
  // walk; false when every candidate is walled off (out then holds the last one) or the requester is gone.
  bool FindSideStep(CCombat& level, const CMakeWayRequest& request, const CMatVector3& position,
                    CMatVector3& out) const;
  const std::vector<CMakeWayRequest>& GetMakeWayRequests() const { return m_requests; }
  // Over more than a second of history, less than a fifth of the expected way covered (x and z).
  bool IsStuck() const;
  const std::vector<CBlockingRecord>& GetBlockingRecords() const { return m_blocking; }
  std::vector<CBlockingRecord>& GetBlockingRecords() { return m_blocking; }
  // The soldiers this one is stepping aside for.
  bool IsEvading(int32_t id) const {
    for (int32_t e : m_evasions)
      if (e == id) return true;
    return false;
  }
  void AddEvasion(int32_t id) {
    if (!IsEvading(id)) m_evasions.push_back(id);
  }
  void ClearEvasions() { m_evasions.clear(); }
  // A point to step aside to from the blocking soldier of the record, seen along the way to it; false when
  // the soldier is gone or every candidate is walled off.
  bool FindEvasionPoint(CCombat& level, const CBlockingRecord& entry, const CMatVector3& position,
                        CMatVector3& out) const;
  float GetHistoryTime() const { return m_historyTime; }
  float GetExpectedDistance() const { return m_expectedDistance; }
  const std::deque<CCrowdingHistoryRecord>& GetHistory() const { return m_history; }

 private:
  float m_historyTime = 0.0f;
  float m_expectedDistance = 0.0f;
  std::deque<CCrowdingHistoryRecord> m_history;
  std::vector<int32_t> m_evasions;
  std::vector<CBlockingRecord> m_blocking;
  std::vector<CMakeWayRequest> m_requests;
};

}  // namespace Logic::BK
