#include "game/logic/ai/CBrain.h"

#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAIDecisionLog.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/brains/CBrainBuildingAttacker.h"
#include "game/logic/ai/brains/CBrainBuildingDefender.h"
#include "game/logic/ai/brains/CBrainChild.h"
#include "game/logic/ai/brains/CBrainCivilian.h"
#include "game/logic/ai/brains/CBrainDefaultDefender.h"
#include "game/logic/ai/brains/CBrainSelfDefender.h"
#include "game/logic/ai/brains/CBrainWanderer.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {

constexpr float kBrainSideOneHealChance = 0.15f;
constexpr float kBrainContactChance = 0.05f;
constexpr float kBrainAttackPositionChance = 0.9f;
constexpr float kBrainMeleeRange = 20.0f;
constexpr float kBrainBerserkRange = 250.0f;
// How far a soldier in contact who cannot fire from where he stands looks for a place to fire from.
constexpr float kBrainContactMoveRadius = 100.0f;
// Arrival distance at the target of a call for help, by its kind.
constexpr float kBrainSharedArrival[3] = {70.0f, 70.0f, 20.0f};
// Item kinds (the class word of an item's header) the brain equips.
constexpr int32_t kBrainMedikit = 0;
constexpr int32_t kBrainGrenade = 1;
constexpr int32_t kBrainWeaponNone = 3;
constexpr int32_t kBrainGrenadeCarried = 3;
constexpr int32_t kBrainGrenadeNone = 6;

// Side 1 is under threat while the level holds a soldier hostile to it: the controller works that out once
// per AI tick; a brain without a controller asks the level.
bool BrainSideOneUnderThreat(const CPlayerControlAI& control, const CCombat& level) {
  if (const CAIArmyController* controller = control.GetController()) return controller->IsSide1UnderThreat();
  std::vector<CPlayer*> hostile;
  level.GetPlayersByRelation(hostile, SIDE_ALLIES, RELATION_HOSTILE);
  return !hostile.empty();
}

bool BrainIsItemKind(const CItemDescription* d, int32_t itemKind) {
  return d && d->GetKind() == ITEM_KIND_ITEM && d->GetItem().itemKind == itemKind;
}

// Equipment slot 1 holds an item of the kind, or the first one of the backpack is moved there. carried:
// whether the character has one at all; the answer: whether it is in slot 1 now.
bool BrainEquipItemKind(CWorldCharacterInventory& inventory, int32_t itemKind, bool& carried) {
  carried = BrainIsItemKind(inventory.GetItemInSlot(SLOT_ITEM, 0), itemKind);
  if (carried) return true;
  for (int32_t place = 0; place < CWorldCharacterInventory::kPlaceCount; ++place) {
    if (BrainIsItemKind(inventory.GetItemInSlot(SLOT_BACKPACK, place), itemKind)) {
      carried = true;
      return inventory.EquipFromBackpack(SLOT_ITEM, place);
    }
  }
  return false;
}

}  // namespace

CBrain::CBrain(const CBrainInfo& info, std::unique_ptr<CAlertManager> alert)
    : m_info(info), m_alert(std::move(alert)), m_builders(&GetDefaultBuilders()) {
  m_info.owner.brain = this;
}

CBrain::~CBrain() = default;

void CBrain::ReportPlanStarted() const {
  if (!m_info.control) return;
  if (CAIDecisionLog* log = m_info.control->GetDecisionLog()) log->OnPlanStarted(GetPlayer(), m_info.plan);
}

void CBrain::SetBuilders(const CBehaviourBuilders* builders) {
  m_builders = builders ? builders : &GetDefaultBuilders();
}

CPlayer& CBrain::GetPlayer() const { return m_info.control->GetPlayer(); }
CCombat& CBrain::GetLevel() const { return m_info.control->GetLevel(); }
CKnowledgeAI& CBrain::GetKnowledge() const { return m_info.control->GetKnowledge(); }
CBaseRandom& CBrain::GetRandom() const { return *GetLevel().GetRandom(); }
double CBrain::NextUniform() const { return GetRandom().NextUnit(); }
int32_t CBrain::GetAlertLevel() const { return GetPlayer().GetAlertLevel(); }

void CBrain::Update(float seconds) {
  m_info.helpTimer -= seconds;
  m_alert->Update(m_info, seconds);
  Think();
}

void CBrain::Think() {
  m_searchWaiting = false;
  CPlayer& player = GetPlayer();
  if (player.IsReadyForCommand() && m_info.plan.commands.empty()) {
    m_info.plan.level = 0;
    m_info.plan.behaviour = BEHAVIOUR_NONE;
    m_info.plan.priority = 0;
  }
  // The reload a soldier starts the level with gives way to a fight: with rounds in his weapon, a soldier in
  // contact breaks it off instead of standing to reload under fire, where every hit would start it anew.
  if (m_info.plan.level == CBrainPlan::kRulesLevel && m_info.plan.behaviour == BEHAVIOUR_RELOAD &&
      GetAlertLevel() == ALERT_ENEMY_CONTACT && player.GetCharacter().inventory.GetClipFill() > 0.0f)
    ResetPlan();
  // A risen alert level replans only when the running action lets itself be cancelled.
  if (m_info.plan.level >= GetAlertLevel() || ResetPlan()) Replan(GetAlertLevel());
  SendNextCommand();
}

void CBrain::Replan(int32_t level) {
  TryCallback(4, m_builders->evadeGrenade);
  if (m_info.plan.behaviour == BEHAVIOUR_EVADE_GRENADE && !GetKnowledge().FindThreateningGrenade())
    ResetPlan();
  const bool sideOneCalm =
      GetPlayer().GetSide() == SIDE_ALLIES && !BrainSideOneUnderThreat(GetControl(), GetLevel());
  switch (level) {
    case ALERT_UNALERTED:
      if (sideOneCalm && NextUniform() < kBrainSideOneHealChance) TryHeal(3, 400.0f, 1.0f);
      OnUnalerted();
      break;
    case ALERT_HEARD_STH:
      OnHeardSomething();
      break;
    case ALERT_NOTICED_STH:
      OnNoticedSomething();
      break;
    case ALERT_HAS_HAD_ENEMY_CONTACT:
      // An allied soldier with no enemy in the level calms down instead of keeping up its guard.
      if (sideOneCalm) {
        SetAlertLevel(ALERT_NOTICED_STH, *m_alert, m_info, "no enemy in the level");
        break;
      }
      // The heal here is not gated further.
      if (NextUniform() < kBrainSideOneHealChance) TryHeal(3, 120.0f, 0.8f);
      OnHadEnemyContact();
      break;
    case ALERT_SEEN_DEAD_ALLY:
      OnSeenDeadAlly();
      break;
    case ALERT_SEEN_MERC:
      OnSeenMerc();
      break;
    case ALERT_NEAR_COMBAT:
      OnNearCombat();
      break;
    case ALERT_KNOWS_ENEMY_IN_RANGE:
      OnKnowsEnemyInRange();
      break;
    case ALERT_KNOWS_ENEMY_OUT_RANGE:
      OnKnowsEnemyOutOfRange();
      break;
    case ALERT_FOLLOWING_SHARED_COMMAND:
      FollowSharedCommand();
      break;
    case ALERT_ENEMY_CONTACT:
      OnEnemyContact();
      break;
    default:
      break;
  }
}

void CBrain::SendNextCommand() {
  CPlayerControlAI& control = GetControl();
  if (!control.GetQueue().empty() || m_info.plan.commands.empty()) return;
  CPlayerCommand next;
  m_info.plan.PopFront(next);
  // Appended behind what the soldier is doing: the plan's previous command runs to its end, and only a
  // new plan (through ResetPlan) cancels it.
  const bool planning = control.IsPlanning();
  control.SetPlanning(true);
  control.QueueCommand(next);
  control.SetPlanning(planning);
}

bool CBrain::ResetPlan() {
  CPlayer& player = GetPlayer();
  if (!player.CancelAction(0)) return false;
  GetControl().ClearQueue();
  m_info.plan.level = player.GetAlertLevel();
  m_info.plan.behaviour = BEHAVIOUR_NONE;
  m_info.plan.commands.clear();
  m_info.plan.priority = 0;
  return true;
}

void CBrain::FollowSharedCommand() {
  const int32_t kind = m_info.sharedCommand.kind;
  // Without a call for help to follow there is nowhere to go.
  if (kind < 0 || kind > 2) return;
  const CMatVector3& target = m_info.sharedCommand.targetPosition;
  if ((GetPlayer().GetPosition() - target).Length() < kBrainSharedArrival[kind]) {
    SetAlertLevel(ALERT_HAS_HAD_ENEMY_CONTACT, *m_alert, m_info, "arrived where help was called");
    return;
  }
  CMoveRequest request;
  request.point = target;
  request.reach.mode = 0;
  request.reach.tries = 10;
  request.coverMode = 3;
  if (kind == 2) {
    request.keepAway = 15.0f;
    request.reach.radius = 15.0f;
    request.stance = 3;
  } else {
    request.keepAway = 50.0f;
    request.reach.radius = 100.0f;
    request.stance = 2;
  }
  TryTacticalMove(2, request);
}

bool CBrain::ClaimSearch() {
  CAIArmyController* controller = m_info.control ? m_info.control->GetController() : nullptr;
  return !controller || controller->MaySearch(GetPlayer().GetId());
}

bool CBrain::TryCallback(int32_t priority, CBrainCallback builder) {
  if (!builder) return false;
  return TryPlan(priority, [&] { return builder(*this); });
}

bool CBrain::TryHeal(int32_t priority, float radius, float healthRatio) {
  return TryPlan(priority, [&] { return m_builders->heal(*this, radius, healthRatio); });
}

bool CBrain::TryTacticalMove(int32_t priority, const CMoveRequest& request) {
  return TryPlan(priority, [&] { return m_builders->tacticalMove(*this, request); });
}

bool CBrain::TryMelee(float range) {
  return TryPlan(5, [&] { return m_builders->melee(*this, range); });
}

bool CBrain::TryGrenade(int32_t grenade) {
  return TryPlan(4, [&] { return m_builders->grenade(*this, grenade); });
}

bool CBrain::TryBerserk(int32_t priority, float range) {
  return TryPlan(priority, [&] { return m_builders->berserk(*this, range); });
}

bool CBrain::TryTakeAttackPosition(int32_t priority, const CPlacement& placement) {
  return TryPlan(
      priority, [&] { return m_builders->takeAttackPosition(*this, placement); }, true);
}

bool CBrain::TryAttack(uint8_t rangeCheck) {
  m_attackRefusal = nullptr;
  return TryPlan(4, [&] {
    CBrainPlan plan = m_builders->attack(*this, rangeCheck);
    if (plan.commands.empty()) m_attackRefusal = plan.refusal;
    return plan;
  });
}

void CBrain::ReportAttackRefused(const char* why) const {
  if (!m_info.control) return;
  if (CAIDecisionLog* log = m_info.control->GetDecisionLog()) log->OnAttackRefused(GetPlayer(), why);
}

bool CBrain::TryInvestigate(int32_t priority, float freshnessChance, float range, float longestWait) {
  return TryPlan(priority,
                 [&] { return m_builders->investigate(*this, freshnessChance, range, longestWait); });
}

bool CBrain::TryLookAtNoise(int32_t priority, const CLookRequest& request) {
  return TryPlan(priority, [&] { return m_builders->lookAtNoise(*this, request); });
}

bool CBrain::TryTakeCoverPreComb(const CCoverRequest& request) {
  return TryPlan(1, [&] { return m_builders->takeCoverPreCombat(*this, request); });
}

bool CBrain::TryTakeCover(int32_t priority, const CTakeCoverParams& params) {
  return TryPlan(
      priority, [&] { return m_builders->takeCover(*this, params); }, true);
}

bool CBrain::TryTakeCoverStances(int32_t priority, const std::vector<int32_t>& stances, float wait) {
  return TryPlan(priority, [&] { return m_builders->stanceCycle(*this, stances, wait); });
}

bool CBrain::TryStroll(float radius, float crouchChance, float shortestWait, float longestWait) {
  return TryPlan(
      1, [&] { return m_builders->strollAround(*this, radius, crouchChance, shortestWait, longestWait); });
}

bool CBrain::TryRunToFrom(const CRunToFromRequest& request) {
  return TryPlan(3, [&] { return m_builders->runToFrom(*this, request); });
}

std::unique_ptr<CBrain> CreateBrain(const CBrainInfo& info) {
  const int32_t type = info.order.GetBrainType();
  std::unique_ptr<CAlertManager> alert = CreateAlertManager(type);
  if (!alert) return nullptr;
  switch (type) {
    case BRAIN_ATTACKER:
      return std::make_unique<CBrainBuildingAttacker>(info, std::move(alert));
    case BRAIN_BUILDING_DEFENDER:
      return std::make_unique<CBrainBuildingDefender>(info, std::move(alert));
    case BRAIN_AREA_DEFENDER:
      return std::make_unique<CBrainDefaultDefender>(info, std::move(alert));
    case BRAIN_SELF_DEFENDER:
      return std::make_unique<CBrainSelfDefender>(info, std::move(alert));
    case BRAIN_WANDERER:
      return std::make_unique<CBrainWanderer>(info, std::move(alert));
    case BRAIN_MILITIA:
    case BRAIN_CIVILIAN:
      return std::make_unique<CBrainCivilian>(info, std::move(alert));
    case BRAIN_CHILD:
      return std::make_unique<CBrainChild>(info, std::move(alert));
    default:
      return nullptr;
  }
}

void ReceiveSharedCommand(CBrain& brain, const CSharedCommand& command) {
  if (brain.GetAlert().GetLevel() >= ALERT_FOLLOWING_SHARED_COMMAND) return;
  brain.GetInfo().sharedCommand = command;
  SetAlertLevel(ALERT_FOLLOWING_SHARED_COMMAND, brain.GetAlert(), brain.GetInfo(), "answers a call for help");
}

void EnemyContactRoutine(CBrain& brain, uint8_t attackArgument) {
  CBrainInfo& info = brain.GetInfo();
  brain.TryMelee(kBrainMeleeRange);
  if (brain.NextUniform() < kBrainContactChance && !info.grenadeUsed) {
    const int32_t grenade = ChooseGrenade(info);
    if (grenade != kBrainGrenadeNone) brain.TryGrenade(grenade);
  }
  if (brain.NextUniform() < kBrainContactChance) brain.TryHeal(4, 100.0f, 0.8f);
  if (GetWeaponClass(info) == kBrainWeaponNone) {
    brain.TryBerserk(4, kBrainBerserkRange);
    return;
  }
  if (brain.NextUniform() < kBrainAttackPositionChance) {
    CPlacement around;
    around.position = brain.GetPlayer().GetPosition();
    around.heading = 0.0f;
    brain.TryTakeAttackPosition(4, around);
  }
  if (brain.TryAttack(attackArgument)) return;
  // A soldier in contact who has nothing to fire at from here does not stand idle: he moves to the best
  // place to fire from within reach, or, with none, turns to his threat and aims. The aim ranks lowest, so
  // that the brain's own reaction to the contact (cover, a move on the threat) still comes first.
  const char* refusal = brain.GetAttackRefusal();
  if (!refusal) return;
  brain.ReportAttackRefused(refusal);
  CPlacement around;
  around.position = brain.GetPlayer().GetPosition();
  around.heading = kBrainContactMoveRadius;
  if (brain.TryTakeAttackPosition(4, around) || brain.IsWaitingToSearch()) return;
  brain.TryCallback(1, brain.GetBuilders().aimAtThreat);
}

void AppendPlanCommands(std::deque<CPlayerCommand>& target, const CBrainPlan& plan) {
  target.insert(target.end(), plan.commands.begin(), plan.commands.end());
}

const CItemDescription* GetWeaponDescription(const CBrainInfo& info) {
  if (!info.control) return nullptr;
  return info.control->GetPlayer().GetCharacter().inventory.GetItemInSlot(SLOT_WEAPON, 0);
}

int32_t GetWeaponClass(const CBrainInfo& info) {
  const CItemDescription* weapon = GetWeaponDescription(info);
  if (!weapon || weapon->GetKind() != ITEM_KIND_WEAPON) return kBrainWeaponNone;
  return weapon->GetWeapon().weaponClass;
}

int32_t ChooseGrenade(CBrainInfo& info) {
  if (!info.control) return kBrainGrenadeNone;
  bool carried = false;
  BrainEquipItemKind(info.control->GetPlayer().GetCharacter().inventory, kBrainGrenade, carried);
  return carried ? kBrainGrenadeCarried : kBrainGrenadeNone;
}

bool EquipHealingItem(CBrainInfo& info) {
  if (!info.control) return false;
  bool carried = false;
  return BrainEquipItemKind(info.control->GetPlayer().GetCharacter().inventory, kBrainMedikit, carried);
}

}  // namespace Logic::BK
