/*
 * Builds a soldier's combat plans: firing, chasing, grenades, healing, calling for help,
 * investigating and taking a spot to fire from. A builder starts from MakePlan, reads the
 * soldier's knowledge and the level, and appends commands in the order they are to run; returning
 * early leaves the plan empty. The longest path is the attack position search, where
 * FindBestAttackPosition gathers spots, ScoreAttackPosition rates the stances at a spot, and cheap
 * upper bounds save ray casts. Random draws come from the brain, so adding or moving one shifts
 * the draws after it. Help timers and the grenade mark change while planning, before a command
 * runs.
 */
#include "game/logic/ai/behaviours/CombatBehaviours.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CHumanReactions.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CTargetChoice.h"

namespace Logic::BK {

// Indexed by stance and subtracted in GetAttackStanceScore, so a higher weight makes a stance less
// attractive: stance 0 loses 1.0 * 0.5 * 0.2 = 0.1 of score, stance 2 loses nothing.
const float kAttackStanceWeights[4] = {1.0f, 0.6f, 0.0f, 0.1f};
const char* const kAttackRefusedNoLine = "no line";
const char* const kAttackRefusedOutOfRange = "out of range";

namespace {

// Stands in for zero when chances, lengths and target terms are compared, so rounding noise does
// not count as a chance to hit and no vector is divided by a vanishing length.
constexpr float kCombatLimit = 1.1920929e-7f;
// How long a soldier who can neither fire nor find a place to fire from stays aimed at his threat before he
// thinks again.
constexpr float kAimAtThreatWait = 0.5f;
constexpr float kCombatSpotRadius = 15.0f;
constexpr float kCombatPi = 3.14159265358979f;
constexpr float kCombatDegree = kCombatPi / 180.0f;
constexpr uint32_t kCombatDownFlags = CHARFLAG_DYING | CHARFLAG_DEAD;
const CMatVector3 kCombatUp(0.0f, 1.0f, 0.0f);

float CombatUniform(CBrain& brain) { return static_cast<float>(brain.NextUniform()); }

// The weapon in the soldier's weapon slot, or null.
const CItemDescription* CombatWeapon(const CPlayer& player) {
  return player.GetCharacter().inventory.GetWeapon();
}

float CombatBestRange(const CPlayer& player) {
  const CItemDescription* weapon = CombatWeapon(player);
  return weapon ? weapon->GetWeapon().bestRange : 0.0f;
}

// v turned by angle about the unit axis.
CMatVector3 CombatRotate(const CMatVector3& v, const CMatVector3& axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return v * c + Cross(axis, v) * s + axis * (axis.Dot(v) * (1.0f - c));
}

// Radians in the ground plane, from the x axis towards the z axis; height is ignored.
float CombatBearing(const CMatVector3& from, const CMatVector3& to) {
  return std::atan2(to.z - from.z, to.x - from.x);
}

// The soldier's attacker pose as its target choice needs it: side and engagement range of the soldier.
CAttackerPose CombatAttackerAt(const CPlayer& player, const CPlayerPose& pose) {
  CAttackerPose attacker;
  attacker.InitFromPose(pose);
  attacker.side = player.GetSide();
  attacker.range = GetEngagementRange(player);
  return attacker;
}

// The caller and the listeners may not call for help again for a while: the caller's own timer here, the
// listeners' through the controller that holds their controls.
void CombatSetHelpTimers(CBrain& brain, const CSharedCommand& call) {
  // The caller listens to its own call. Its brain is set directly: a brain that is being set up is not yet
  // the one its control holds.
  const int32_t self = brain.GetPlayer().GetId();
  // The caller is in the heard list only if it passed the tests of CollectAllies, so its presence
  // is looked up rather than assumed.
  if (std::find(call.heard.begin(), call.heard.end(), self) != call.heard.end())
    brain.GetInfo().helpTimer = 3.5f;
  CAIArmyController* controller = brain.GetControl().GetController();
  if (!controller) return;
  std::vector<CPlayer*> listeners;
  for (int32_t id : call.heard)
    if (id != self)
      if (CPlayer* listener = brain.GetLevel().GetPlayer(id)) listeners.push_back(listener);
  controller->SetHelpTimer(listeners);
}

// The point is taken by value so that the mesh search works on a copy and the caller's position
// stays untouched. Without a mesh, or without a mesh point near it, the plan stays empty and no
// help timer is set.
CBrainPlan CombatCallHelpAt(CBrain& brain, CMatVector3 point, int32_t kind) {
  Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
  uint32_t polygon = 0;
  if (!mesh || !Navigation::FindNearestPoint(9, *mesh, point, polygon, 2))
    return MakePlan(brain, BEHAVIOUR_CALL_HELP);
  return MakePlan(brain, BEHAVIOUR_CALL_HELP, BuildCallHelp(brain, point, kind));
}

// Common to PlanBerserk and PlanMelee, which differ in the age limit they pass and in the last
// command. The stance command comes first so that the soldier is upright before he runs; without a
// target nothing is queued.
CBrainPlan CombatChase(CBrain& brain, int32_t behaviour, float maxAge, float range) {
  CBrainPlan plan = MakePlan(brain, behaviour);
  CKnowledgePlayer* target =
      brain.GetKnowledge().FindNearestByPath(maxAge, range, brain.GetPlayer().GetSide(), RELATION_HOSTILE);
  if (!target) return plan;
  plan.commands.push_back(MakeStanceCommand(STANCE_UPRIGHT));
  CPlayerCommand c;
  if (behaviour == BEHAVIOUR_BERSERK)
    c.InitIntercept(target->observedId, 10.0f);
  else
    c.InitMeleeAttack(target->observedId, 1);
  plan.commands.push_back(c);
  return plan;
}

}  // namespace

// Appends to out without clearing it. The soldier himself, when included, must pass the same side
// and flag tests as the others. Dead allies are dropped in either mode; keepDying only lets the
// dying through, which the healing choice needs.
void CollectAllies(CBrain& brain, float radius, bool includeSelf, bool keepDying,
                   std::vector<CPlayer*>& out) {
  const CPlayer& soldier = brain.GetPlayer();
  const uint32_t excluded = keepDying ? CHARFLAG_DEAD : kCombatDownFlags;
  for (const auto& [id, other] : brain.GetLevel().GetPlayers()) {
    if (!other || (!includeSelf && other == &soldier)) continue;
    if (GetSideRelation(soldier.GetSide(), other->GetSide()) != RELATION_ALLIED) continue;
    if (other->GetCharacter().flags & excluded) continue;
    if (!(CMatVector3::Distance(other->GetPosition(), soldier.GetPosition()) < radius)) continue;
    out.push_back(other);
  }
}

// Keeps the allies within 60 degrees to either side of the direction pointing from the soldier
// away from the target. With the target at bearing 0, away is 180 degrees: an ally at 170 stays,
// one at 90 is erased. WrapAngle is needed because bearings jump at half a turn: -170 minus 180 is
// -350, which really is 10 degrees.
void KeepAlliesBehind(const CMatVector3& soldier, const CMatVector3& target, std::vector<CPlayer*>& allies) {
  const float away = CombatBearing(soldier, target) + kCombatPi;
  std::erase_if(allies, [&](const CPlayer* ally) {
    return std::fabs(WrapAngle(CombatBearing(soldier, ally->GetPosition()) - away)) > 60.0f * kCombatDegree;
  });
}

// Takes the first clear part in the order 1, 0, 2. Part 3 is the fallback and is returned without
// looking at its flag, so the result is a valid index even when no part is clear.
int32_t ChooseBodyPart(const bool partClear[4]) {
  if (partClear[1]) return 1;
  if (partClear[0]) return 0;
  if (partClear[2]) return 2;
  return 3;
}

// Picks a target from the soldier's present pose, may refuse it for distance, may swap to a
// crouched choice, and then queues direct fire, suppressive fire or nothing. A refusal text is set
// when a target was found but no shot was queued; without any target the plan is empty and carries
// no refusal from here.
CBrainPlan PlanAttack(CBrain& brain, uint8_t rangeCheck) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_ATTACK);
  CKnowledgeAI& knowledge = brain.GetKnowledge();
  if (knowledge.GetPlayers().empty()) return plan;
  const CPlayer& soldier = brain.GetPlayer();
  const CCombat& level = brain.GetLevel();
  CAttackerPose attacker;
  attacker.InitFromPlayer(soldier);
  CTargetEvaluation choice = SelectBestTarget(attacker, knowledge.GetPlayers(), level, true);
  if (!choice.record || choice.record->observedId == -1) return plan;

  if (rangeCheck) {
    // The chance to refuse rises from 0 at ten times the weapon's best range to 1 at twice that
    // distance. With bestRange 4, r is 40: a target at 50 is refused with chance (50 - 40) / 40 =
    // 0.25, one at 80 with chance 1.
    const float d = CMatVector3::Distance(soldier.GetPosition(), choice.record->position);
    const float r = 10.0f * CombatBestRange(soldier);
    // Without a range every target is out of it.
    const float abort = r > 0.0f ? std::clamp((d - r) / r, 0.0f, 1.0f) : 1.0f;
    if (CombatUniform(brain) < abort) {
      plan.refusal = kAttackRefusedOutOfRange;
      return plan;
    }
  }

  // With allies close behind him, a standing soldier tries the target choice again from a crouch.
  // The crouched choice may be another target, and it replaces the standing one only if it has a
  // real chance to hit.
  if (soldier.GetStance() >= STANCE_UPRIGHT) {
    std::vector<CPlayer*> allies;
    CollectAllies(brain, 15.0f, false, false, allies);
    KeepAlliesBehind(soldier.GetPosition(), choice.record->position, allies);
    if (!allies.empty()) {
      CAttackerPose crouched = attacker;
      crouched.SetStance(STANCE_CROUCHING);
      const CTargetEvaluation low = SelectBestTarget(crouched, knowledge.GetPlayers(), level, true);
      if (low.record && low.record->observedId != -1 && low.chance > kCombatLimit) {
        choice = low;
        plan.commands.push_back(MakeStanceCommand(STANCE_CROUCHING));
      }
    }
  }

  CPlayerCommand c;
  // A crouched choice has already passed this same limit, so a queued crouch is always followed by
  // an attack, and an empty command list below means that nothing is to be fired.
  if (choice.chance > kCombatLimit) {
    c.InitAttackPlayer(choice.record->observedId, ChooseBodyPart(choice.partClear));
    plan.commands.push_back(c);
  } else if (choice.inCover && static_cast<int>(std::floor(CombatUniform(brain) * 5.0f)) != 0) {
    // The draw times five, rounded down, is 0 for draws below 0.2, so a covered target is
    // suppressed about four times in five. The shot goes to the remembered pose, not to where the
    // target is now.
    c.InitAttackPosition(MakeRememberedPose(*choice.record).GetBodyPoint(3, true));
    plan.commands.push_back(c);
  }
  if (plan.commands.empty()) {
    // Nothing to fire: a target beyond the soldier's engagement range is out of range, any other has no line.
    plan.commands.clear();
    const float d = CMatVector3::Distance(attacker.GetPosition(), choice.record->position);
    plan.refusal = d > GetEngagementRange(soldier) ? kAttackRefusedOutOfRange : kAttackRefusedNoLine;
  }
  return plan;
}

CBrainPlan PlanAimAtThreat(CBrain& brain) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_GUARD);
  const CKnowledgePlayer* threat = brain.GetKnowledge().FindTopThreat();
  if (!threat) return plan;
  plan.commands.push_back(MakeRotateToCommand(threat->position));
  plan.commands.push_back(MakeWaitCommand(kAimAtThreatWait));
  return plan;
}

// Works with older sightings than melee does: the age limit handed on is 3 here and 1 there.
CBrainPlan PlanBerserk(CBrain& brain, float range) {
  return CombatChase(brain, BEHAVIOUR_BERSERK, 3.0f, range);
}

CBrainPlan PlanMelee(CBrain& brain, float range) { return CombatChase(brain, BEHAVIOUR_MELEE, 1.0f, range); }

// The reach is the sum of two character values taken as a distance, so 60 and 50 reach a target up
// to 110 away. It is measured from where the soldier stands now, not from a later throw spot. An
// ally other than himself who is within 50 of the target forbids the throw, unless that ally is
// dying or dead.
bool IsInGrenadeRange(CBrain& brain, const CMatVector3& target) {
  const CPlayer& soldier = brain.GetPlayer();
  const CWorldCharacter& character = soldier.GetCharacter();
  const float reach = static_cast<float>(character.GetEffectiveValue(CHARVAL_STRENGTH) +
                                         character.GetEffectiveValue(CHARVAL_AGILITY));
  if (CMatVector3::Distance(soldier.GetPosition(), target) > reach) return false;
  for (const auto& [id, other] : brain.GetLevel().GetPlayers()) {
    if (!other || other == &soldier || (other->GetCharacter().flags & kCombatDownFlags)) continue;
    if (GetSideRelation(soldier.GetSide(), other->GetSide()) != RELATION_ALLIED) continue;
    if (CMatVector3::Distance(other->GetPosition(), target) < 50.0f) return false;
  }
  return true;
}

// Tests remembered flags and positions, so a target can be one the soldier no longer sees. The
// list keeps the order of the knowledge, and PlanGrenade tries it in that order.
void CollectGrenadeTargets(CBrain& brain, std::vector<CMatVector3>& out) {
  const int32_t side = brain.GetPlayer().GetSide();
  for (const CKnowledgePlayer& record : brain.GetKnowledge().GetPlayers()) {
    if ((record.flags & kCombatDownFlags) || GetSideRelation(side, record.side) != RELATION_HOSTILE) continue;
    if (IsInGrenadeRange(brain, record.position)) out.push_back(record.position);
  }
}

void CollectThrowSpots(CBrain& brain, const CMatVector3& target, std::vector<CMatVector3>& out) {
  const CMatVector3 from = brain.GetPlayer().GetPosition();
  // The present position goes in first, so PlanGrenade prefers a throw without a walk. It also
  // needs no mesh and remains the only spot when the return below is taken.
  out.push_back(from);
  Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
  const CMatVector3 towards = from - target;
  const float length = towards.Length();
  if (!mesh || !(length > kCombatLimit)) return;
  // The spots lie 10 and 20 from the target on the line towards the soldier. With the target at x
  // = 0 and the soldier at x = 100 they are x = 10 and x = 20, kept only if they snap to the mesh
  // and can be reached from him.
  for (float distance : {10.0f, 20.0f}) {
    CMatVector3 spot = target + towards * (distance / length);
    if (SnapAndCheckReach(*mesh, spot, from)) out.push_back(spot);
  }
}

// Approximates the rising part of a throw with a fan of straight rays, 70 long, from the throwing
// point of an upright pose. One blocked ray fails the whole arc. Points directly above each other
// have no horizontal direction to throw in and fail as well.
bool IsThrowArcClear(const CMatVector3& aimPoint, const CMatVector3& standPoint, int32_t senderId) {
  CMatVector3 h = aimPoint - standPoint;
  h.y = 0.0f;
  const float length = h.Length();
  if (!(length > kCombatLimit)) return false;
  h *= 1.0f / length;
  const CMatVector3 side = Cross(kCombatUp, h).Normalized();
  CPlayerPose pose;
  pose.InitFromValues(senderId, standPoint, STANCE_UPRIGHT, h, true);
  pose.SetAimPoint(aimPoint);
  const CMatVector3 origin = pose.GetBodyPoint(CPlayerPose::kPointThrow, true);
  // Turning the up vector about this side axis tips it towards the aim point. The first ray leans
  // 15 degrees from the vertical, and each later one 5 more, so the eighth leans 50.
  CMatVector3 direction = CombatRotate(kCombatUp, side, 15.0f * kCombatDegree);
  for (int ray = 0; ray < 8; ++ray) {
    if (CRaycast::IsBlocked(origin + direction * 70.0f, origin, CRaycast::RAY_SAMPLE_LINE, senderId,
                            CRaycast::kSenderSoldier))
      return false;
    direction = CombatRotate(direction, side, 5.0f * kCombatDegree);
  }
  return true;
}

// Takes the first target and spot that work instead of comparing them all. The walk is queued
// before the throw because the throw is built for that spot.
CBrainPlan PlanGrenade(CBrain& brain, int32_t) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_GRENADE);
  std::vector<CMatVector3> targets;
  CollectGrenadeTargets(brain, targets);
  CPlayer& soldier = brain.GetPlayer();
  const int32_t id = soldier.GetId();
  for (const CMatVector3& target : targets) {
    std::vector<CMatVector3> spots;
    CollectThrowSpots(brain, target, spots);
    for (const CMatVector3& spot : spots) {
      // The second call swaps the ends and casts the fan from the target back towards the spot, so
      // obstacles near the landing end rule the throw out too.
      if (!IsThrowArcClear(target, spot, id) || !IsThrowArcClear(spot, target, id)) continue;
      plan.commands.push_back(MakeGotoCommand(spot, 1));
      CPlayerCommand throwing;
      throwing.InitThrowGrenade(spot, target, 0.7853982f);
      plan.commands.push_back(throwing);
      CCharacterEvent event;
      InitCharacterEventAtOrigin(event, 77, 0.2f);
      // The event and the grenadeUsed mark are set as soon as the plan is built, so calling this
      // builder has an effect even if the brain then drops the plan.
      CWorldCharacter::PostEvent(soldier.GetCharacter().events, event);
      brain.GetInfo().grenadeUsed = 1;
      return plan;
    }
  }
  return plan;
}

// Returns a player id, or -1 for nobody. An injured soldier picks himself before anything else,
// even under fire. Otherwise dying allies come before wounded ones, and the wounded are considered
// only when nobody in the radius is dying.
int32_t ChooseHealPatient(CBrain& brain, float radius, float healthRatio) {
  CPlayer& soldier = brain.GetPlayer();
  if (soldier.GetCharacter().flags & CHARFLAG_INJURED) return soldier.GetId();
  std::vector<CPlayer*> allies;
  CollectAllies(brain, radius, true, true, allies);
  std::vector<CPlayer*> dying, wounded;
  for (CPlayer* ally : allies) {
    if (ally->GetCharacter().flags & CHARFLAG_DYING)
      dying.push_back(ally);
    else if (GetHealthRatio(ally->GetCharacter()) < healthRatio)
      wounded.push_back(ally);
  }
  const std::vector<CPlayer*>& pool = dying.empty() ? wounded : dying;
  // Nobody to heal: no draw from an empty list.
  if (pool.empty()) return -1;
  // The draw is scaled to an index and cut to a whole number: 0.7 with three patients gives 2.1,
  // so index 2. The minimum keeps a draw that rounds up to 1 inside the list.
  const size_t index = std::min(pool.size() - 1, static_cast<size_t>(CombatUniform(brain) * pool.size()));
  CPlayer* pick = pool[index];
  // The soldier is in the pool too. Drawing himself under fire ends the choice without a second
  // draw, even if others could be healed.
  if (pick == &soldier && brain.GetKnowledge().IsUnderFire()) return -1;
  return pick->GetId();
}

CBrainPlan PlanHeal(CBrain& brain, float radius, float healthRatio) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_HEAL);
  // Failing here also skips the random draw of the patient choice.
  if (!EquipHealingItem(brain.GetInfo())) return plan;
  const int32_t patient = ChooseHealPatient(brain, radius, healthRatio);
  if (patient < 0) return plan;
  plan.commands.push_back(MakeHealCommand(patient));
  return plan;
}

// The listeners normally include the caller, which is why BuildCallHelp asks for at least two. The
// builders here pass kind 1 for a downed ally, 0 for an enemy and 2 for a contact.
CSharedCommand MakeHelpCall(CBrain& brain, const CMatVector3& point, int32_t kind) {
  const CPlayer& soldier = brain.GetPlayer();
  CSharedCommand call;
  call.callerId = soldier.GetId();
  call.kind = kind;
  call.callerPosition = soldier.GetPosition();
  call.targetPosition = point;
  std::vector<CPlayer*> listeners;
  CollectAllies(brain, 200.0f, true, false, listeners);
  for (const CPlayer* listener : listeners) call.heard.push_back(listener->GetId());
  return call;
}

// Returns no commands while the soldier's help timer is zero or more; it has to be below zero.
// Otherwise the commands are an optional turn, standing up and the call itself.
CCommandList BuildCallHelp(CBrain& brain, const CMatVector3& point, int32_t kind) {
  CCommandList commands;
  if (!(brain.GetInfo().helpTimer < 0.0f)) return commands;
  const CSharedCommand call = MakeHelpCall(brain, point, kind);
  // Done before the listener count is checked, so a call that nobody else would hear still starts
  // the caller's timer and is not attempted again at once.
  CombatSetHelpTimers(brain, call);
  if (call.heard.size() < 2) return commands;
  CPlayer& soldier = brain.GetPlayer();
  if (Navigation::CNavMoveEntity* agent = soldier.GetAgent()) {
    CMatVector3 from;
    agent->GetPosition(from);
    std::vector<Navigation::CNavPathPoint> path = Navigation::MakeStraightPath(from, point);
    if (agent->GetNavMesh().FindPathBetween(path, agent->GetPathClass())) {
      for (const Navigation::CNavPathPoint& corner : path) {
        // The path begins at the soldier, so corners within 10 of him are passed over. He turns to
        // the first one further off and thus faces the way to the point, which may lead round a
        // wall. Without an agent or a path the turn is left out.
        if (CMatVector3::Distance(corner.position, soldier.GetPosition()) > 10.0f) {
          commands.push_back(MakeRotateToCommand(corner.position));
          break;
        }
      }
    }
  }
  commands.push_back(MakeStanceCommand(STANCE_UPRIGHT));
  CPlayerCommand c;
  c.InitCallHelp(point, kind);
  commands.push_back(c);
  return commands;
}

// Looks only at the first fallen ally on the list and uses his actual position in the level, not a
// remembered one.
CBrainPlan PlanCallHelpForDownedAlly(CBrain& brain) {
  const std::vector<int32_t>& downed = brain.GetKnowledge().GetFallenAllies();
  const CPlayer* ally = downed.empty() ? nullptr : brain.GetLevel().GetPlayer(downed.front());
  if (!ally) return MakePlan(brain, BEHAVIOUR_CALL_HELP);
  return CombatCallHelpAt(brain, ally->GetPosition(), 1);
}

// Accepts a threat up to an age just below 30, whereas PlanCallHelpForContact wants one below 3.
// Both take only the top threat, so a fresher record further down the list does not help.
CBrainPlan PlanCallHelpForEnemy(CBrain& brain) {
  const CKnowledgePlayer* threat = brain.GetKnowledge().FindTopThreat();
  if (!threat || !(threat->age < 30.0f)) return MakePlan(brain, BEHAVIOUR_CALL_HELP);
  return CombatCallHelpAt(brain, threat->position, 0);
}

CBrainPlan PlanCallHelpForContact(CBrain& brain) {
  const CKnowledgePlayer* threat = brain.GetKnowledge().FindTopThreat();
  if (!threat || !(threat->age < 3.0f)) return MakePlan(brain, BEHAVIOUR_CALL_HELP);
  return CombatCallHelpAt(brain, threat->position, 2);
}

CBrainPlan PlanInvestigate(CBrain& brain, float freshnessChance, float range, float longestWait) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_INVESTIGATE);
  CKnowledgeAI& knowledge = brain.GetKnowledge();
  // The draw decides between the freshest record and the top threat: a freshnessChance of 0.25
  // picks the freshest about one time in four. There is no fallback from one to the other.
  const CKnowledgePlayer* record =
      CombatUniform(brain) < freshnessChance ? knowledge.FindFreshest() : knowledge.FindTopThreat();
  if (!record) return plan;
  Navigation::CNavMoveEntity* agent = brain.GetPlayer().GetAgent();
  // Without an agent there is no path either.
  if (!agent || Navigation::CNavMoveEntity::GetPathLengthTo(*agent, record->position) > range) return plan;
  CMatVector3 point = record->position;
  CReachParameters reach;
  // Mode 0 asks for a navigation ray from the target to the point. If three tries find none, the
  // soldier only turns towards the record, and the wait follows in either case.
  reach.mode = 0;
  reach.radius = range;
  reach.tries = 3;
  if (FindReachablePointNear(brain, point, reach))
    plan.commands.push_back(MakeGotoCommand(point, 1));
  else
    plan.commands.push_back(MakeRotateToCommand(record->position));
  // Spreads the wait evenly between 0.5 and longestWait: with a longest wait of 3 and a draw of
  // 0.4 it is 0.5 + 2.5 * 0.4 = 1.5.
  plan.commands.push_back(MakeWaitCommand(0.5f + (longestWait - 0.5f) * CombatUniform(brain)));
  return plan;
}

CBrainPlan PlanEvadeGrenade(CBrain& brain) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_EVADE_GRENADE);
  // The draw is made only when a grenade threatens, and the soldier reacts to it with chance 0.3
  // per call. The commands are those of PlanFlee, but the plan keeps its own behaviour.
  if (brain.GetKnowledge().FindThreateningGrenade() && CombatUniform(brain) < 0.3f)
    AppendPlanCommands(plan.commands, PlanFlee(brain));
  return plan;
}

// The stance part is scaled by 0.2 and the travel term by 2, so being near usually outweighs the
// stance. With accuracy 0.8 in stance 2, no stance change, travel term 0.5 and target term 0.3 the
// score is 0.16 + 1.0 + 0.3 = 1.46. Each step of stance change costs 0.022.
float GetAttackStanceScore(CBrain& brain, int32_t stance, float travelTerm, float targetTerm) {
  const CPlayer& soldier = brain.GetPlayer();
  const CItemDescription* weapon = CombatWeapon(soldier);
  const int32_t i = std::clamp(stance, 0, 3);
  const float accuracy = weapon ? weapon->GetWeapon().stanceFactors[i] : 0.0f;
  const float change = static_cast<float>(std::abs(soldier.GetStance() - i));
  return (accuracy - kAttackStanceWeights[i] * 0.5f - change * 0.11f) * 0.2f + travelTerm * 2.0f + targetTerm;
}

// A target that can be hit counts with its value times the chance. One that can only be suppressed
// counts with a hundredth of its value, so it rarely beats a real shot.
float GetAttackTargetTerm(const CTargetEvaluation& choice) {
  if (!choice.record) return 0.0f;
  if (choice.chance > kCombatLimit) return choice.record->aiValue2 * choice.chance;
  return choice.inCover ? choice.record->aiValue2 * 0.01f : 0.0f;
}

namespace {

// The most the target term can be at the point: a record in range gives at most its value times
// 1 - distance / range, one in cover a hundredth of its value. The stance score grows with the target term,
// so the searches look at a spot or stance only when its bound can beat what they have.
float CombatTargetBound(CBrain& brain, const CMatVector3& point) {
  // This must never fall below what GetAttackTargetTerm can give at the point, or the searches
  // would drop a spot that should win; a change to the target scoring has to be matched here. A
  // record of value 1 at distance 30 with range 100 bounds the term at 0.7.
  const CPlayer& soldier = brain.GetPlayer();
  CPlayerPose probe;
  probe.InitFromValues(soldier.GetId(), point, STANCE_UPRIGHT, CMatVector3(1, 0, 0), true);
  const CAttackerPose attacker = CombatAttackerAt(soldier, probe);
  float term = 0.0f;
  for (const CKnowledgePlayer& record : brain.GetKnowledge().GetPlayers()) {
    if (record.flags & (2u | 4u)) continue;
    const float distance = CMatVector3::Distance(attacker.GetPosition(), record.position);
    if (record.age > 2.0f || distance > attacker.range || !(attacker.range > 0.0f)) continue;
    term = std::max({term, record.aiValue2 * (1.0f - distance / attacker.range), record.aiValue2 * 0.01f});
  }
  return term;
}

// The bound of the stance's score (of every stance for -1), given the bound of the target term.
float CombatStanceBound(CBrain& brain, int32_t stance, float travelTerm, float targetBound) {
  // The same cut as in ScoreAttackPosition, where a target term below the limit makes the score 0
  // whatever the travel term says.
  if (targetBound < kCombatLimit) return 0.0f;
  float most = 0.0f;
  for (int32_t s = stance < 0 ? 0 : stance; s <= (stance < 0 ? 3 : stance); ++s)
    most = std::max(most, GetAttackStanceScore(brain, s, travelTerm, targetBound));
  return most;
}

// Falls from 1 where the soldier stands to 0 at a straight distance of 60 and stays 0 beyond: 15
// away gives 0.75.
float CombatTravelTerm(const CPlayer& soldier, const CMatVector3& point) {
  return 1.0f - std::clamp(CMatVector3::Distance(soldier.GetPosition(), point) / 60.0f, 0.0f, 1.0f);
}

}  // namespace

// Tries the four stances at one point and returns the best. The tests run from cheap to costly:
// the bound, the free spot, the wall clearance and last the target choice. toBeat is the best
// score of other spots, below which a stance is not worth casting rays for.
CAttackCandidate ScoreAttackPosition(CBrain& brain, const CMatVector3& point, float travelDistance,
                                     float toBeat) {
  CAttackCandidate best;
  best.pose.InitFromValues(brain.GetPlayer().GetId(), point, STANCE_UPRIGHT, CMatVector3(1, 0, 0), true);
  best.travelDistance = travelDistance;
  const CPlayer& soldier = brain.GetPlayer();
  const CCombat& level = brain.GetLevel();
  const float travelTerm = CombatTravelTerm(soldier, point);
  const auto& records = brain.GetKnowledge().GetPlayers();
  const float targetBound = CombatTargetBound(brain, point);
  bool free = false;
  for (int32_t stance = 0; stance < 4; ++stance) {
    // The target choice casts dozens of rays: a stance that cannot win is not looked at.
    const float most = CombatStanceBound(brain, stance, travelTerm, targetBound);
    // A stance must beat the best of this spot, but may equal toBeat, because
    // FindBestAttackPosition settles ties between spots by their drawing order.
    if (!(most > best.score) || most < toBeat) continue;
    if (!free) {
      // Checked once, and only when some stance is worth a look. Nothing has been scored yet at
      // this point, so an occupied spot returns a candidate without a target.
      if (!IsSpotFree(brain, point, kCombatSpotRadius)) return best;
      free = true;
    }
    if (stance == STANCE_LYING && !HasWallClearance(point, brain)) continue;
    CPlayerPose pose;
    pose.InitFromValues(soldier.GetId(), point, stance, CMatVector3(1, 0, 0), true);
    // Suppressive fire counts, so that a target which can only be suppressed gives the 0.01 share.
    const CTargetEvaluation choice = SelectBestTarget(CombatAttackerAt(soldier, pose), records, level, true);
    const float targetTerm = GetAttackTargetTerm(choice);
    // Without a usable target the score is 0; otherwise the travel term alone would make an empty
    // spot nearby look good.
    const float score =
        targetTerm < kCombatLimit ? 0.0f : GetAttackStanceScore(brain, stance, travelTerm, targetTerm);
    if (score > best.score) {
      best.pose = pose;
      best.target = choice.record;
      best.score = score;
    }
  }
  return best;
}

// Lays five points, 10 apart, on a line across the direction to the threat, at the weapon's
// preferred distance from the soldier or at the threat if that is nearer. With the soldier at the
// origin, the threat at x = 100 and bestRange 4, they lie at x = 40 and z = -20 to 20. Points that
// cannot be reached, or are not nearer than radius, are dropped.
void CollectFlankPoints(CBrain& brain, float radius, std::vector<CAttackCandidate>& out) {
  const CKnowledgePlayer* threat = brain.GetKnowledge().FindTopThreat();
  Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
  if (!threat || !mesh) return;
  const CPlayer& soldier = brain.GetPlayer();
  const CMatVector3 from = soldier.GetPosition();
  CMatVector3 v = threat->position - from;
  v.y = 0.0f;
  const float distance = v.Length();
  if (!(distance >= kCombatLimit)) return;
  v *= 1.0f / distance;
  const CMatVector3 side(-v.z, 0.0f, v.x);
  const CMatVector3 centre = from + v * std::min(10.0f * CombatBestRange(soldier), distance);
  for (int k = -2; k <= 2; ++k) {
    CMatVector3 point = centre + side * (static_cast<float>(k) * 10.0f);
    if (!SnapAndCheckReach(*mesh, point, from)) continue;
    const float travel = CMatVector3::Distance(point, from);
    if (!(travel < radius)) continue;
    CAttackCandidate candidate;
    candidate.pose.InitFromValues(soldier.GetId(), point, soldier.GetStance(), CMatVector3(1, 0, 0), true);
    candidate.travelDistance = travel;
    out.push_back(candidate);
  }
}

// Gathers spots from random grid points, the flank points and the centre, and scores them with
// ScoreAttackPosition. The index in spots is the drawing order that decides ties, so the order of
// these three sources affects the result.
CAttackCandidate FindBestAttackPosition(CBrain& brain, const CPlacement& placement) {
  const CMatVector3& centre = placement.position;
  const float radius = placement.heading;  // the placement's second field carries the search radius
  // The spots in the order they are drawn: the first of the best scores wins.
  std::vector<std::pair<CMatVector3, float>> spots;
  if (CGrid* grid = brain.GetLevel().GetGrid()) {
    std::vector<CGridPoint*> points;
    grid->GetPointsNear(centre, radius, points, GetNavigationClass(brain.GetPlayer()));
    // The travel estimates live in the points until the next query: copy them first.
    std::vector<std::pair<CMatVector3, float>> near;
    near.reserve(points.size());
    for (const CGridPoint* point : points) near.emplace_back(point->ground, point->scratchDistance);
    // Picks three points on average: 60 points give each a chance of 0.05. With three or fewer the
    // chance is at least 1. The limit of five favours points early in the grid's order.
    const float chance = near.empty() ? 0.0f : 3.0f / static_cast<float>(near.size());
    for (const auto& spot : near) {
      if (spots.size() >= 5) break;
      if (CombatUniform(brain) < chance) spots.push_back(spot);
    }
  }
  if (radius > kCombatLimit) {
    std::vector<CAttackCandidate> flanks;
    CollectFlankPoints(brain, radius, flanks);
    for (const CAttackCandidate& flank : flanks)
      spots.emplace_back(flank.pose.GetPosition(), flank.travelDistance);
  }
  // The centre is always added, so there is a spot to score even without a grid or a threat. Being
  // last, it loses ties.
  spots.emplace_back(centre, 0.0f);
  // Scored best bound first, a spot whose bound is below the best score so far is left out; ties go to
  // the spot drawn first, as in drawing order.
  struct SBound {
    float most;
    size_t index;
  };
  std::vector<SBound> order;
  order.reserve(spots.size());
  const CPlayer& soldier = brain.GetPlayer();
  for (size_t i = 0; i < spots.size(); ++i)
    order.push_back({CombatStanceBound(brain, -1, CombatTravelTerm(soldier, spots[i].first),
                                       CombatTargetBound(brain, spots[i].first)),
                     i});
  std::stable_sort(order.begin(), order.end(),
                   [](const SBound& a, const SBound& b) { return a.most > b.most; });
  CAttackCandidate best;
  // An index past the end means that no spot has won yet; the tests below rely on that.
  size_t bestIndex = spots.size();
  for (const SBound& spot : order) {
    // The bounds are sorted downwards, so once one is below the best score no later spot can win.
    // With a best of 1.5 from index 4, a bound of 1.4 ends the loop. A bound of exactly 1.5 is
    // skipped at index 6, but scored at index 2, which could still win the tie.
    if (spot.most < best.score) break;
    if (spot.most == best.score && spot.index > bestIndex) continue;
    const CAttackCandidate candidate =
        ScoreAttackPosition(brain, spots[spot.index].first, spots[spot.index].second, best.score);
    const bool earlier = bestIndex < spots.size() && spot.index < bestIndex;
    if (candidate.score > best.score || (candidate.score == best.score && earlier)) {
      best = candidate;
      bestIndex = spot.index;
    }
  }
  return best;
}

// Moves the soldier to the best spot around the placement and turns him to the target found for
// it. The plan stays empty without a weapon, with one of weaponClass 3, or when no spot scores
// above 0.
CBrainPlan PlanTakeAttackPosition(CBrain& brain, const CPlacement& placement) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_TAKE_ATTACK_POS);
  const CItemDescription* weapon = CombatWeapon(brain.GetPlayer());
  if (!weapon || weapon->GetWeapon().weaponClass == 3) return plan;
  const CAttackCandidate best = FindBestAttackPosition(brain, placement);
  // The best spot is where the soldier stands: there is nothing to take, and the contact routine's attack
  // that follows fires from here instead of a lone turn to the target.
  if (!(best.score > 0.0f) || IsStandingAt(brain.GetPlayer(), best.pose.GetPosition())) return plan;
  const CCommandList move = BuildMoveToPose(brain, best.pose, best.travelDistance);
  plan.commands.assign(move.begin(), move.end());
  // The candidate poses are built with a fixed direction, so it is this command after the move
  // that makes the soldier face the target.
  if (best.target) plan.commands.push_back(MakeRotateToCommand(best.target->position));
  return plan;
}

}  // namespace Logic::BK
