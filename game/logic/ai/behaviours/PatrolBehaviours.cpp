/*
 * Turns the calm and frightened behaviours of a soldier into command plans: going back to the
 * post, walking waypoints, strolling, begging, keeping a distance and fleeing. The Plan functions
 * read the brain's post, waypoint or knowledge, build a command list from the shared movement
 * blocks and hand it to MakePlan; when a precondition fails they mostly return a plan without
 * commands. PlanRunToFrom and PlanFlee share BuildFleeRoute, which picks a polygon by
 * ScoreFleePolygon. Random choices come from the brain's own generator, so adding or reordering
 * draws shifts the later ones.
 */
#include "game/logic/ai/behaviours/PatrolBehaviours.h"

#include <vector>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {

// Costs and lengths below this count as zero, which keeps them out of the divisions below.
constexpr float kPatrolEpsilon = 1.1920929e-7f;
constexpr float kPatrolReturnDistance = 20.0f;
constexpr float kPatrolBegDistance = 30.0f;
constexpr float kPatrolRunHomeDistance = 250.0f;
constexpr float kPatrolRunKnownAge = 5.0f;
constexpr float kPatrolRunKnownDistance = 150.0f;
constexpr float kPatrolRunFleeRadius = 100.0f;
constexpr float kPatrolFleeRadius = 400.0f;
constexpr int kPatrolFleeClass = 4;
constexpr int kPatrolFleeDraws = 10;
constexpr float kPatrolFleeSpread = 40.0f;

float PatrolUniform(CBrain& brain) { return static_cast<float>(brain.NextUniform()); }
float PatrolLerp(float a, float b, float u) { return a + (b - a) * u; }

// Where the soldier's move agent stands; false without an agent.
bool PatrolAgentPosition(CBrain& brain, CMatVector3& out) {
  Navigation::CNavMoveEntity* agent = brain.GetPlayer().GetAgent();
  if (!agent) return false;
  agent->GetPosition(out);
  return true;
}

// Only these character kinds beg.
bool PatrolBegs(int32_t kind) { return kind == 1 || kind == 3; }

}  // namespace

// Exactly 20 from the post still counts as being there and gives no walk; at 21 he walks back.
CBrainPlan PlanReturnToGuardPos(CBrain& brain) {
  const CMatVector3& post = brain.GetInfo().target.post;
  if (CMatVector3::Distance(brain.GetPlayer().GetPosition(), post) <= kPatrolReturnDistance)
    return MakePlan(brain, BEHAVIOUR_RETURN_TO_GUARD_POS);
  return MakePlan(brain, BEHAVIOUR_RETURN_TO_GUARD_POS, BuildWalkTo(post));
}

CBrainPlan PlanWanderToWaypoint(CBrain& brain) {
  CMatVector3 waypoint;
  if (!brain.GetInfo().GetCurrentWaypoint(waypoint)) return MakePlan(brain, BEHAVIOUR_WANDER_OVER_MAP);
  return MakePlan(brain, BEHAVIOUR_WANDER_OVER_MAP, BuildWalkTo(waypoint));
}

CBrainPlan PlanLeaveMap(CBrain& brain) {
  // The army takes the soldier out of the level at its next update.
  brain.GetControl().SetLeft(true);
  // The flag does the work; the plan itself carries no commands and borrows the wander behaviour.
  return MakePlan(brain, BEHAVIOUR_WANDER_OVER_MAP);
}

CBrainPlan PlanStrollAround(CBrain& brain, float radius, float crouchChance, float shortestWait,
                            float longestWait) {
  // A copy, because FindReachablePointNear overwrites the point it is given and the post must stay
  // as it is.
  CMatVector3 point = brain.GetInfo().target.post;
  if (!FindReachablePointNear(brain, point, {0, radius, 3})) return MakePlan(brain, BEHAVIOUR_STROLL_AROUND);
  CCommandList commands = {MakeStanceCommand(2), MakeGotoCommand(point, 1)};
  // The stance comes after the Goto, so he walks upright and crouches only for the wait.
  if (PatrolUniform(brain) < crouchChance) commands.push_back(MakeStanceCommand(1));
  // A linear blend of the limits: 4 and 10 seconds with a draw of 0.25 give a wait of 5.5 seconds.
  commands.push_back(MakeWaitCommand(PatrolLerp(shortestWait, longestWait, PatrolUniform(brain))));
  return MakePlan(brain, BEHAVIOUR_STROLL_AROUND, commands);
}

CBrainPlan PlanBeg(CBrain& brain) {
  CPlayer& soldier = brain.GetPlayer();
  if (!PatrolBegs(soldier.GetCharacter().GetDefinition().npcType)) return MakePlan(brain, BEHAVIOUR_BEG);
  std::vector<CPlayer*> allied;
  brain.GetLevel().GetPlayersByRelation(allied, 0, 0);
  const CPlayer* first = nullptr;
  // Takes the first living player within 30 in list order, which need not be the nearest one.
  for (const CPlayer* p : allied) {
    if (p == &soldier || (p->GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD))) continue;
    if (CMatVector3::Distance(p->GetPosition(), soldier.GetPosition()) > kPatrolBegDistance) continue;
    first = p;
    break;
  }
  if (!first) return MakePlan(brain, BEHAVIOUR_BEG);
  // Body type 2 always begs crouched and uses up no draw; the others crouch half of the time.
  const bool low = soldier.GetBodyPoints().GetBodyType() == 2 || PatrolUniform(brain) < 0.5f;
  CPlayerCommand beg;
  beg.InitBeg(1.5f + 4.0f * PatrolUniform(brain));
  return MakePlan(brain, BEHAVIOUR_BEG,
                  {MakeRotateToCommand(first->GetPosition()), MakeStanceCommand(low ? 1 : 2), beg});
}

// Keeps the soldier between nearDistance and farDistance of the nearest known player. Beyond the
// far limit he closes in, inside the near limit he runs off, and in between, both limits included,
// he mostly just turns to face the player.
CBrainPlan PlanRunToFrom(CBrain& brain, const CRunToFromRequest& request) {
  const CMatVector3 own = brain.GetPlayer().GetPosition();
  const CMatVector3& post = brain.GetInfo().target.post;
  const float n = request.nearDistance, f = request.farDistance;
  // The draw is made only when he is more than 250 from the post, and then sends him home in about
  // three calls of ten, before any knowledge is looked at.
  if (CMatVector3::Distance(own, post) > kPatrolRunHomeDistance && PatrolUniform(brain) < 0.3f)
    return MakePlan(brain, BEHAVIOUR_RUN_TO_FROM, {MakeStanceCommand(2), MakeGotoCommand(post, 0)});
  const CKnowledgePlayer* known =
      brain.GetKnowledge().FindNearestByPath(kPatrolRunKnownAge, kPatrolRunKnownDistance, 0, 0);
  if (!known) return MakePlan(brain, BEHAVIOUR_RUN_TO_FROM);
  const CMatVector3 target = known->position;
  const CMatVector3 away = own - target;
  const float l = away.Length();
  CCommandList commands;
  if (l > f) {
    CPlayerCommand intercept;
    // The intercept stops at a random distance inside the band: limits 50 and 100 with a draw of
    // 0.5 ask for 75.
    intercept.InitIntercept(known->observedId, PatrolLerp(n, f, PatrolUniform(brain)));
    commands = {MakeStanceCommand(2), intercept};
  } else if (l < n) {
    // Standing on the mercenary's spot there is no direction to run in: flee instead.
    if (l >= kPatrolEpsilon) {
      // Runs straight away from the player by a distance drawn from the band. With limits 50 and
      // 100, a gap of 20 and a draw of 0.5 the point lies 75 further on, 95 from the player before
      // snapping.
      CMatVector3 point = own + away * (1.0f / l) * PatrolLerp(n, f, PatrolUniform(brain));
      Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
      // Snapping may move the point. Without a mesh, or when the point can't be reached, control
      // falls through to the flee route.
      if (mesh && SnapAndCheckReach(*mesh, point, own))
        return MakePlan(brain, BEHAVIOUR_RUN_TO_FROM,
                        {MakeStanceCommand(2), MakeGotoCommand(point, 0), MakeRotateToCommand(target)});
    }
    // The route may be empty; he then still turns and crouches where he is, unlike in PlanFlee.
    commands = BuildFleeRoute(brain, kPatrolRunFleeRadius);
    commands.push_back(MakeRotateToCommand(target));
    commands.push_back(MakeStanceCommand(1));
  } else if (PatrolUniform(brain) < 0.15f) {
    commands = {MakeStanceCommand(PatrolUniform(brain) < 0.5f ? 1 : 2)};
  } else {
    commands = {MakeRotateToCommand(target)};
  }
  return MakePlan(brain, BEHAVIOUR_RUN_TO_FROM, commands);
}

CBrainPlan PlanFlee(CBrain& brain) {
  CCommandList commands = BuildFleeRoute(brain, kPatrolFleeRadius);
  // Without a route the plan stays empty, so he does not crouch and wait as if he had got away.
  if (commands.empty()) return MakePlan(brain, BEHAVIOUR_FLEE);
  commands.push_back(MakeStanceCommand(1));
  commands.push_back(MakeWaitCommand(PatrolLerp(5.0f, 10.0f, PatrolUniform(brain))));
  return MakePlan(brain, BEHAVIOUR_FLEE, commands);
}

CBrainPlan PlanCrouchFrightened(CBrain& brain) {
  return MakePlan(brain, BEHAVIOUR_CROUCH_FRIGHTENED,
                  {MakeStanceCommand(1), MakeWaitCommand(PatrolLerp(5.0f, 10.0f, PatrolUniform(brain)))});
}

// Looks at up to ten polygons from the end of the list and keeps a better score only when a coin
// flip agrees, so flights vary. Scores 30, 50 and 40, with the flip lost on the 50, end at 40.
CCommandList BuildFleeRoute(CBrain& brain, float radius) {
  CMatVector3 from;
  Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
  if (!mesh || !PatrolAgentPosition(brain, from)) return {};
  std::vector<Navigation::CNavPolygonReach> records =
      mesh->QueryPolygons(from, radius, kPatrolFleeClass, false);
  if (records.empty()) return {};
  // Without an accepted draw the route takes the first polygon scored, never a point by the world origin.
  const Navigation::CNavPolygonReach fallback = *PeekLastEntry(records);
  Navigation::CNavPolygonReach best;
  bool found = false;
  float bestScore = 0.0f;
  for (int i = 0; i < kPatrolFleeDraws && !records.empty(); ++i) {
    const Navigation::CNavPolygonReach record = *PeekLastEntry(records);
    const float score = ScoreFleePolygon(brain, record);
    // The flip is drawn only for a better score. Starting from 0 with a strict comparison, a
    // polygon that scores 0 is never accepted here, though it can still be the fallback.
    if (score > bestScore && PatrolUniform(brain) > 0.5f) {
      bestScore = score;
      best = record;
      found = true;
    }
    records.pop_back();
  }
  if (!found) best = fallback;
  return {MakeStanceCommand(2),
          MakeGotoCommand(PickRandomPointAround(best.entry, kPatrolFleeSpread, brain), 0)};
}

// Distance dominates: 100 away at cost 200 scores 100.5, 120 away at cost 400 scores 120.3. The
// ratio mainly separates polygons about equally far away.
float ScoreFleePolygon(CBrain& brain, const Navigation::CNavPolygonReach& record) {
  if (record.cost < kPatrolEpsilon) return 0.0f;
  CMatVector3 from;
  // Lets the score work for a soldier without an agent; BuildFleeRoute has already returned in
  // that case.
  if (!PatrolAgentPosition(brain, from)) from = brain.GetPlayer().GetPosition();
  const float d = CMatVector3::Distance(from, record.entry);
  return d / record.cost + d;
}

}  // namespace Logic::BK
