#include "game/logic/ai/CAIArmyController.h"

#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

CAIArmyController::CAIArmyController(CBaseRandom& random, const std::string& basePath)
    : m_random(random), m_basePath(basePath) {
  if (!m_basePath.empty()) m_templates.Load(m_basePath);
}

CAIArmyController::~CAIArmyController() { Clear(); }

void CAIArmyController::Clear() {
  for (auto& [id, control] : m_controls) delete control;
  m_controls.clear();
}

void CAIArmyController::RegisterLevel(CCombat* combat, Logic::CLevel* level) {
  Clear();
  m_alarms.clear();
  m_combat = combat;
  m_level = level;
}

void CAIArmyController::Update(float dt, CCombat* level) {
  ++updates;
  if (!level) return;
  for (auto& [id, control] : m_controls) control->Update(dt, *level);
}

void CAIArmyController::AddControl(int32_t characterId, CPlayerControlAI* control) {
  CPlayerControlAI*& slot = m_controls[characterId];
  if (slot != control) delete slot;
  slot = control;
}

CPlayerControlAI* CAIArmyController::GetControl(int32_t characterId) const {
  auto it = m_controls.find(characterId);
  return it == m_controls.end() ? nullptr : it->second;
}

void CAIArmyController::SetupBrain(CPlayerControlAI& control, const CAIOrder& order, const CAIOrderTarget& route) {
  control.SetBrainData(order, route);
}

}  // namespace Logic::BK
