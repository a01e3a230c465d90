// The controller of every AI soldier of a level: their controls, brains and the sides' alert state. It
// listens to the level and ignores every report. It keeps the alarms that calls for help hand over; passing
// them on to the soldiers, the brains and the alert state come with the AI rules.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"

#include "game/logic/ai/CAIOrder.h"
#include "game/logic/ai/CAITemplates.h"
#include "game/logic/tactical/CCombatListener.h"

class CBaseRandom;

namespace Logic {
class CLevel;
}

namespace Logic::BK {

class CCombat;
class CPlayerControlAI;

// What a call for help reports: who called, how loud, where the caller stood, where help is wanted and the
// soldiers the call reached.
struct CAlarmRecord {
  int32_t callerId = -1;
  int32_t alarmValue = 0;
  CMatVector3 callerPosition;
  CMatVector3 callPosition;
  std::vector<int32_t> reached;
};

class CAIArmyController : public CCombatListener {
 public:
  // Reads the AI templates below the data folder; a controller made without a data folder (an empty base
  // path) has none.
  CAIArmyController(CBaseRandom& random, const std::string& basePath);
  ~CAIArmyController() override;
  CAIArmyController(const CAIArmyController&) = delete;
  CAIArmyController& operator=(const CAIArmyController&) = delete;

  // Deletes every AI control.
  void Clear();
  void RegisterLevel(CCombat* combat, Logic::CLevel* level);
  void Update(float dt, CCombat* level);
  // Takes ownership; a control already kept for the id is replaced.
  void AddControl(int32_t characterId, CPlayerControlAI* control);
  CPlayerControlAI* GetControl(int32_t characterId) const;
  // Kept, in order, for the AI rules to distribute.
  void AddAlarm(const CAlarmRecord& alarm) { m_alarms.push_back(alarm); }
  const std::vector<CAlarmRecord>& GetAlarms() const { return m_alarms; }
  const std::map<int32_t, CPlayerControlAI*>& GetControls() const { return m_controls; }
  const CAITemplates& GetTemplates() const { return m_templates; }
  // Keeps the order and route on the control; the brains made from them come with the AI rules.
  void SetupBrain(CPlayerControlAI& control, const CAIOrder& order, const CAIOrderTarget& route);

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

  uint32_t updates = 0;

 private:
  CBaseRandom& m_random;
  std::string m_basePath;
  CAITemplates m_templates;
  CCombat* m_combat = nullptr;
  Logic::CLevel* m_level = nullptr;
  std::map<int32_t, CPlayerControlAI*> m_controls;
  std::vector<CAlarmRecord> m_alarms;
};

}  // namespace Logic::BK
