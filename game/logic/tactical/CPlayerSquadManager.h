// The user's squads of at most six soldiers, each with its members and its selection, the formations of
// group moves and the level's mesh they are placed on. The army fills it when a level starts, steps it
// each running step and empties it with its controls.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerSelection.h"

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CCombat;
class CPlayerControl;
class CSquadFormation;

struct CPlayerSquad {
  int32_t index = 0;
  CPlayerSelection members;
  CPlayerSelection selection;
};

class CPlayerSquadManager {
 public:
  static constexpr size_t kSquadSize = 6;

  CPlayerSquadManager() = default;
  virtual ~CPlayerSquadManager();
  CPlayerSquadManager(const CPlayerSquadManager&) = delete;
  CPlayerSquadManager& operator=(const CPlayerSquadManager&) = delete;

  void SetNavMesh(Navigation::CNavMesh* mesh) { m_mesh = mesh; }
  Navigation::CNavMesh* GetNavMesh() const { return m_mesh; }

  CPlayerSquad* FindSquadOfPlayer(int32_t characterId) const;
  void AssignToSquads(const std::vector<CPlayerControl*>& controls);
  void CreateSquadsForUnassigned(const std::vector<CPlayerControl*>& controls);
  CPlayerSquad* GetSquad(int32_t index) const;
  CPlayerSquad* GetOrCreateSquad(int32_t index);
  CPlayerSquad* GetSquadAt(size_t n) const;
  int32_t IndexOfSquad(const CPlayerSquad* squad) const;
  size_t GetSquadCount() const { return m_squads.size(); }
  // Takes the control out of its formation; null when it had none registered.
  CPlayerControl* LeaveFormation(CPlayerControl* control);
  void Clear();
  // Sends the selection's able soldiers (at most six) to spread-out points around the target.
  bool OrderGroupMove(const CPlayerSelection& selection, const CMatVector3& target, bool flag);
  // One destination per soldier, in the soldiers' order; false (and nobody ordered) when none fit.
  bool ComputeGroupDestinations(const std::vector<CPlayerControl*>& soldiers, const CMatVector3& target,
                                bool flag, std::vector<CMatVector3>& destinations) const;
  void Update(float dt, CCombat* level);

  // The formation set.
  int32_t CreateFormation(const std::vector<CPlayerControl*>& members,
                          const std::vector<CMatVector3>& destinations);
  // -1 when the control has no formation, else its former formation id.
  int32_t RemovePlayer(CPlayerControl* control);
  void UpdateFormations();
  void DeleteFormations();
  const std::map<int32_t, CSquadFormation*>& GetFormations() const { return m_formations; }

 private:
  Navigation::CNavMesh* m_mesh = nullptr;
  std::map<int32_t, CPlayerSquad*> m_squads;
  int32_t m_nextFormation = 0;
  std::map<int32_t, CSquadFormation*> m_formations;
};

}  // namespace Logic::BK
