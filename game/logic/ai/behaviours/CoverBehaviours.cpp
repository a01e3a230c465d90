/*
 * Turns grid cover points into movement commands by rating how deep inside a point's sheltered
 * sectors the threats lie. Two searches share the pose and protection arithmetic: FindBestCover
 * weighs the known players with a positive threat score, while BuildCoverMove tests against one
 * invented opponent. The planners wrap the result into a plan. PlanDefendLocation borrows the
 * commands of PlanTacticalMove, which tries BuildCoverMove before it falls back to a plain walk. A
 * planner that finds nothing to do returns its plan without adding commands.
 */
#include "game/logic/ai/behaviours/CoverBehaviours.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CHumanReactions.h"
#include "game/logic/ai/CPathGroup.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

namespace {

constexpr float kCoverPi = 3.14159265f;
// Indexed by the kind of the cover request, these weigh protection against nearness, which is
// worth at most 1. With kind 0 a fully protecting point 60 away scores 0.1 and loses to one
// protecting 0.2 at distance 30, which scores 0.02 + 0.5 = 0.52.
constexpr float kCoverKindWeights[4] = {0.1f, 1.0f, 3.0f, 3.0f};
constexpr float kCoverSpotRadius = 6.0f;
constexpr float kCoverThreatAhead = 150.0f;
constexpr float kCoverSearchAhead = 50.0f;
constexpr int32_t kCoverNoWeaponClass = 3;
constexpr float kCoverMostProtection = 1.0001f;

// The way from one angle to the next in increasing angle, in [0, 2 pi).
float CoverAngleAhead(float from, float to) {
  const float a = WrapGridAngle(to - from);
  return a < 0.0f ? a + 2.0f * kCoverPi : a;
}

// The bearing of a horizontal offset (atan2 of its normalised z and x); false straight above or below.
bool CoverBearing(const CMatVector3& v, float& bearing) {
  if (v.x == 0.0f && v.z == 0.0f) return false;
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  bearing = std::atan2(v.z / length, v.x / length);
  return true;
}

// The margin is the shorter way to either edge: bearing 0.3 in a sector from 0 to 1 gives min(0.3,
// 0.7) = 0.3. A bearing exactly on an edge gives 0, the same as no shelter.
float CoverMarginAt(const std::vector<CGridInterval>* sectors, float bearing) {
  if (!sectors) return 0.0f;
  for (const CGridInterval& sector : *sectors) {
    if (!IsAngleInSector(sector, bearing)) continue;
    // Both ways are measured into the sector: wrapped into [-pi, pi) a sector wider than pi would give a
    // negative margin, and a half circle a margin of -pi on its edge.
    return std::min(CoverAngleAhead(sector.from, bearing), CoverAngleAhead(bearing, sector.to));
  }
  return 0.0f;
}

// Less than a quarter pi inside the sector the distance is scaled down before it is rated. At
// distance 300 a margin of 1.0 gives 0.6, while a margin of 0.3 leaves 300 * 0.296 = 89 and gives
// about 0.18.
float CoverProtectionAt(float margin, float distance) {
  if (margin == 0.0f) return 0.0f;
  if (margin < kCoverPi * 0.25f) distance *= std::sin(margin);
  return distance > 500.0f ? 1.0f : distance * 0.002f;
}

}  // namespace

// Without a threat the goal is the soldier's own position; the way there is shorter than keepAway,
// so PlanTacticalMove adds no commands.
CMoveRequest CMoveRequest::AroundTopThreat(CBrain& brain, const CReachParameters& reach, int32_t stance) {
  CMoveRequest request;
  CKnowledgePlayer* threat = brain.GetKnowledge().FindTopThreat();
  request.point = threat ? threat->position : brain.GetPlayer().GetPosition();
  request.keepAway = 70.0f;
  request.reach = reach;
  request.coverMode = 0;
  request.stance = stance;
  return request;
}

// The sectors are borrowed from the point, not copied, so the point must outlive the pose. A
// stance outside the grid's levels leaves them null, which CoverMarginAt reads as no shelter.
CCoverPose MakeCoverPose(const CGridPoint& point, int32_t stance, bool onGround) {
  CCoverPose cover;
  cover.pose.InitFromValues(-1, point.ground, stance, CMatVector3(1.0f, 0.0f, 0.0f), onGround);
  cover.travel = point.scratchDistance;
  cover.point = &point;
  cover.sectors = stance >= 0 && stance < CGridPoint::kStanceLevels ? &point.cover[stance] : nullptr;
  return cover;
}

// The aim point has to be set before FaceAimPoint uses it. The position is read back from the pose
// because putting it on the ground may have changed it.
CKnowledgePlayer MakeThreatRecord(const CMatVector3& position, const CMatVector3& aimPoint) {
  CPlayerPose pose;
  pose.InitFromValues(-1, position, 2, CMatVector3(1.0f, 0.0f, 0.0f), false);
  pose.SetAimPoint(aimPoint);
  pose.FaceAimPoint();
  CKnowledgePlayer record;
  record.observedId = pose.GetId();
  record.position = pose.GetPosition();
  record.stance = pose.GetStance();
  record.facing = pose.GetFacing();
  return record;
}

bool IsAngleInSector(const CGridInterval& sector, float bearing) {
  if (sector.to > sector.from) return sector.from <= bearing && bearing <= sector.to;
  return bearing >= sector.from || bearing <= sector.to;
}

float GetSectorMargin(const CCoverPose& pose, const CMatVector3& position) {
  float bearing = 0.0f;
  return CoverBearing(position - pose.pose.GetPosition(), bearing) ? CoverMarginAt(pose.sectors, bearing)
                                                                   : 0.0f;
}

float GetProtectionAgainst(const CKnowledgePlayer& record, const CCoverPose& pose) {
  return CoverProtectionAt(GetSectorMargin(pose, record.position),
                           (record.position - pose.pose.GetPosition()).Length());
}

// Two records scoring 30 and 10 weigh 0.75 and 0.25, so protections of 0.8 and 0.4 average to 0.7.
// As a weighted mean the result can't exceed the best single protection, which ScoreCoverPoint
// relies on for its upper bound.
float GetCoverProtection(const std::vector<CKnowledgePlayer>& records, const CCoverPose& pose) {
  // Records that are no threat score -1: they would make weights negative, so only positive scores weigh.
  float sum = 0.0f;
  for (const CKnowledgePlayer& r : records)
    if (r.aiValue1 > 0.0f) sum += r.aiValue1;
  if (!(sum > 0.0f)) return 0.0f;
  float protection = 0.0f;
  for (const CKnowledgePlayer& r : records)
    if (r.aiValue1 > 0.0f) protection += r.aiValue1 / sum * GetProtectionAgainst(r, pose);
  return protection;
}

bool IsCoverPointFree(CBrain& brain, const CGridPoint& point) {
  if (!(point.flags & CGridPoint::kFlagCovered) || (point.flags & CGridPoint::kFlagTaken)) return false;
  return IsSpotFree(brain, point.position, kCoverSpotRadius);
}

// A score is weight * (protection + bonus) + nearness. A refused point comes back with score 0 and
// an untouched pose, so callers must check the score before they use the pose.
CCoverPose ScoreCoverPoint(CBrain& brain, const CGridPoint& point, const CTakeCoverParams& params,
                           float toBeat) {
  CCoverPose best;
  best.point = &point;
  best.travel = point.scratchDistance;
  const float weight = kCoverKindWeights[std::clamp(params.kind, 0, 3)];
  const float nearness = 1.0f - std::clamp(point.scratchDistance / 60.0f, 0.0f, 1.0f);
  const bool bonus = params.bonus && point.neighbours.size() < 2;
  // The protection is a weighted mean of values up to 1 (the margin covers its rounding): a point that
  // cannot beat what the caller has is not looked at.
  if (!(weight * (kCoverMostProtection + (bonus ? 1.0f : 0.0f)) + nearness > toBeat)) return best;
  const std::vector<CKnowledgePlayer>& known = brain.GetKnowledge().GetPlayers();
  // Without a threat no stance protects anything: the wall-clearance rays are spared.
  if (std::none_of(known.begin(), known.end(), [](const CKnowledgePlayer& r) { return r.aiValue1 > 0.0f; }))
    return best;
  bool free = false;
  for (int32_t stance = params.allowProne ? 0 : 1; stance <= 2; ++stance) {
    if (point.cover[stance].empty()) continue;  // shelters nothing
    CCoverPose cover = MakeCoverPose(point, stance, true);
    const float protection = GetCoverProtection(known, cover);
    // Without this test nearness or the bonus alone could pick a point that shelters from nobody.
    if (protection < kCoverEpsilon) continue;
    const float score = weight * (protection + (bonus ? 1.0f : 0.0f)) + nearness;
    // Both comparisons are strict: on a tie the lower stance stays, as does the point the caller
    // already holds.
    if (!(score > best.score) || !(score > toBeat)) continue;
    // The occupancy test and the wall-clearance rays only for a stance that would win.
    if (stance == 0 && !HasWallClearance(point.ground, brain)) continue;
    if (!free && !IsCoverPointFree(brain, point)) return best;  // nothing kept yet
    free = true;
    best = cover;
    best.score = score;
  }
  return best;
}

// The running best is handed down as toBeat, so later points are dropped as soon as they can't
// win.
CCoverPose FindBestCover(CBrain& brain, const CMatVector3& position, const CTakeCoverParams& params) {
  CCoverPose best;
  CGrid* grid = brain.GetLevel().GetGrid();
  if (!grid) return best;
  std::vector<CGridPoint*> points;
  grid->GetPointsNear(position, params.searchRadius, points, GetNavigationClass(brain.GetPlayer()));
  for (CGridPoint* point : points) {
    CCoverPose cover = ScoreCoverPoint(brain, *point, params, best.score);
    if (cover.score > best.score) best = cover;
  }
  return best;
}

// Unlike ScoreCoverPoint this gives nearness no weight; the travel distance only shapes the move
// afterwards. Once shelter is found the list ends in a reload or a wait, so it has commands even
// when the soldier already holds the pose.
CCommandList BuildCoverMove(CBrain& brain, const CCoverRequest& request) {
  CGrid* grid = brain.GetLevel().GetGrid();
  if (!grid) return {};
  const CKnowledgePlayer threat =
      MakeThreatRecord(request.position + request.direction * kCoverThreatAhead, request.position);
  std::vector<CGridPoint*> points;
  grid->GetPointsNear(request.position, request.searchDistance, points,
                      GetNavigationClass(brain.GetPlayer()));
  CCoverPose best;
  for (CGridPoint* point : points) {
    if (!IsCoverPointFree(brain, *point)) continue;
    for (int32_t stance = request.allowProne ? 0 : 1; stance <= 2; ++stance) {
      if (stance == 0 && !HasWallClearance(point->ground, brain)) continue;
      CCoverPose cover = MakeCoverPose(*point, stance, true);
      cover.score = GetProtectionAgainst(threat, cover);
      // Protection never exceeds 1, so for an armed soldier a sheltering point with fewer than two
      // neighbours beats every point with two or more.
      if (cover.score > kCoverEpsilon && request.hasWeapon && point->neighbours.size() < 2)
        cover.score += 1.0f;
      if (cover.score > best.score) best = cover;
    }
  }
  if (!(best.score > kCoverEpsilon)) return {};
  CCommandList commands = BuildMoveToPose(brain, best.pose, best.travel);
  const CCommandList look = BuildLookAround(brain, best.pose, request.direction, 5.0f, 40.0f, 100.0f);
  commands.insert(commands.end(), look.begin(), look.end());
  const CWorldCharacterInventory& inventory = brain.GetPlayer().GetCharacter().inventory;
  const CItemDescription* weapon = inventory.GetWeapon();
  const bool firearm = weapon && weapon->GetKind() == ITEM_KIND_WEAPON &&
                       weapon->GetWeapon().weaponClass != kCoverNoWeaponClass &&
                       weapon->GetWeapon().clipSize >= 1;
  // An empty clip gives fill 0, so "below 1 round or below 0.8 of the clip" is a fill below 0.8.
  if (firearm && inventory.GetClipFill() < 0.8f)
    commands.push_back(MakeReloadCommand());
  else
    commands.push_back(MakeWaitCommand(5.0f * static_cast<float>(brain.NextUniform())));
  return commands;
}

CBrainPlan PlanTacticalMove(CBrain& brain, const CMoveRequest& request) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_TACTICAL_MOVE);
  Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
  if (!mesh) return plan;
  const CPlayer& soldier = brain.GetPlayer();
  std::vector<Navigation::CNavPathPoint> path =
      Navigation::MakeStraightPath(soldier.GetPosition(), request.point);
  if (!mesh->FindPathBetween(path, GetNavigationClass(soldier))) return plan;
  const float length = Navigation::GetPathLength(path);
  if (length <= request.keepAway) return plan;
  // A leg is 75 to 150 long but stops keepAway short of the goal: on a way of 200 with keepAway 70
  // it is 130 at most. The test above keeps the step positive.
  const float step =
      std::min(75.0f + 75.0f * static_cast<float>(brain.NextUniform()), length - request.keepAway);
  CMatVector3 point;
  if (!Navigation::GetPathPointAtDistance(path, step, point)) return plan;
  FindReachablePointNear(brain, point, request.reach);  // the point serves whether it moved or not
  if (request.coverMode != 3) {
    CMatVector3 ahead;
    if (!Navigation::GetPathPointAtDistance(path, step + 100.0f, ahead)) ahead = request.point;
    CMatVector3 facing = ahead - point;
    facing.y = 0.0f;
    if (brain.NextUniform() < 0.15) facing = facing * -1.0f;
    CCoverRequest cover;
    cover.position = point;
    // The offset is zero when both points share x and z, and a zero vector has no direction to
    // normalise.
    cover.direction = facing.Length() > 0.0f ? facing.Normalized() : facing;
    cover.searchDistance = kCoverSearchAhead;
    cover.hasWeapon = GetWeaponClass(brain.GetInfo()) != kCoverNoWeaponClass ? 1 : 0;
    cover.allowProne = 0;
    const CCommandList commands = BuildCoverMove(brain, cover);
    if (!commands.empty()) {
      plan.commands.assign(commands.begin(), commands.end());
      return plan;
    }
  }
  plan.commands.push_back(MakeStanceCommand(request.stance));
  plan.commands.push_back(MakeGotoCommand(point, 0));
  return plan;
}

CBrainPlan PlanDefendLocation(CBrain& brain) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_DEFEND_LOCATION);
  const CPathGroup* group = brain.GetInfo().target.group;
  if (!group) return plan;
  const CPlayer& soldier = brain.GetPlayer();
  if (!group->IsEnemyPresent() && GetSideRelation(group->GetSide(), soldier.GetSide()) == 0) return plan;
  CMoveRequest request;
  request.point = group->GetPosition();
  request.reach = {0, 30.0f, 10};
  Navigation::CNavMesh* mesh = brain.GetLevel().GetNavMesh();
  CMatVector3 inside;
  if (mesh && group->GetRandomPoint(*mesh, inside, brain.GetRandom())) {
    request.point = inside;
    // A point drawn inside the group needs no further spread: with radius 0 the random candidates
    // fall on the point itself, apart from being put on the mesh.
    request.reach.radius = 0.0f;
  }
  request.keepAway = 0.3f;
  // Mode 3 makes PlanTacticalMove skip its cover search and go on to the plain stance and goto.
  request.coverMode = 3;
  request.stance = group->GetMarker().ContainsPoint(soldier.GetPosition()) ? 3 : 2;
  // Only the commands are taken over, so the plan keeps its own behaviour instead of
  // BEHAVIOUR_TACTICAL_MOVE.
  plan.commands = PlanTacticalMove(brain, request).commands;
  return plan;
}

CBrainPlan PlanTakeCoverPreCombat(CBrain& brain, const CCoverRequest& request) {
  return MakePlan(brain, BEHAVIOUR_TAKE_COVER_PRECOMBAT, BuildCoverMove(brain, request));
}

CBrainPlan PlanTakeCover(CBrain& brain, const CTakeCoverParams& params) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_TAKE_COVER);
  CPlayer& soldier = brain.GetPlayer();
  const CCoverPose best = FindBestCover(brain, soldier.GetPosition(), params);
  if (!(best.score > kCoverEpsilon)) return plan;
  const CCommandList commands = BuildMoveToPose(brain, best.pose, best.travel);
  // BuildMoveToPose gives nothing when the soldier already holds the best pose; the plan then
  // carries no heal or reload either.
  if (commands.empty()) return plan;
  plan.commands.assign(commands.begin(), commands.end());
  const CWorldCharacter& character = soldier.GetCharacter();
  // EquipHealingItem is only called below the ratio, and the heal is queued after the move so that
  // it happens in cover.
  if (GetHealthRatio(character) < 0.8f && EquipHealingItem(brain.GetInfo()))
    plan.commands.push_back(MakeHealCommand(soldier.GetId()));
  if (character.inventory.GetClipFill() < 0.5f) plan.commands.push_back(MakeReloadCommand());
  return plan;
}

// Waits go between stances only: {1, 2, 1} gives stance, wait, stance, wait, stance.
CBrainPlan PlanStanceCycle(CBrain& brain, const std::vector<int32_t>& stances, float wait) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_TAKE_COVER);
  for (size_t i = 0; i < stances.size(); ++i) {
    if (i > 0) plan.commands.push_back(MakeWaitCommand(wait));
    plan.commands.push_back(MakeStanceCommand(stances[i]));
  }
  const bool prone = std::find(stances.begin(), stances.end(), 0) != stances.end();
  // Stance 0 needs room around the soldier; without it the whole cycle is thrown away, not just
  // that stance, and the plan is marked invalid.
  if (prone && !HasWallClearance(brain.GetPlayer().GetPosition(), brain)) {
    plan = CBrainPlan();
    plan.level = ALERT_INVALID;
    plan.behaviour = BEHAVIOUR_NONE;
    plan.priority = 0;
  }
  return plan;
}

}  // namespace Logic::BK
