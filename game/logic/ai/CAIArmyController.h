// The controller of every AI soldier of a level: one AI control per soldier (by character id, ascending),
// the grid of their positions, whether side 1 is under threat and each side's highest alert level. Each AI
// tick it steps the controls, swaps defender posts now and then, retargets attackers whose target has
// changed hands and hands calls for help to the soldiers best placed to answer. It listens to the level and
// ignores every report.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"

#include "game/logic/ai/CAIOrder.h"
#include "game/logic/ai/CAITemplates.h"
#include "game/logic/ai/CSpatialGrid.h"
#include "game/logic/tactical/CCombatListener.h"

class CBaseRandom;

namespace Logic {
class CLevel;
}

namespace Logic::BK {

class CAIDecisionLog;
class CCombat;
class CGroupPath;
class CLevelWorldSync;
class CPathManager;
class CPlayer;
class CPlayerControlAI;

// The target of a soldier that holds the path: its category, post, group and route.
CAIOrderTarget MakeOrderTarget(const CGroupPath& path);

class CAIArmyController : public CCombatListener {
 public:
  static constexpr float kGridCellSize = 10.0f;
  static constexpr float kHelpTimer = 3.5f;
  // Below these scores a soldier answers a call for help of kind 0, 1, 2.
  static constexpr float kHelpThresholds[3] = {2.0f, 2.0f, 10.0f};

  // Reads the AI templates below the data folder; a controller made without a data folder (an empty base
  // path) has none.
  CAIArmyController(CBaseRandom& random, const std::string& basePath);
  ~CAIArmyController() override;
  CAIArmyController(const CAIArmyController&) = delete;
  CAIArmyController& operator=(const CAIArmyController&) = delete;

  // Deletes the grid and every AI control and forgets the path manager.
  void Clear();
  // A new grid over the level's ground; the map is emptied (the controls were deleted by Clear).
  void RegisterLevel(CCombat* combat, Logic::CLevel* level);
  void Update(float dt, CCombat* level);
  // Creates the soldier's control, sets its brain up and keeps it under the character id (a control kept
  // for the id before is deleted).
  bool AddControl(CPlayer& player, CCombat& level, const CAIOrder& order, const CAIOrderTarget& target);
  // Takes over a control made elsewhere (a test's, a benchmark's) without setting up its brain; a control
  // kept for the id before is deleted.
  void AddControl(int32_t characterId, CPlayerControlAI* control);
  CPlayerControlAI* GetControl(int32_t characterId);
  const CPlayerControlAI* GetControl(int32_t characterId) const;
  // Erases the map entry only: the caller takes the control over.
  CPlayerControlAI* RemoveControl(int32_t characterId);
  void SetupBrain(CPlayerControlAI& control, const CAIOrder& order, const CAIOrderTarget& target);
  void RetargetAttackers(CCombat& level);
  void SwapDefenderPaths();
  CPlayerControlAI* PickRandomControl(int32_t side, int32_t relation, int32_t brainType);
  // Hands a call for help to the listeners that score best (kind 0: 3 to 5 of them; kinds 1, 2: all).
  void DistributeSharedCommand(const CSharedCommand& request);
  // The listed soldiers' brains wait 3.5 s before they call for help themselves.
  void SetHelpTimer(const std::vector<CPlayer*>& players);

  // The position searches of one tick (attack positions, cover) cost milliseconds each, so only a few brains
  // may search per tick: a brain refused waits, and brains that waited go first on later ticks, in the order
  // they were refused. MaySearch answers for the brain of the id; a brain once let through in a tick may
  // search again in it.
  static constexpr int32_t kSearchingBrainsPerTick = 1;
  bool MaySearch(int32_t characterId);
  // Whether the brain of the id waits for a search and its turn has come in this tick.
  bool IsSearchTurn(int32_t characterId) const;
  // The brain thought without being refused: it waits no more.
  void LeaveSearchQueue(int32_t characterId);
  bool IsWaitingToSearch(int32_t characterId) const;
  // At least 1.
  void SetSearchBudget(int32_t brainsPerTick) { m_searchBudget = std::max(1, brainsPerTick); }

  // The listener to the soldiers' decisions (not owned); null for none.
  void SetDecisionLog(CAIDecisionLog* log) { m_decisionLog = log; }
  CAIDecisionLog* GetDecisionLog() const { return m_decisionLog; }
  void SetPathManager(CPathManager* paths) { m_paths = paths; }
  CPathManager* GetPathManager() const { return m_paths; }
  void SetWorldSync(CLevelWorldSync* sync) { m_worldSync = sync; }
  CLevelWorldSync* GetWorldSync() const { return m_worldSync; }
  const std::map<int32_t, std::unique_ptr<CPlayerControlAI>>& GetControls() const { return m_controls; }
  const CAITemplates& GetTemplates() const { return m_templates; }
  CAITemplates& GetTemplates() { return m_templates; }
  CSpatialGrid* GetGrid() const { return m_grid.get(); }
  CBaseRandom& GetRandom() const { return m_random; }
  bool IsSide1UnderThreat() const { return m_side1UnderThreat; }
  // Sides 0..5; 1 for any other side.
  int32_t GetHighestAlert(int32_t side) const;

  void OnCombatItemAdded(CCombatItem*) override {}
  void OnCombatItemRemoved(CCombatItem*) override {}
  void OnCombatItemEvent(CCombatItem*) override {}
  void OnCombatItemChanged(CCombatItem*, int32_t, int32_t) override {}
  void OnCombatItemStateEvent(CCombatItem*, int32_t, int32_t) override {}
  void OnCombatItemCreated(CCombatItem*) override {}
  void OnKill(CPlayer*, CPlayer*, int32_t) override {}
  void OnPlayerRemoved(int32_t) override {}
  void OnCombatStarted() override {}
  void OnCombatEnded() override {}

  // AI ticks run, for tests of the pause.
  uint32_t updates = 0;
  // Searches refused for want of budget, for the tests and the benchmark.
  uint32_t searchesRefused = 0;

 private:
  CAITemplates m_templates;
  std::map<int32_t, std::unique_ptr<CPlayerControlAI>> m_controls;
  std::unique_ptr<CSpatialGrid> m_grid;
  CBaseRandom& m_random;
  CPathManager* m_paths = nullptr;
  CLevelWorldSync* m_worldSync = nullptr;
  CAIDecisionLog* m_decisionLog = nullptr;
  bool m_side1UnderThreat = true;
  std::array<int32_t, 6> m_highestAlert{11, 11, 11, 11, 11, 11};
  std::string m_basePath;
  int32_t m_searchBudget = kSearchingBrainsPerTick;
  int32_t m_searchesLeft = kSearchingBrainsPerTick;
  std::vector<int32_t> m_searchQueue;    // refused brains, the longest waiting first
  std::vector<int32_t> m_searchGranted;  // let through in this tick
};

}  // namespace Logic::BK
