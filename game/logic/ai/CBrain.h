// The brain of one AI soldier: its alert manager, its plan, the re-planning by alert level and the feeding
// of planned commands to the soldier's control, one at a time. The seven brain kinds differ only in their
// ten reactions, one per alert level; every reaction tries behaviours through the Try family, which checks
// level and priority, asks the builder and resets the old plan.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/logic/ai/CAlertManager.h"
#include "game/logic/ai/CBrainInfo.h"
#include "game/logic/ai/behaviours/CBehaviourBuilders.h"

class CBaseRandom;

namespace Logic::BK {

class CCombat;
class CItemDescription;
class CKnowledgeAI;
class CPlayer;
class CPlayerControlAI;

class CBrain {
 public:
  CBrain(const CBrainInfo& info, std::unique_ptr<CAlertManager> alert);
  virtual ~CBrain();
  CBrain(const CBrain&) = delete;
  CBrain& operator=(const CBrain&) = delete;

  // Called when the reaction timer fires, with the interval that has just elapsed.
  virtual void Update(float seconds);
  // The re-planning of Update without the passing of time: also run on the tick where a brain that was
  // refused a search gets its turn.
  void Think();
  // Refused a position search in its last think: the rest of that think was left for its turn.
  bool IsWaitingToSearch() const { return m_searchWaiting; }

  virtual void OnUnalerted() = 0;
  virtual void OnHeardSomething() = 0;
  virtual void OnNoticedSomething() = 0;
  virtual void OnHadEnemyContact() = 0;
  virtual void OnSeenDeadAlly() = 0;
  virtual void OnSeenMerc() = 0;
  virtual void OnNearCombat() = 0;
  virtual void OnKnowsEnemyOutOfRange() = 0;
  virtual void OnKnowsEnemyInRange() = 0;
  virtual void OnEnemyContact() = 0;

  void Replan(int32_t level);
  void SendNextCommand();
  // Cancels the running action at level 0; when that is refused nothing changes and the answer is false.
  bool ResetPlan();
  void FollowSharedCommand();

  bool TryCallback(int32_t priority, CBrainCallback builder);
  bool TryHeal(int32_t priority, float radius, float healthRatio);
  bool TryTacticalMove(int32_t priority, const CMoveRequest& request);
  bool TryMelee(float range);
  bool TryGrenade(int32_t grenade);
  bool TryBerserk(int32_t priority, float range);
  bool TryTakeAttackPosition(int32_t priority, const CPlacement& placement);
  bool TryAttack(uint8_t rangeCheck);
  // Why the last TryAttack's builder gave no commands ("no line", "out of range"); null when it gave a plan,
  // was not asked (a plan that ranks higher runs, a search waits for its turn) or gave no reason.
  const char* GetAttackRefusal() const { return m_attackRefusal; }
  // Tells the controller's decision listener, when there is one, that an attack was refused and why.
  void ReportAttackRefused(const char* why) const;
  bool TryInvestigate(int32_t priority, float freshnessChance, float range, float longestWait);
  bool TryLookAtNoise(int32_t priority, const CLookRequest& request);
  bool TryTakeCoverPreComb(const CCoverRequest& request);
  bool TryTakeCover(int32_t priority, const CTakeCoverParams& params);
  bool TryTakeCoverStances(int32_t priority, const std::vector<int32_t>& stances, float wait);
  bool TryStroll(float radius, float crouchChance, float shortestWait, float longestWait);
  bool TryRunToFrom(const CRunToFromRequest& request);

  CBrainInfo& GetInfo() { return m_info; }
  const CBrainInfo& GetInfo() const { return m_info; }
  CAlertManager& GetAlert() { return *m_alert; }
  const CAlertManager& GetAlert() const { return *m_alert; }
  CBrainPlan& GetPlan() { return m_info.plan; }
  int32_t GetBrainType() const { return m_info.order.kind; }

  // The builders the reactions use; a test can put a recording set in place.
  const CBehaviourBuilders& GetBuilders() const { return *m_builders; }
  void SetBuilders(const CBehaviourBuilders* builders);

  // The soldier's side of things, through the owning control.
  CPlayerControlAI& GetControl() const { return *m_info.control; }
  CPlayer& GetPlayer() const;
  CCombat& GetLevel() const;
  CKnowledgeAI& GetKnowledge() const;
  CBaseRandom& GetRandom() const;
  // Uniform in [0, 1) from the level's generator: its next 32-bit output times 2^-32.
  double NextUniform() const;
  // The player's alert level now.
  int32_t GetAlertLevel() const;

 protected:
  // The shape every Try shares: level and priority checks, then a plan with commands replaces the old one.
  // A search (attack position, cover) needs the controller's leave for this tick.
  template <typename Build>
  bool TryPlan(int32_t priority, Build&& build, bool search = false);
  bool ClaimSearch();
  // Tells the controller's decision listener, when there is one, that the plan has just been set.
  void ReportPlanStarted() const;

  CBrainInfo m_info;
  std::unique_ptr<CAlertManager> m_alert;
  const CBehaviourBuilders* m_builders;
  bool m_searchWaiting = false;
  const char* m_attackRefusal = nullptr;
};

// Null for a type above 7; otherwise the brain of the order's type with a copy of the info and a new alert
// manager.
std::unique_ptr<CBrain> CreateBrain(const CBrainInfo& info);
void ReceiveSharedCommand(CBrain& brain, const CSharedCommand& command);
void EnemyContactRoutine(CBrain& brain, uint8_t attackArgument);
// For a builder that takes over the commands of another builder's plan.
void AppendPlanCommands(std::deque<CPlayerCommand>& target, const CBrainPlan& plan);
const CItemDescription* GetWeaponDescription(const CBrainInfo& info);
// 3 without a weapon.
int32_t GetWeaponClass(const CBrainInfo& info);
// 3 when a grenade is carried (moved to equipment slot 1), 6 when none.
int32_t ChooseGrenade(CBrainInfo& info);
bool EquipHealingItem(CBrainInfo& info);

template <typename Build>
bool CBrain::TryPlan(int32_t priority, Build&& build, bool search) {
  // Refused a search, the brain tries nothing else before its turn: what it would fall back on now could
  // keep it from the search then.
  if (m_searchWaiting) return false;
  if (m_info.plan.level > GetAlertLevel() || m_info.plan.priority >= priority) return false;
  if (search && !ClaimSearch()) {
    m_searchWaiting = true;
    return false;
  }
  CBrainPlan plan = build();
  if (plan.commands.empty() || !ResetPlan()) return false;
  plan.priority = priority;
  m_info.plan = std::move(plan);
  ReportPlanStarted();
  return true;
}

}  // namespace Logic::BK
