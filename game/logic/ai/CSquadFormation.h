// Soldiers a group move sent off together, with one destination each. The first update gives every
// member a short random wait and then its walk; the formation ends when nobody walks or waits any more.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CPlayerControl;

class CSquadFormation {
 public:
  CSquadFormation(int32_t id, const std::vector<CPlayerControl*>& members, const std::vector<CMatVector3>& destinations);
  // Members forget this formation.
  ~CSquadFormation();
  CSquadFormation(const CSquadFormation&) = delete;
  CSquadFormation& operator=(const CSquadFormation&) = delete;

  // False when the formation is over and may be deleted.
  bool Update();
  // Takes the control out; its destination (its current command's point) goes with it.
  void RemoveMember(CPlayerControl* control);
  // Which member walks to which destination; true when that changed. Members keep their order here.
  bool AssignSlots() { return false; }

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

}  // namespace Logic::BK
