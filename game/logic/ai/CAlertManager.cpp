#include "game/logic/ai/CAlertManager.h"

#include "game/logic/ai/CBrainInfo.h"

namespace Logic::BK {

// Filled in with the alert rules.
bool CAlertManager::Update(CBrainInfo&, float) { return false; }
int32_t CAlertManager::EvaluatePlayer(CBrainInfo&, const CKnowledgePlayer&) { return 1; }
int32_t CAlertManager::Evaluate(CBrainInfo&) { return 1; }
CAlertFallback CAlertManagerBuildingAttacker::GetFallback(int32_t) const { return {}; }
CAlertFallback CAlertManagerBuildingDefender::GetFallback(int32_t) const { return {}; }
CAlertFallback CAlertManagerWanderer::GetFallback(int32_t) const { return {}; }
CAlertFallback CAlertManagerCivilian::GetFallback(int32_t) const { return {}; }
int32_t CAlertManagerChild::EvaluatePlayer(CBrainInfo&, const CKnowledgePlayer&) { return 1; }
CAlertFallback CAlertManagerChild::GetFallback(int32_t) const { return {}; }
std::unique_ptr<CAlertManager> CreateAlertManager(int32_t) { return nullptr; }
bool SetAlertLevel(int32_t level, CAlertManager& manager, CBrainInfo&) {
  const bool rose = manager.m_level < level;
  manager.m_level = level;
  return rose;
}
int32_t EvaluateItem(CBrainInfo&, const CKnowledgeItem&) { return 1; }
bool IsInWeaponRange(const CMatVector3&, const CBrainInfo&) { return false; }
int32_t GetEventAlertLevel(int32_t) { return 1; }
int32_t GetAlertShout(int32_t) { return -1; }

}  // namespace Logic::BK
