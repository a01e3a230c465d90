/*
 * Drives one computer-controlled soldier. Each update first refreshes shared sightings, knowledge
 * and evasion, then lets the brain think when the reaction timer runs out or a search turn comes,
 * and runs the base control last. Plan, orders and help timer live in a brain info record that
 * belongs to the brain while one is attached and to this control otherwise, so the methods reach
 * it through GetBrainInfo. Plans compete by priority, and evasion replaces only those below 4.
 */
#include "game/logic/ai/CPlayerControlAI.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAIDecisionLog.h"
#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/CAlertManager.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/ai/behaviours/MovementBlocks.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectSquad.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelWorldSync.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerActionCallHelp.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

namespace {

constexpr float kControlRevealEpsilon = 1.0f / 8388608.0f;  // 2^-23
constexpr float kControlTimerCap = 10.0f;
constexpr float kControlReactionFactor = 0.7f;
constexpr float kControlReactionFloor = 0.15f;
constexpr int32_t kControlInjuredFlag = 8;
constexpr float kControlLowHealth = 15.0f;
constexpr float kControlHelpDistanceFactor = 0.005f;
constexpr float kControlRoofFrom = 7.5f;
constexpr float kControlRoofTo = 100.0f;
constexpr int32_t kControlCivilianBrain = 6;
constexpr int32_t kControlSideCivilianDefinition = 4;
constexpr float kControlFullClip = 0.999f;

// Looks through nested actions to the one currently running, so a door opened as a step of a
// larger action still counts as a door action.
int32_t ControlActionType(const CPlayer& p) {
  CPlayerAction* action = p.GetAction();
  if (!action) return ACTION_NONE;
  CPlayerAction* leaf = action->GetCurrentLeaf();
  return leaf ? leaf->GetType() : action->GetType();
}

}  // namespace

CPlayerControlAI::CPlayerControlAI(CCombat& level, CPlayer& player, CAIArmyController* controller)
    : CPlayerControl(player, level, 1),
      m_controller(controller),
      m_knowledge(player.GetSide(), player.GetId(), &level) {
  m_info.control = this;
  InitReactionTimer();
}

CPlayerControlAI::~CPlayerControlAI() = default;

// The record behind this reference changes when a brain is attached or dropped, so do not hold it
// across either call.
CBrainInfo& CPlayerControlAI::GetBrainInfo() { return m_brain ? m_brain->GetInfo() : m_info; }
const CBrainInfo& CPlayerControlAI::GetBrainInfo() const { return m_brain ? m_brain->GetInfo() : m_info; }

void CPlayerControlAI::SetBrainInfo(const CBrainInfo& info) {
  m_info = info;
  // The copied record carries its source's control pointer, which must point back here.
  m_info.control = this;
}

// Lower agility gives longer intervals. With agility 60 and a draw of 0.5 the span is 40 * 0.01 *
// 0.5 = 0.2, used as it is the first time and as 0.2 * 0.7 + 0.15 = 0.29 afterwards. Without a
// random source the draw counts as 0, which leaves 0 and 0.15.
float CPlayerControlAI::NextReactionInterval(bool first) {
  const float agility = float(std::max(0, m_player.GetCharacter().GetEffectiveValue(CHARVAL_AGILITY)));
  CBaseRandom* random = m_level.GetRandom();
  const float u = random ? float(random->NextUnit()) : 0.0f;
  const float span = (100.0f - agility) * 0.01f * u;
  return first ? span : span * kControlReactionFactor + kControlReactionFloor;
}

void CPlayerControlAI::InitReactionTimer() {
  m_timer.interval = m_timer.remaining = NextReactionInterval(true);
  m_timer.previous = 0.0f;
}

bool CPlayerControlAI::TickReactionTimer(float step) {
  m_timer.remaining = std::min(m_timer.remaining, kControlTimerCap) - step;
  if (m_timer.remaining > 0.0f) return false;
  // The interval that just ran out is saved before the new one replaces it, because Update passes
  // it to the brain as the time since its last timed update. Any overshoot below zero is dropped.
  m_timer.previous = m_timer.interval;
  m_timer.interval = m_timer.remaining = NextReactionInterval(false);
  return true;
}

void CPlayerControlAI::AttachBrain(std::unique_ptr<CBrain> brain) {
  if (!brain) return;
  // The brain info this control kept follows it into the brain.
  brain->GetInfo().control = this;
  // The brain must be in place before the SetPlan calls below, which write to the brain's record
  // once it is attached.
  m_brain = std::move(brain);
  CWorldCharacter& character = m_player.GetCharacter();
  std::deque<CPlayerCommand> commands;
  if (character.GetDefinition().side == kControlSideCivilianDefinition) {
    if (m_brain->GetBrainType() == kControlCivilianBrain)
      character.inventory.UnequipToBackpack(SLOT_WEAPON, 0);
    else
      character.inventory.EquipFirstWeaponPlace();
    CPlayerCommand c;
    c.InitChangeArmament();
    commands.push_back(c);
    SetPlan(BEHAVIOUR_CHANGE_ARMAMENT, commands);
  } else if (character.inventory.GetWeapon() && character.inventory.GetClipFill() < kControlFullClip) {
    CBaseRandom* random = m_level.GetRandom();
    commands.push_back(MakeWaitCommand(random ? float(random->NextUnit()) : 0.0f));
    commands.push_back(MakeReloadCommand());
    SetPlan(BEHAVIOUR_RELOAD, commands);
  }
}

// The plan and orders in the brain's record are not copied back; GetBrainInfo answers from m_info
// again.
void CPlayerControlAI::DropBrain() { m_brain.reset(); }

void CPlayerControlAI::SetPlan(int32_t behaviour, const std::deque<CPlayerCommand>& commands) {
  CBrainPlan& plan = GetBrainInfo().plan;
  plan.level = CBrainPlan::kRulesLevel;
  plan.behaviour = behaviour;
  plan.commands = commands;
  // Priority 5 lies above the limit in UpdateEvasion, so a blocking soldier cannot interrupt these
  // plans.
  plan.priority = 5;
  if (CAIDecisionLog* log = GetDecisionLog()) log->OnPlanStarted(m_player, plan);
}

CAIDecisionLog* CPlayerControlAI::GetDecisionLog() const {
  return m_controller ? m_controller->GetDecisionLog() : nullptr;
}

// Marks the players of each revealed squad as seen for as long as its entry lasts. They go into
// the perception's knowledge and reach m_knowledge at the next merge. An entry of 0.1 seconds with
// steps of 0.04 shows them on three updates and is erased on the fourth.
void CPlayerControlAI::UpdateSharedSightings(float step) {
  std::vector<CRevealEntry>& reveal = GetBrainInfo().order.reveal;
  CLevelWorldSync* sync = m_controller ? m_controller->GetWorldSync() : nullptr;
  CPlayerPerception* perception = m_player.GetPerception();
  std::vector<CPlayer*> shown;
  for (size_t i = 0; i < reveal.size();) {
    CRevealEntry& entry = reveal[i];
    if (entry.seconds <= kControlRevealEpsilon) {
      reveal.erase(reveal.begin() + std::ptrdiff_t(i));
      // The next entry has moved into slot i, so the index must not advance.
      continue;
    }
    if (sync && perception) {
      shown.clear();
      for (const auto& [key, ids] : sync->GetGroups()) {
        const CWorldObjectSquad* squad = sync->GetGroupSquad(key);
        if (squad && squad->id == entry.worldObjectId) sync->GetGroupPlayers(key, shown);
      }
      for (CPlayer* p : shown)
        perception->GetKnowledge().UpdatePlayer(CKnowledgePlayer(-1, *p, {100.0f, PERCEIVED_SEEN}));
    }
    // Time runs down even when there is no world sync or perception to show the squad.
    entry.seconds -= step;
    ++i;
  }
}

void CPlayerControlAI::UpdateEvasion(CCombat& level) {
  CPlayerCrowding& crowding = m_player.GetCrowding();
  const std::vector<CBlockingRecord>& blocking = crowding.GetBlockingRecords();
  CBrainPlan& plan = GetBrainInfo().plan;
  if (!blocking.empty() && plan.behaviour != BEHAVIOUR_EVADE_OTHER_PLAYER && plan.priority < 4) {
    // A copy, so the record stays valid whatever the calls below do to the list.
    const CBlockingRecord entry = blocking.back();
    CPlayer* other = level.GetPlayer(entry.playerId);
    if (!other) return;
    const int32_t own = m_player.GetSide();
    const int32_t theirs = other->GetSide();
    // Between sides that are not hostile the higher number gives way: a soldier of side 2 evades
    // one of side 0, not the reverse. Within one side the test passes for both, and the checks
    // below break the tie.
    bool evade = GetSideRelation(own, theirs) != RELATION_HOSTILE && own >= theirs;
    if (evade && own == theirs && m_controller) {
      if (const CPlayerControlAI* ai = m_controller->GetControl(other->GetId())) {
        const int32_t mine = plan.priority;
        const int32_t its = ai->GetBrainInfo().plan.priority;
        // The soldier with the less important plan moves. At equal priority this one stays if it
        // alone is at a door, or if the other has the lower id and already evades it.
        if (its < mine) evade = false;
        if (its == mine) {
          const bool door = ControlActionType(m_player) == kDoorActionType;
          const bool otherDoor = ControlActionType(*other) == kDoorActionType;
          if (door && !otherDoor) evade = false;
          if (other->GetCrowding().IsEvading(m_player.GetId()) && other->GetId() < m_player.GetId())
            evade = false;
        }
      }
    }
    if (!evade) return;
    CMatVector3 point;
    // Nothing has been changed up to here, so without a free point the current plan simply goes
    // on.
    if (!crowding.FindEvasionPoint(level, entry, m_player.GetPosition(), point)) return;
    crowding.AddEvasion(other->GetId());
    // The old plan has to go before the new one is written, or the reset would wipe the evasion.
    if (m_brain)
      m_brain->ResetPlan();
    else
      m_player.CancelAction(0);
    CBrainPlan& now = GetBrainInfo().plan;
    now.level = m_player.GetAlertLevel();
    now.behaviour = BEHAVIOUR_EVADE_OTHER_PLAYER;
    now.commands.clear();
    now.commands.push_back(MakeGotoCommand(point, 1));
    now.priority = 4;
    if (CAIDecisionLog* log = GetDecisionLog()) log->OnPlanStarted(m_player, now);
    return;
  }
  // Once the evasion's commands are used up, priority falls back to 0 so that other plans and new
  // evasions can start.
  if (m_player.IsReadyForCommand() && plan.behaviour == BEHAVIOUR_EVADE_OTHER_PLAYER &&
      plan.commands.empty()) {
    plan.level = 0;
    plan.behaviour = BEHAVIOUR_NONE;
    plan.priority = 0;
    crowding.ClearEvasions();
  }
}

// The order matters: sightings enter the perception before the merge, and the scores are refreshed
// from merged knowledge before the brain uses them. Evasion runs on every update, without waiting
// for the reaction timer.
void CPlayerControlAI::Update(float dt, CCombat& level) {
  if (!m_player.IsActive()) return;
  UpdateSharedSightings(dt);
  m_knowledge.Update(dt);
  m_knowledge.RefreshPositions();
  UpdateEvasion(level);
  bool thought = false;
  if (TickReactionTimer(dt)) {
    if (CPlayerPerception* perception = m_player.GetPerception())
      m_knowledge.MergePerception(perception->GetKnowledge(), m_controller);
    m_knowledge.UpdateThreatScores();
    m_knowledge.UpdateProximityScores();
    if (m_brain) {
      m_brain->Update(m_timer.previous);
      thought = true;
    }
  } else if (m_brain && m_controller && m_controller->IsSearchTurn(m_player.GetId())) {
    // Refused a search on an earlier tick, the brain thinks again now that its turn has come.
    m_brain->Think();
    thought = true;
  }
  // Only a brain that has just thought and no longer waits gives up its place; leaving earlier
  // would lose the turn.
  if (thought && m_controller && m_brain && !m_brain->IsWaitingToSearch())
    m_controller->LeaveSearchQueue(m_player.GetId());
  CPlayerControl::Update(dt, level);
}

// The call for help is started here because its action needs the army controller; the base still
// receives the command afterwards.
void CPlayerControlAI::ExecuteCommand(CPlayerCommand command) {
  if (command.type == CMD_CALL_HELP)
    m_player.SetAction(
        new CPlayerActionCallHelp(m_level, m_player, command.point0, command.first, m_controller));
  CPlayerControl::ExecuteCommand(command);
}

// Rates how costly it is for this soldier to answer a call, the largest float meaning it is not
// available. A caller 400 away costs 400 * 0.005 = 2; being hurt adds 5, holding a location 1, and
// a roof overhead there 1 more. Even a refusal restarts the help timer.
float CPlayerControlAI::GetHelpScore(const CSharedCommand& request) {
  CBrainInfo& info = GetBrainInfo();
  info.helpTimer = kHelpScoreTimer;
  // Read before the call raises the alert, so the availability test below judges the soldier's
  // earlier state.
  const int32_t before = m_player.GetAlertLevel();
  if (before < ALERT_HAS_HAD_ENEMY_CONTACT) {
    if (m_brain)
      SetAlertLevel(4, m_brain->GetAlert(), info, "hears a call for help");
    else
      m_player.SetAlertLevel(4);
  }
  if (before > ALERT_KNOWS_ENEMY_OUT_RANGE) return 3.4028235e38f;
  const CWorldCharacter& character = m_player.GetCharacter();
  float b = 0.0f;
  // Health is rounded to the nearest whole number first: 14.4 counts as 14 and is low, 14.5 counts
  // as 15 and is not.
  if ((character.flags & kControlInjuredFlag) || std::floor(character.health + 0.5f) < kControlLowHealth)
    b = 5.0f;
  if (request.kind != 2 && info.order.kind == AIORDER_HOLD_LOCATION) {
    b += 1.0f;
    const CMatVector3& at = m_player.GetPosition();
    // The test line starts 7.5 above the soldier's position and runs up to 100 above it; anything
    // blocking it counts as a roof.
    const CMatVector3 from(at.x, at.y + kControlRoofFrom, at.z);
    const CMatVector3 to(at.x, at.y + kControlRoofTo, at.z);
    if (CRaycast::IsBlocked(to, from, CRaycast::RAY_SAMPLE_LINE, m_player.GetId(), CRaycast::kSenderSoldier))
      b += 1.0f;
  }
  return CMatVector3::Distance(m_player.GetPosition(), request.callerPosition) * kControlHelpDistanceFactor +
         b;
}

}  // namespace Logic::BK
