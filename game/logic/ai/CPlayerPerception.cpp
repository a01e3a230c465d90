/*
 * Decides on a countdown which soldiers and combat items an observer notices, and posts the
 * results into m_knowledge. Update gathers the candidates in range; SampleSight turns a soldier
 * into a seen and an unobstructed fraction, while an item gets a single ray. EvaluateNotice then
 * rolls for sight first and for hearing second, but a target close by with a clear line skips the
 * rolls. Results other than PERCEIVED_NONE become knowledge entries, and NoticeItem adds one
 * without these tests.
 */
#include "game/logic/ai/CPlayerPerception.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CLevelLights.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPerceptionAttractor.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

namespace {

constexpr float kPerceptionEpsilon = 1.1920929e-7f;
constexpr float kPerceptionPi = 3.14159265358979f;
constexpr float kPerceptionDegrees = kPerceptionPi / 180.0f;
constexpr float kPerceptionIlluminationPeriod = 0.2f;
// m_itemFilter and ReportsItemKind spell out the same 13, so a new kind means changing them
// together with this count and the table below.
constexpr int32_t kPerceptionItemKinds = 13;

// Indexed by item kind. Kind 1, for example, is seen outright within 30 on a clear line and may be
// noticed by a roll out to 100. Kind 12 has a notice range of 0, so Update skips it although the
// filter lets it through.
const CItemNoticeRange kPerceptionItemRanges[kPerceptionItemKinds] = {
    {100.0f, 15.0f},  {100.0f, 30.0f},  {1000.0f, 15.0f}, {1000.0f, 15.0f}, {1000.0f, 15.0f},
    {1000.0f, 15.0f}, {1000.0f, 15.0f}, {100.0f, 15.0f},  {1000.0f, 15.0f}, {1000.0f, 15.0f},
    {1000.0f, 15.0f}, {1000.0f, 15.0f}, {0.0f, 0.0f},
};
const CItemNoticeRange kPerceptionNoItem = {0.0f, 0.0f};

// Kinds a mercenary's own perception leaves to others: kind-2 emissions, smoke plumes, explosions, doors,
// ladders and explosives spots.
constexpr int32_t kPerceptionMercenaryHidden[] = {2, 4, 5, 9, 10, 11};

// Scales a 32-bit draw to a fraction from 0 to 1. Without a generator the result is 0, and a
// perception built then runs a pass in its first Update.
float PerceptionDraw(CCombat& level) {
  return level.GetRandom() ? static_cast<float>(level.GetRandom()->NextU32() * (1.0 / 4294967296.0)) : 0.0f;
}

}  // namespace

// A kind outside the table gets the zero range, which makes Update skip the item.
const CItemNoticeRange& GetItemNoticeRange(int32_t kind) {
  return kind >= 0 && kind < kPerceptionItemKinds ? kPerceptionItemRanges[kind] : kPerceptionNoItem;
}

float GetHearingFalloff(const CMatVector3& a, const CMatVector3& b, float range) {
  // Without a range nothing is heard, even on the spot (0 / 0 would be no number).
  if (!(range > 0.0f)) return 0.0f;
  const float d = (a - b).Length();
  if (d > range) return 0.0f;
  // Linear: distance 10 with range 40 gives 30 / 40 = 0.75, and a point exactly at the range gives
  // 0.
  return (range - d) / range;
}

bool IsInViewSector(const CMatVector3& point, const CPerceptionParameters& parameters) {
  const CMatVector3 v = point - parameters.eyePosition;
  const float h = std::sqrt(v.x * v.x + v.z * v.z);
  if (h > parameters.viewDistance) return false;
  // Height is ignored here, so a point straight above or below the eye has no bearing to compare
  // and counts as inside.
  if (h < kPerceptionEpsilon) return true;
  float bearing = std::atan2(v.z / h, v.x / h) - parameters.heading;
  // Wraps the difference into -pi..pi so that the seam of atan2 does not matter. Heading 170
  // degrees and bearing -170 give -340; adding 180 and taking the remainder leaves -160, which
  // becomes 200 and finally 20.
  bearing = std::fmod(bearing + kPerceptionPi, 2.0f * kPerceptionPi);
  if (bearing < 0.0f) bearing += 2.0f * kPerceptionPi;
  bearing -= kPerceptionPi;
  return std::fabs(bearing) < parameters.halfViewAngle * kPerceptionDegrees;
}

bool IsInViewCone(const CMatVector3& point, const CPerceptionParameters& parameters) {
  const CMatVector3 v = point - parameters.eyePosition;
  const CMatVector3 f = parameters.viewDirection.Normalized();
  const CMatVector3 up(0.0f, 1.0f, 0.0f);
  // The part of up that is perpendicular to the view direction. It vanishes when looking straight
  // up or down, where no vertical axis can be formed and the point is accepted.
  const CMatVector3 side = CMatVector3::Cross(CMatVector3::Cross(f, up), f);
  if (side.Length() < kPerceptionEpsilon || v.Length() < kPerceptionEpsilon) return true;
  const CMatVector3 u = side.Normalized();
  // Stretches only the component along u: a fixedFactor of 0.75 multiplies it by 4/3, narrowing
  // the cone vertically.
  const CMatVector3 squashed = v + u * (v.Dot(u) * (1.0f / parameters.fixedFactor - 1.0f));
  // Rounding can push the cosine just past 1, for which acos has no result.
  const float c = std::clamp(squashed.Normalized().Dot(f), -1.0f, 1.0f);
  // The 0.1 is in radians, about 5.7 degrees: a half angle of 60 accepts deviations up to about
  // 54.3.
  return std::acos(c) <= parameters.halfViewAngle * kPerceptionDegrees - 0.1f;
}

// The random first countdown keeps soldiers created together from all running their passes in the
// same step. The timer falls from 1 at m_rate, so side 0 perceives about ten times as often as the
// others.
CPlayerPerception::CPlayerPerception(bool guarding, CCombat& level, CPlayer& soldier)
    : m_guarding(guarding),
      m_level(level),
      m_soldier(soldier),
      m_timer(PerceptionDraw(level)),
      m_rate(soldier.GetSide() == 0 ? 10.0f : 1.0f),
      m_observerId(soldier.GetId()),
      m_knowledge(soldier.GetSide(), soldier.GetId(), &level) {
  std::fill(std::begin(m_itemFilter), std::end(m_itemFilter), uint8_t(1));
  if (soldier.GetSide() == 0)
    for (int32_t kind : kPerceptionMercenaryHidden) m_itemFilter[kind] = 0;
}

void CPlayerPerception::SampleSight(const CPlayerPose& observer, const CPlayerPose& target,
                                    const CPerceptionParameters& parameters, bool strict, float& s,
                                    float& l) const {
  // Both stay 0 on the early return below, so EvaluateNotice then treats the target as occluded
  // for hearing too.
  s = l = 0.0f;
  const CMatVector3 head = observer.GetBodyPoint(1, false);
  const CMatVector3 ahead = observer.GetBodyPoint(1, true);
  // A prone observer whose view along its facing is blocked within the reach of its head sees nothing.
  if (CRaycast::IsBlocked(ahead, head, CRaycast::RAY_SEGMENT, m_observerId, CRaycast::kSenderSoldier) ||
      !CRaycast::IsLineFree(ahead, CRaycast::RAY_EYES, head, m_observerId, -1, CRaycast::kSenderNone))
    return;
  for (int part = 0; part < 4; ++part) {
    const CMatVector3 p = target.GetBodyPartPoint(part);
    if (CRaycast::IsBlocked(p, parameters.eyePosition, CRaycast::RAY_EYES, parameters.observerId,
                            CRaycast::kSenderSoldier))
      continue;
    // With three parts unobstructed and two of them inside the cone, strict mode yields l = 0.75
    // and s = 0.5; otherwise both are 0.75.
    l += 0.25f;
    if (!strict || IsInViewCone(p, parameters)) s += 0.25f;
  }
}

CPerceptionResult CPlayerPerception::EvaluateNotice(const CPerceptionAttractor& attractor,
                                                    const CMatVector3& position, float s, float l,
                                                    bool inView, const CPlayerPose& observer,
                                                    const CPerceptionParameters& parameters) {
  CWorldCharacter& character = m_soldier.GetCharacter();
  if (inView && s > 0.0f) {
    // A smaller seen fraction lowers the value handed to the roll. A failed roll does not end the
    // evaluation: the target may still be heard.
    const float v = GetVisibilityFactor(attractor, parameters.headCovered) * s;
    if (v > kPerceptionEpsilon && character.RollCheck(6, &v) > 0) return {100.0f, PERCEIVED_SEEN};
  }
  if (!m_guarding) {
    const float occlusion = l > kPerceptionEpsilon ? 1.0f
                                                   : GetPerceptionSetting(m_level.GetPerceptionConfig(),
                                                                          PERC_OCCLUDED_HEARABILITY);
    const float falloff = GetHearingFalloff(observer.GetPosition(), position, parameters.hearingDistance);
    // A noise level of 1 at falloff 0.75 gives 0.375 on a clear line; the occlusion setting scales
    // that further when no part has one.
    const float h = attractor.noiseLevel * falloff * 0.5f * occlusion;
    if (h > kPerceptionEpsilon) {
      const int32_t margin = character.RollCheck(6, &h);
      // Hearing keeps the roll's margin as its strength, whereas sight reports a fixed 100.
      if (margin > 0) return {static_cast<float>(margin), PERCEIVED_HEARD};
    }
  }
  return {0.0f, PERCEIVED_NONE};
}

bool CPlayerPerception::Update(float dt, CCombat& level) {
  if (m_timer > 0.0f) {
    m_timer -= m_rate * dt;
    return false;
  }
  // Restarts from a full 1 whatever the overshoot, so passes are spaced by at least one whole
  // countdown.
  m_timer = 1.0f;
  CPerceptionParameters parameters;
  m_soldier.GetPerceptionParameters(parameters, m_guarding);
  CPlayerPose observer;
  observer.InitFromPlayer(m_soldier);
  const float radius = std::max(parameters.viewDistance, parameters.hearingDistance);

  m_nearPlayers.clear();
  m_nearItems.clear();
  level.QueryPlayersInRadius(observer.GetPosition(), radius, m_nearPlayers, m_observerId, CPlayerFilter(), 0);
  level.QueryCombatItemsInRadius(observer.GetPosition(), radius, m_itemFilter, m_nearItems);

  // Strict sight applies just to observers of other sides at alert level 1 looking at side 0; they
  // must have a body part inside the cone, not merely unobstructed.
  const bool strictObserver = m_soldier.GetSide() != 0 && m_soldier.GetAlertLevel() == 1;
  for (CPlayer* other : m_nearPlayers) {
    if (!other || other->GetId() == m_observerId) continue;
    const bool strict = strictObserver && other->GetSide() == 0;
    CPlayerPose target;
    target.InitFromPlayer(*other);
    float s = 0.0f, l = 0.0f;
    SampleSight(observer, target, parameters, strict, s, l);
    const bool inView =
        (m_guarding && (other->GetPosition() - parameters.eyePosition).Length() < kGuardSightDistance) ||
        IsInViewSector(other->GetGroundPosition(), parameters);
    CPerceptionResult result;
    // The view sector is not consulted here, so without strict mode even a soldier behind the
    // observer is seen at this distance.
    if (s > 0.0f && (other->GetGroundPosition() - observer.GetPosition()).Length() < kSureSightDistance) {
      result = {100.0f, PERCEIVED_SEEN};
    } else {
      // The light sample is stored on the target and its timer reset there, so other observers
      // reuse it instead of sampling again within the period.
      if (s > 0.0f && other->illuminationTimer > kPerceptionIlluminationPeriod) {
        other->visibility = other->GetSide() != 0 || !level.HasLightSampler()
                                ? 1.0f
                                : ComputeIllumination(level.GetLightSampler(), *other);
        other->illuminationTimer = 0.0f;
      }
      result = EvaluateNotice(*other, other->GetGroundPosition(), s, l, inView, observer, parameters);
    }
    if (result.kind != PERCEIVED_NONE)
      m_knowledge.UpdatePlayer(CKnowledgePlayer(m_observerId, *other, result));
  }

  for (CCombatItem* item : m_nearItems) {
    if (!item) continue;
    const CItemNoticeRange& range = GetItemNoticeRange(item->GetKind());
    const CMatVector3 aim = item->GetAimPoint();
    const float d = (aim - observer.GetPosition()).Length();
    // The second test also rejects a zero range at distance 0, which the first would let through.
    if (d > range.notice || !(range.notice > 0.0f)) continue;
    const float line = CRaycast::IsLineFree(parameters.eyePosition, CRaycast::RAY_EYES, aim, item->GetId(),
                                            m_observerId, CRaycast::kSenderSoldier)
                           ? 1.0f
                           : 0.0f;
    const bool inView = IsInViewSector(aim, parameters);
    CPerceptionResult result;
    // At distance 12 a kind 0 item with a clear line is seen even outside the view sector; at 20
    // it needs a roll.
    if (line == 1.0f && d < range.sureSight)
      result = {100.0f, PERCEIVED_SEEN};
    else
      result = EvaluateNotice(*item, aim, line, line, inView, observer, parameters);
    if (result.kind != PERCEIVED_NONE)
      CKnowledge::HandleEvent(m_knowledge, CKnowledgeItem(m_observerId, *item, result));
  }
  return true;
}

// Bypasses the timer, the item filter and the ranges, so even a kind hidden from side 0 is posted.
void CPlayerPerception::NoticeItem(const CCombatItem& item) {
  CKnowledge::HandleEvent(m_knowledge, CKnowledgeItem(m_observerId, item, {100.0f, PERCEIVED_SEEN}));
}

}  // namespace Logic::BK
