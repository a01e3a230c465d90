// Soldiers a group move sent off together, with one destination each. The first update gives every
// member a short random wait and then its walk; the formation ends when nobody walks or waits any more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CPlayerControl;

class CSquadFormation {
 public:
  CSquadFormation(int32_t id, const std::vector<CPlayerControl*>& members,
                  const std::vector<CMatVector3>& destinations);
  // Members forget this formation.
  ~CSquadFormation();
  CSquadFormation(const CSquadFormation&) = delete;
  CSquadFormation& operator=(const CSquadFormation&) = delete;

  // False when the formation is over and may be deleted.
  bool Update();
  // Takes the control out; its destination (its current command's point) goes with it.
  void RemoveMember(CPlayerControl* control);
  // Which member walks to which destination; true when that changed. A member's cost to a destination is
  // the distance when it is below 50 and the mesh's straight ray from the member's agent is clear, else
  // 100000; the free AssignSlots below decides from that table.
  bool AssignSlots();

  int32_t GetId() const { return m_id; }
  bool IsNew() const { return m_new != 0; }
  const std::vector<CPlayerControl*>& GetMembers() const { return m_members; }
  const std::vector<CMatVector3>& GetDestinations() const { return m_destinations; }

 private:
  uint8_t m_new = 1;
  int32_t m_id;
  std::vector<CPlayerControl*> m_members;
  std::vector<CMatVector3> m_destinations;
};

// costs[i * destinations.size() + j] is member i's cost to destination j. Reorders the first members
// destinations so that member i goes to the i-th; true when the order changed. Groups of more than six
// members, or with fewer destinations than members, keep the order.
bool AssignSlots(const std::vector<float>& costs, size_t members, std::vector<CMatVector3>& destinations);

}  // namespace Logic::BK
