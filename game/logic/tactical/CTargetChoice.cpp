/*
 * Scores the enemies a soldier remembers and picks the one to attack, working from knowledge
 * records and not from the live soldiers. SelectBestTarget filters and orders the records,
 * EvaluateTarget rates one record by clear body parts and distance, and IsCoverPeekExposed is
 * asked only when that rating leaves no chance. The attacker pose carries the side and range that
 * these steps depend on, so both must be set before a selection. The sampling functions at the end
 * work separately: they spread rays over a weapon's cone and add up which characters are hit, or
 * turn the cone's width into a distance.
 */
#include "game/logic/tactical/CTargetChoice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CShotSpread.h"
#include "game/logic/tactical/ProjectToGround.h"

namespace Logic::BK {

namespace TargetChoiceDetail {

// Chances, line fractions and ranges have to exceed or reach this before they count as more than
// zero.
constexpr float kTargetLimit = 1.1920929e-7f;
// One centre ray plus 12 spokes of 10 rings makes 121 rays, so a character hit by every ray of one
// sampling ends near 1.
constexpr float kTallyShare = 0.0082644625f;  // 1 / 121

// Averages the spread over shots 1 to n of one burst. GetShotsOfFireMode answers at least 1, which
// keeps the division from being by zero.
float MeanSpread(const CWorldCharacter& character, const CPlayerPose& pose, int32_t fireMode) {
  const int32_t shots = GetShotsOfFireMode(character, fireMode);
  float sum = 0.0f;
  for (int32_t n = 1; n <= shots; ++n) sum += GetSpread(pose, n, character);
  return sum / static_cast<float>(shots);
}

}  // namespace TargetChoiceDetail

using namespace TargetChoiceDetail;

// The range is worked out once here, from the live player, and then stays fixed in the pose even
// if the player changes weapon afterwards.
void CAttackerPose::InitFromPlayer(const CPlayer& player) {
  CPlayerPose::InitFromPlayer(player);
  side = player.GetSide();
  range = GetEngagementRange(player);
}

// A bare pose knows neither side nor range. With range 0, EvaluateTarget gives no target a chance,
// so a caller who wants a selection must fill in both fields afterwards.
void CAttackerPose::InitFromPose(const CPlayerPose& pose) {
  static_cast<CPlayerPose&>(*this) = pose;
  side = 0;
  range = 0.0f;
}

CPlayerPose MakeRememberedPose(const CKnowledgePlayer& record) {
  CPlayerPose pose;
  pose.InitFromValues(record.observedId, record.position, record.stance, record.facing, true);
  return pose;
}

// The smaller of sight and weapon reach wins: a bestRange of 10 reaches 200, but a view distance
// of 150 cuts that to 150. Without a weapon the reach is 5.
float GetEngagementRange(const CPlayer& player) {
  CPerceptionParameters perception;
  player.GetPerceptionParameters(perception, false);
  const CItemDescription* weapon = player.GetCharacter().inventory.GetWeapon();
  const float reach = weapon ? weapon->GetWeapon().bestRange * 20.0f : 5.0f;
  return std::min(perception.viewDistance, reach);
}

// Without a weapon, or in a mode other than 1 and 2, the answer is 1.
int32_t GetShotsOfFireMode(const CWorldCharacter& character, int32_t fireMode) {
  const CItemDescription* weapon = character.inventory.GetWeapon();
  int32_t shots = 1;
  if (weapon && fireMode == 1) shots = weapon->GetWeapon().burst;
  if (weapon && fireMode == 2) shots = weapon->GetWeapon().autoFire;
  return shots >= 1 ? shots : 1;
}

// Aims a copy, so the caller's pose keeps its own aim. The 0.99 threshold accepts a cone that is
// all but fully clear and leaves room for rounding.
bool IsAllyFreeAt(const CMatVector3& point, const CAttackerPose& attacker, const CCombat& level) {
  CPlayerPose aimed = attacker;
  aimed.SetAimPoint(point);
  float fraction = 0.0f;
  EvaluateSpreadClearance(aimed, point, level, fraction);
  return fraction > 0.99f;
}

// Chance has three meanings: -1 for a record that is too old or out of range, 0 for one that was
// tested without success, and otherwise 1 - distance / range, so 50 away at range 200 gives 0.75.
// The record pointer is set in each case and points into the caller's data, which must outlive the
// result.
CTargetEvaluation EvaluateTarget(const CAttackerPose& attacker, const CKnowledgePlayer& record,
                                 const CCombat& level, bool allowCover) {
  CTargetEvaluation result;
  result.record = &record;
  const float distance = CMatVector3::Distance(attacker.GetPosition(), record.position);
  if (record.age > 2.0f || distance > attacker.range) return result;
  const CPlayerPose target = MakeRememberedPose(record);
  CPlayerPose aimed = attacker;
  aimed.SetAimPoint(record.position);
  bool any = false;
  for (int part = 0; part < 4; ++part) {
    float fraction = 0.0f;
    CMatVector3 point;
    int32_t line = 0;
    EvaluateLineOfFire(CRaycast::RAY_FIRE, aimed, target, part, fraction, point, line);
    // Written as a negation so that a NaN fraction is skipped as well.
    if (!(fraction > kTargetLimit)) continue;
    const CMatVector3 partPoint = target.GetBodyPartPoint(part);
    // The spread cone is tested towards this very part, so the aim has to move there first.
    aimed.SetAimPoint(partPoint);
    float clearance = 0.0f;
    EvaluateSpreadClearance(aimed, partPoint, level, clearance);
    // One clear part is enough for a chance. How many are clear does not raise it, but partClear
    // tells the caller which ones they are.
    if (clearance > 0.99f) result.partClear[part] = any = true;
  }
  // An engagement range of 0 leaves only a target on the spot, and it gets no chance.
  result.chance = any && attacker.range > 0.0f ? 1.0f - distance / attacker.range : 0.0f;
  if (result.chance >= kTargetLimit) return result;
  // Reached only without a direct chance, so inCover and a positive chance do not occur together.
  // The line to the chest must also be free of allies.
  if (allowCover && IsCoverPeekExposed(attacker, record))
    result.inCover = IsAllyFreeAt(target.GetBodyPoint(3, true), attacker, level);
  return result;
}

// Decides whether a target close behind an obstacle could be hit once it peeks out. The obstacle
// must lie within 15 of the remembered chest; then the eye point in stance 2 is tried at the
// remembered spot, and after that 5 to either side. The first free line answers true.
bool IsCoverPeekExposed(const CAttackerPose& attacker, const CKnowledgePlayer& record) {
  CPlayerPose aimed = attacker;
  aimed.SetAimPoint(record.position);
  CPlayerPose target = MakeRememberedPose(record);
  const CMatVector3 w = aimed.GetBodyPoint(CPlayerPose::kPointWeapon, true);
  const CMatVector3 chest = target.GetBodyPoint(3, true);
  CMatVector3 obstacle;
  CRaycast::RaycastSegmentPoint(w, chest, CRaycast::RAY_FIRE, obstacle, attacker.GetId(),
                                CRaycast::kSenderSoldier);
  // An obstacle further from the chest than this is not the target's own cover, so peeking over or
  // around it is not considered.
  if (CMatVector3::Distance(obstacle, chest) > 15.0f) return false;
  target.SetStance(2);
  const CMatVector3 u0 = (target.GetBodyPoint(1, true) - w).Normalized();
  // The target's own body at the peek point does not hide it.
  auto eyeFree = [&](const CPlayerPose& copy, CMatVector3* direction) {
    const CMatVector3 eye = copy.GetBodyPoint(1, true);
    const CMatVector3 u = (eye - w).Normalized();
    if (direction) *direction = u;
    // The tested line starts 5 beyond the eye and runs back to the weapon, so something directly
    // behind the eye blocks it too.
    return CRaycast::IsLineFree(eye + u * 5.0f, CRaycast::RAY_FIRE, w, record.observedId, attacker.GetId(),
                                CRaycast::kSenderSoldier);
  };
  CMatVector3 u = u0;
  if (eyeFree(target, &u)) return true;
  // The cross product with the up axis is horizontal and at right angles to the line of fire, so
  // the two trial positions lie left and right as the attacker sees them.
  const CMatVector3 side = Cross(u, CMatVector3(0, 1, 0)).Normalized() * 5.0f;
  for (float sign : {1.0f, -1.0f}) {
    CPlayerPose copy = target;
    // The ground may be higher or lower at the side step, so the height is taken anew, and the
    // pose is turned again because its position has changed.
    copy.SetPosition(ProjectToGround(record.position + side * sign));
    copy.FaceAimPoint();
    if (eyeFree(copy, nullptr)) return true;
  }
  return false;
}

// With no eligible record the result has a null record. A non-null record alone does not promise a
// shot, because a stale or blocked one scores 0 and still beats the starting -1; chance and
// inCover tell the difference.
CTargetEvaluation SelectBestTarget(const CAttackerPose& attacker,
                                   const std::vector<CKnowledgePlayer>& records, const CCombat& level,
                                   bool allowCover) {
  // An evaluation casts dozens of rays, but its score is at most the weight times 1 - distance / range (or
  // a hundredth of the weight for a target in cover): the records are evaluated best bound first, and one
  // whose bound cannot beat the best score so far is left out. Ties go to the earlier record, as in the
  // order of the records.
  struct SBound {
    float most;
    size_t index;
  };
  std::vector<SBound> order;
  order.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const CKnowledgePlayer& record = records[i];
    if (record.flags & (2u | 4u)) continue;
    // An attacker of side 6 skips the relation test, so records of every side are candidates for
    // it.
    if (attacker.side != 6 && GetSideRelation(attacker.side, record.side) != RELATION_HOSTILE) continue;
    const float distance = CMatVector3::Distance(attacker.GetPosition(), record.position);
    float most = 0.0f;
    if (!(record.age > 2.0f || distance > attacker.range) && attacker.range > 0.0f)
      most = std::max({0.0f, record.aiValue1 * (1.0f - distance / attacker.range), record.aiValue1 * 0.01f});
    order.push_back({most, i});
  }
  // The descending order is what allows the loop to stop at the first bound below the best score.
  // With range 100, a value of 10 at distance 50 has bound 5 and a value of 4 at distance 10 has
  // bound 3.6. If the first scores its full 5, the second is never evaluated; if it is only in
  // cover it scores 0.1, and the second still gets its turn.
  std::stable_sort(order.begin(), order.end(),
                   [](const SBound& a, const SBound& b) { return a.most > b.most; });
  const CSampleLineMemo lines;
  CTargetEvaluation best;
  float bestScore = -1.0f;
  size_t bestIndex = records.size();
  for (const SBound& bound : order) {
    if (bound.most < bestScore) break;
    // An equal bound can at best tie, and a later record loses ties, so its rays are saved.
    if (bound.most == bestScore && bound.index > bestIndex) continue;
    const CKnowledgePlayer& record = records[bound.index];
    const CTargetEvaluation e = EvaluateTarget(attacker, record, level, allowCover);
    const float weight = record.aiValue1;
    const float score = e.chance > kTargetLimit ? weight * e.chance : e.inCover ? weight * 0.01f : 0.0f;
    // Records are visited by bound and not by index, so a tie must compare indices to favour the
    // earlier record.
    if (score > bestScore || (score == bestScore && bestIndex < records.size() && bound.index < bestIndex)) {
      bestScore = score;
      best = e;
      bestIndex = bound.index;
    }
  }
  return best;
}

// Only the line index matters here; the fraction and hit point are dropped. The index starts at 0.
int32_t GetBestSightLine(const CAttackerPose& attacker, const CPlayerPose& target) {
  float fraction = 0.0f;
  CMatVector3 point;
  int32_t line = 0;
  EvaluateLineOfFire(CRaycast::RAY_EYES, attacker, target, 5, fraction, point, line);
  return line;
}

// A ray counts only if it strikes the wanted shape group and an object with an id of 0 or more.
// The first hit on a character creates its entry at 0 before the share is added.
void CastTallyRay(CHitTally& tally, const CMatVector3& from, uint16_t shapeGroup, float length,
                  int32_t senderId, const CMatVector3& direction) {
  const CPskRaycastHit hit = CRaycast::TypedRaycast(CRaycast::RAY_EVALUATE, senderId,
                                                    CRaycast::kSenderSoldier, from, direction, length);
  if (!hit.m_hit || hit.m_shapeGroup != shapeGroup) return;
  const int32_t id = CRaycast::GetHitObjectId(hit);
  if (id < 0) return;
  tally[id] += kTallyShare;
}

// The tally is added to and not cleared, so the caller must start with an empty one to read
// shares. Without a weapon, or with the sample line blocked, it stays as it was.
void SampleHitDistribution(int32_t line, const CPlayerPose& pose, CHitTally& tally,
                           const CWorldCharacter& character, int32_t fireMode, const CMatVector3& target,
                           uint16_t shapeGroup) {
  const CItemDescription* weapon = character.inventory.GetWeapon();
  if (!weapon || !IsSampleLineClear(pose, CRaycast::RAY_EVALUATE, line)) return;
  const CMatVector3 from = pose.GetSamplePoint(true, CRaycast::RAY_EVALUATE, line);
  const CMatVector3 d = (target - from).Normalized();
  const float length = weapon->GetWeapon().bestRange * 20.0f;
  CastTallyRay(tally, from, shapeGroup, length, pose.GetId(), d);
  // The tenth ring lies at the tangent of the mean spread, the edge of the cone. For a spread of
  // 0.1 the step is about 0.01, and ring 5 deviates by about 2.9 degrees.
  const float step = std::tan(MeanSpread(character, pose, fireMode)) / 10.0f;
  for (int spoke = 0; spoke < 12; ++spoke) {
    // Steps of 30 degrees, so 12 spokes close the circle. Each ring has the same 12 rays, which
    // makes the sampling denser towards the centre.
    const float phi = static_cast<float>(spoke) * 0.5235988f;
    for (int ring = 1; ring <= 10; ++ring) {
      const float r = static_cast<float>(ring) * step;
      const CMatVector3 offset = RotateXAxisOnto(d, CMatVector3(0, r * std::cos(phi), r * std::sin(phi)));
      CastTallyRay(tally, from, shapeGroup, length, pose.GetId(), (d + offset).Normalized());
    }
  }
}

// Answers -1 without a weapon or a usable range. For larger r the arc tangent nearly cancels r,
// leaving about 3.5 / mean: r 10 and a mean of 0.035 give about 100, and twice the spread gives
// about half of that.
float GetEffectiveAccurateRange(const CWorldCharacter& character, const CPlayerPose& pose) {
  const float r = character.GetDerivedValue(DERIVED_WEAPON_RANGE, nullptr);
  if (!character.inventory.GetWeapon() || !(r >= kTargetLimit)) return -1.0f;
  const float mean = MeanSpread(character, pose, character.fireMode);
  // A cone of no width (a perfect attachment) would divide by zero: the weapon's full reach.
  if (!(mean > 0.0f)) return r * 20.0f;
  return std::atan(0.35f / r) / mean * r * 10.0f;
}

}  // namespace Logic::BK
