/*
 * Supplies the small steps that behaviour planners share: wrapping single commands, picking and
 * checking points on the navigation mesh, and building the command lists for moving to a pose or
 * looking around. Reachability is tested either by a ray on the mesh or by a path query through
 * the soldier's agent, and a missing mesh or agent makes its test fail. Random choices draw from
 * the brain, so adding or reordering draws changes the results that follow.
 */
#include "game/logic/ai/behaviours/MovementBlocks.h"

#include <cmath>

#include "code_shared/base/CMatMatrix33.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

namespace {

constexpr float kMovementBlocksPi = 3.14159265f;
constexpr float kMovementBlocksEpsilon = 1.1920929e-7f;
// Random points are cast with the civilian class and the small search box.
constexpr int kMovementBlocksRandomClass = 4;
constexpr int kMovementBlocksExtents = 8;
constexpr int kMovementBlocksSnapClass = 1;
constexpr float kMovementBlocksWallRadius = 10.0f;
constexpr float kMovementBlocksInPlace = 1.5f;
constexpr int kMovementBlocksWalkingClass = 1;
constexpr float kMovementBlocksLookStep = 10.0f * kMovementBlocksPi / 180.0f;
constexpr int kMovementBlocksLookSteps = 18;
constexpr float kMovementBlocksLookAhead = 100.0f;
constexpr float kMovementBlocksShortDirection = 1.4210855e-14f;

// The unit x axis turned by angle radians about the vertical axis.
CMatVector3 MovementBlocksHorizontal(float angle) {
  return CMatVector3(1.0f, 0.0f, 0.0f) * CMatMatrix33::FromAxisRotation(1, angle);
}

bool MovementBlocksHasPath(CBrain& brain, const CMatVector3& to) {
  Navigation::CNavMoveEntity* agent = brain.GetPlayer().GetAgent();
  return agent && Navigation::CNavMoveEntity::HasPathTo(*agent, to);
}

}  // namespace

CPlayerCommand MakeStanceCommand(int32_t stance) {
  CPlayerCommand c;
  c.InitTakeStance(stance);
  return c;
}

CPlayerCommand MakeGotoCommand(const CMatVector3& point, int32_t mode) {
  CPlayerCommand c;
  c.InitGoto(point, mode);
  return c;
}

CPlayerCommand MakeRotateToCommand(const CMatVector3& point) {
  CPlayerCommand c;
  c.InitRotateTo(point, CMatVector3(0, 0, 0));
  return c;
}

CPlayerCommand MakeWaitCommand(float seconds) {
  CPlayerCommand c;
  c.InitWait(seconds);
  return c;
}

CPlayerCommand MakeReloadCommand() {
  CPlayerCommand c;
  c.InitReload();
  return c;
}

CPlayerCommand MakeHealCommand(int32_t patient) {
  CPlayerCommand c;
  c.InitHeal(patient);
  return c;
}

CBrainPlan MakePlan(CBrain& brain, int32_t behaviour, const CCommandList& commands) {
  CBrainPlan plan = MakePlan(brain, behaviour);
  plan.commands.assign(commands.begin(), commands.end());
  return plan;
}

// Mode 0 asks for a free ray from the point to the candidate, mode 1 for a path from the soldier;
// other modes accept no candidate. The point is overwritten only on acceptance. When all tries
// fail it stays as it was, and the result tells whether the soldier has a path to it.
bool FindReachablePointNear(CBrain& brain, CMatVector3& point, const CReachParameters& reach) {
  Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
  for (int32_t i = 0; i < reach.tries; ++i) {
    const CMatVector3 candidate = PickRandomPointAround(point, reach.radius, brain);
    bool accepted = false;
    if (reach.mode == 0)
      accepted = mesh && Navigation::Raycast(*mesh, GetNavigationClass(brain.GetPlayer()), point, candidate);
    else if (reach.mode == 1)
      accepted = MovementBlocksHasPath(brain, candidate);
    if (accepted) {
      point = candidate;
      return true;
    }
  }
  return MovementBlocksHasPath(brain, point);
}

// Angle and distance are both drawn evenly, so results gather towards the centre instead of
// spreading evenly over the disc. Draws of 0.25 and 0.5 with radius 30 give a quarter turn and
// distance 15. Without a mesh, or a mesh point near the candidate, the centre comes back
// unchanged.
CMatVector3 PickRandomPointAround(const CMatVector3& point, float radius, CBrain& brain) {
  const float angle = static_cast<float>(brain.NextUniform()) * 2.0f * kMovementBlocksPi;
  const float distance = static_cast<float>(brain.NextUniform()) * radius;
  CMatVector3 candidate = point + MovementBlocksHorizontal(angle) * distance;
  Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
  if (!mesh) return point;
  // The ray measures its free part towards the end point put on the mesh; scaling the raw candidate by it
  // would give back a point inside a solid block whenever the candidate lies in one.
  uint32_t polygon = 0;
  if (!Navigation::FindNearestPoint(kMovementBlocksExtents, *mesh, candidate, polygon,
                                    kMovementBlocksRandomClass))
    return point;
  float fraction = 0.0f;
  mesh->Raycast(point, candidate, fraction, kMovementBlocksRandomClass, kMovementBlocksExtents);
  // If the ray is free for 0.4 of the way, the result lies 40 percent of the way to the candidate,
  // short of the obstacle.
  return point + (candidate - point) * fraction;
}

// The point stays moved onto the mesh even when the ray then fails, so a caller that needs the
// original must keep a copy.
bool SnapAndCheckReach(Navigation::CNavMesh& mesh, CMatVector3& point, const CMatVector3& from) {
  uint32_t polygon = 0;
  if (!Navigation::FindNearestPoint(kMovementBlocksExtents, mesh, point, polygon, kMovementBlocksSnapClass))
    return false;
  float fraction = 0.0f;
  return mesh.Raycast(from, point, fraction, kMovementBlocksSnapClass, kMovementBlocksExtents);
}

// A missing mesh or a failed search counts as no clearance. The distance must reach the full 10,
// so a wall at 9.9 refuses.
bool HasWallClearance(const CMatVector3& point, CBrain& brain) {
  Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
  float distance = 0.0f;
  return mesh &&
         Navigation::FindDistanceToWall(*mesh, point, distance, kMovementBlocksWallRadius,
                                        kMovementBlocksSnapClass) &&
         distance >= kMovementBlocksWallRadius;
}

int GetNavigationClass(const CPlayer& player) {
  const Navigation::CNavMoveEntity* agent = player.GetAgent();
  return agent ? agent->GetPathClass() : kMovementBlocksWalkingClass;
}

bool IsStandingAt(const CPlayer& player, const CMatVector3& point) {
  return CMatVector3::Distance(player.GetPosition(), point) <= kMovementBlocksInPlace;
}

bool IsSpotFree(CBrain& brain, const CMatVector3& point, float radius) {
  const CAIArmyController* controller = brain.GetControl().GetController();
  CSpatialGrid* grid = controller ? controller->GetGrid() : nullptr;
  return !grid || grid->IsEmptyAround(brain.GetPlayer().GetId(), point, radius);
}

// Here a is the stance now, b the wanted one and c the one to travel in. From 1 to 0 over 30, c is
// 1: go, then take stance 0. From 0 to 0 over 3, c is 4, so the soldier changes to 4, goes and
// returns to 0. Stance 2 now, or 3 wanted, travels in 2 at any distance.
CCommandList BuildMoveToPose(CBrain& brain, const CPlayerPose& target, float travelDistance) {
  const CPlayer& player = brain.GetPlayer();
  const int32_t a = player.GetStance();
  const int32_t b = target.GetStance();
  CCommandList commands;
  if (IsStandingAt(player, target.GetPosition()) && a == b) return commands;
  int32_t c;
  if (b == 3 || a == 2)
    c = 2;
  else if (a != 0 || b != 0)
    c = travelDistance > 40.0f ? 2 : 1;
  else
    c = travelDistance > 40.0f ? 2 : (travelDistance > 5.0f ? 1 : 4);
  if (a != c) commands.push_back(MakeStanceCommand(c));
  commands.push_back(MakeGotoCommand(target.GetPosition(), c == 2 && travelDistance < 20.0f ? 1 : 0));
  if (b != c) commands.push_back(MakeStanceCommand(b));
  return commands;
}

CCommandList BuildWalkTo(const CMatVector3& point) {
  return {MakeStanceCommand(2), MakeGotoCommand(point, 2)};
}

// Searches outwards from the start direction in steps of 10 degrees, a turning one way and b the
// other, up to 170 degrees on each side, and stops at the first clear ray. When all are blocked
// the list is empty, so callers can append the result without a check.
CCommandList BuildLookAround(CBrain& brain, const CPlayerPose& pose, const CMatVector3& direction,
                             float longestWait, float shortest, float longest) {
  const CMatVector3 origin = pose.GetBodyPoint(1, true);
  CMatVector3 start;
  // The test is on the squared length; a direction this short can't be normalised reliably, so a
  // random bearing replaces it.
  if (direction.LengthSquared() < kMovementBlocksShortDirection) {
    const float angle =
        -kMovementBlocksPi + static_cast<float>(brain.NextUniform()) * 2.0f * kMovementBlocksPi;
    start = MovementBlocksHorizontal(angle);
  } else {
    start = direction.Normalized();
  }
  const CMatMatrix33 left = CMatMatrix33::FromAxisRotation(1, kMovementBlocksLookStep);
  const CMatMatrix33 right = CMatMatrix33::FromAxisRotation(1, -kMovementBlocksLookStep);
  CMatVector3 a = start, b = start;
  CCommandList commands;
  for (int step = 0; step < kMovementBlocksLookSteps; ++step) {
    const CMatVector3* clear = nullptr;
    // At step 0 a and b are equal, but each ray draws its own length, so the second try can still
    // succeed.
    if (IsLookDirectionClear(origin, a, brain, shortest, longest))
      clear = &a;
    else if (IsLookDirectionClear(origin, b, brain, shortest, longest))
      clear = &b;
    if (clear) {
      CPlayerCommand rotate;
      rotate.InitRotateTo(origin + *clear * kMovementBlocksLookAhead, CMatVector3(0, 0, 0));
      CPlayerCommand wait;
      wait.InitWait(static_cast<float>(brain.NextUniform()) * longestWait);
      commands.push_back(rotate);
      commands.push_back(wait);
      return commands;
    }
    a = a * left;
    b = b * right;
  }
  return commands;
}

// With a range of 40 to 100 and a draw of 0.5 the ray is 70 long. The length is drawn anew on each
// call, so the same direction may be clear once and blocked the next time.
bool IsLookDirectionClear(const CMatVector3& origin, const CMatVector3& direction, CBrain& brain,
                          float shortest, float longest) {
  const float length = shortest + (longest - shortest) * static_cast<float>(brain.NextUniform());
  return !CRaycast::IsBlocked(origin + direction * length, origin, CRaycast::RAY_EYES,
                              brain.GetPlayer().GetId(), CRaycast::kSenderSoldier);
}

// The bounds belong to the higher grade: certainty 20 gives 1 and 40 gives 2.
int32_t GetKnowledgeStrength(const CKnowledgePlayer& record) {
  return record.certainty < 20.0f ? 0 : record.certainty < 40.0f ? 1 : 2;
}

// An unknown shooter counts as having no line. The shooter is looked up by id, so it need not be
// the brain's own soldier; its pose is taken from its present state, while the target pose is the
// caller's.
bool HasNoLineOfFire(CBrain& brain, int32_t playerId, const CPlayerPose& pose) {
  const CPlayer* shooter = brain.GetLevel().GetPlayer(playerId);
  if (!shooter) return true;
  CPlayerPose from;
  from.InitFromPlayer(*shooter);
  float fraction = 0.0f;
  CMatVector3 point;
  int32_t line = 0;
  EvaluateLineOfFire(CRaycast::RAY_FIRE, from, pose, 5, fraction, point, line);
  return fraction < kMovementBlocksEpsilon;
}

}  // namespace Logic::BK
