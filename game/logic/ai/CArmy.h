// The army block of the rules root: the local controls of the player's soldiers, the links between their
// queued commands, their squads, and the controller of the AI soldiers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/tactical/CCommandLinks.h"
#include "game/logic/tactical/CPlayerSquadManager.h"

namespace Logic::BK {

class CCombat;
class CLevelWorldSync;
class CPlayer;
class CPlayerControlLocal;

class CArmy {
 public:
  CArmy(CBaseRandom& random, const std::string& basePath) : m_controller(random, basePath) {}
  ~CArmy();
  CArmy(const CArmy&) = delete;
  CArmy& operator=(const CArmy&) = delete;

  // Empties the squads and deletes every local control.
  void ClearLocalControls();
  // Runs also while paused: removes the soldiers that left, steps the controls, then (running only) the AI.
  void Update(bool paused, float dt, CCombat* level);
  void UpdateControls(bool paused, float dt, CCombat* level);
  // Puts the controls into squads and makes the links know every control, none in a line.
  void RebuildIndex();
  CPlayerControlLocal* AddLocalControl(CPlayer& player, CCombat& level, int32_t squadIndex);
  // Takes the control out of the list without deleting it.
  CPlayerControlLocal* RemoveLocalControl(int32_t characterId);
  // A spawned soldier's control: a local one for side 0 (the order's first target names its squad), an AI
  // one with its brain set up from the order and target for every other side.
  void AssignControl(CPlayer& player, CCombat& level, const CAIOrder& order,
                     const CAIOrderTarget& target = CAIOrderTarget());
  // The soldier comes under the player's command: its action is cancelled, its old control deleted, and a
  // new local control joins the squad of that index (a full squad leaves it outside), or a new squad.
  CPlayerControlLocal* GiveLocalControl(CPlayer& player, CCombat& level, int32_t squadIndex);
  // Deletes the soldier's control, local or AI.
  void RemoveControl(int32_t characterId);
  CPlayerControl* FindControl(int32_t characterId);
  CPlayerControlLocal* FindLocalControl(int32_t characterId);
  const CPlayerControlLocal* FindLocalControlConst(int32_t characterId) const;

  CAIArmyController& GetController() { return m_controller; }
  const CAIArmyController& GetController() const { return m_controller; }
  void SetWorldSync(CLevelWorldSync* sync) {
    m_worldSync = sync;
    m_controller.SetWorldSync(sync);
  }
  CLevelWorldSync* GetWorldSync() const { return m_worldSync; }
  const std::vector<CPlayerControlLocal*>& GetLocalControls() const { return m_controls; }
  bool IsPaused() const { return m_paused != 0; }
  CCommandLinks& GetLinks() { return m_links; }
  CPlayerSquadManager& GetSquads() { return m_squads; }

 private:
  std::vector<CPlayerControlLocal*> m_controls;
  CCommandLinks m_links;
  CPlayerSquadManager m_squads;
  uint8_t m_paused = 0;
  CAIArmyController m_controller;
  CLevelWorldSync* m_worldSync = nullptr;
};

}  // namespace Logic::BK
