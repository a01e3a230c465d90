#include "game/logic/ai/CBrain.h"

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

CBrain::CBrain(const CBrainInfo& info, std::unique_ptr<CAlertManager> alert)
    : m_info(info), m_alert(std::move(alert)), m_builders(&GetDefaultBuilders()) {}

CBrain::~CBrain() = default;

void CBrain::SetBuilders(const CBehaviourBuilders* builders) {
  m_builders = builders ? builders : &GetDefaultBuilders();
}

CPlayer& CBrain::GetPlayer() const { return m_info.control->GetPlayer(); }
CCombat& CBrain::GetLevel() const { return m_info.control->GetLevel(); }
CKnowledgeAI& CBrain::GetKnowledge() const { return m_info.control->GetKnowledge(); }
CBaseRandom& CBrain::GetRandom() const { return *GetLevel().GetRandom(); }
double CBrain::NextUniform() const { return GetRandom().NextUnit(); }
int32_t CBrain::GetAlertLevel() const { return GetPlayer().GetAlertLevel(); }

// Filled in with the brain rules.
void CBrain::Update(float) {}
void CBrain::Replan(int32_t) {}
void CBrain::SendNextCommand() {}
bool CBrain::ResetPlan() { return false; }
void CBrain::FollowSharedCommand() {}
bool CBrain::TryCallback(int32_t, CBrainCallback) { return false; }
bool CBrain::TryHeal(int32_t, float, float) { return false; }
bool CBrain::TryTacticalMove(int32_t, const CMoveRequest&) { return false; }
bool CBrain::TryMelee(float) { return false; }
bool CBrain::TryGrenade(int32_t) { return false; }
bool CBrain::TryBerserk(int32_t, float) { return false; }
bool CBrain::TryTakeAttackPosition(int32_t, const CPlacement&) { return false; }
bool CBrain::TryAttack(uint8_t) { return false; }
bool CBrain::TryInvestigate(int32_t, float, float, float) { return false; }
bool CBrain::TryLookAtNoise(int32_t, const CLookRequest&) { return false; }
bool CBrain::TryTakeCoverPreComb(const CCoverRequest&) { return false; }
bool CBrain::TryTakeCover(int32_t, const CTakeCoverParams&) { return false; }
bool CBrain::TryTakeCoverStances(int32_t, const std::vector<int32_t>&, float) { return false; }
bool CBrain::TryStroll(float, float, float, float) { return false; }
bool CBrain::TryRunToFrom(const CRunToFromRequest&) { return false; }

std::unique_ptr<CBrain> CreateBrain(const CBrainInfo&) { return nullptr; }
void ReceiveSharedCommand(CBrain&, const CSharedCommand&) {}
void EnemyContactRoutine(CBrain&, uint8_t) {}
void AppendPlanCommands(std::deque<CPlayerCommand>& target, const CBrainPlan& plan) {
  target.insert(target.end(), plan.commands.begin(), plan.commands.end());
}
const CItemDescription* GetWeaponDescription(const CBrainInfo&) { return nullptr; }
int32_t GetWeaponClass(const CBrainInfo&) { return 3; }
int32_t ChooseGrenade(CBrainInfo&) { return 6; }
bool EquipHealingItem(CBrainInfo&) { return false; }

}  // namespace Logic::BK
