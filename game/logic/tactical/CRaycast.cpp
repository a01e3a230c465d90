#include "game/logic/tactical/CRaycast.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskMain.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CShotSpread.h"

namespace Logic::BK {

namespace RaycastDetail {

struct KindRow {
  uint32_t groupMask;
  uint32_t passThrough;
};
constexpr KindRow kKinds[CRaycast::RAY_KIND_COUNT] = {{849, 8}, {881, 2}, {889, 8}, {889, 10},
                                                      {857, 8}, {857, 0}, {881, 4}};
constexpr double kSegmentMin = 1e-9;
constexpr float kRaycastNormaliseLimit = 1.1920929e-7f;
constexpr uint32_t kIdMask = 0xFFFFFF;

bool IsSenderNone(int32_t id, int32_t kind) { return id < 1 || kind == CRaycast::kSenderNone; }

}  // namespace RaycastDetail

using namespace RaycastDetail;

bool CRaycast::CFilter::Accept(uint16_t group, int32_t userId) {
  return !(group == static_cast<uint16_t>(m_sender.kind) &&
           (static_cast<uint32_t>(userId) & kIdMask) == (static_cast<uint32_t>(m_sender.id) & kIdMask));
}

uint32_t CRaycast::GetGroupMask(int32_t kind) {
  return kind >= 0 && kind < RAY_KIND_COUNT ? kKinds[kind].groupMask : 0;
}

uint32_t CRaycast::GetPassThroughMask(int32_t kind) {
  return kind >= 0 && kind < RAY_KIND_COUNT ? kKinds[kind].passThrough : 0;
}

CPskRaycastHit CRaycast::TypedRaycast(int32_t kind, int32_t senderId, int32_t senderKind,
                                      const CMatVector3& from, const CMatVector3& direction, float length) {
  if (!g_pPskMain || kind < 0 || kind >= RAY_KIND_COUNT) return CPskRaycastHit(false);
  const KindRow& row = kKinds[kind];
  const bool noSender = IsSenderNone(senderId, senderKind);
  if (row.passThrough == 0 && noSender) {
    ++s_plainCasts;
    return g_pPskMain->Raycast(from, direction, row.groupMask, length, false);
  }
  // One shared filter: casts run on the rules thread only.
  static CFilter filter;
  CFilter* f = nullptr;
  if (!noSender) {
    filter.m_sender.id = senderId;
    filter.m_sender.kind = senderKind;
    f = &filter;
  }
  ++s_filteredCasts;
  return g_pPskMain->RaycastFiltered(from, direction, row.groupMask, length, false, row.passThrough,
                                     row.passThrough, row.passThrough == 0, f);
}

int32_t CRaycast::GetHitObjectId(const CPskRaycastHit& hit) {
  if (!hit.m_hit || !hit.m_userObject || (hit.m_shapeGroup != 2 && hit.m_shapeGroup != 3)) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(hit.m_userObject->m_userId) & kIdMask);
}

int32_t CRaycast::GetHitZone(const CPskRaycastHit& hit) {
  if (!hit.m_hit || !hit.m_userObject) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(hit.m_userObject->m_userId) >> 24);
}

bool CRaycast::IsBlocked(const CMatVector3& to, const CMatVector3& from, int32_t kind, int32_t senderId,
                         int32_t senderKind) {
  const CMatVector3 d = to - from;
  const float length = d.Length();
  if (!(length >= kSegmentMin)) return false;
  if (!g_pPskMain || kind < 0 || kind >= RAY_KIND_COUNT) return false;
  const KindRow& row = kKinds[kind];
  const bool noSender = IsSenderNone(senderId, senderKind);
  if (row.passThrough == 0 && noSender) {
    ++s_plainCasts;
    return g_pPskMain->Raycast(from, d * (1.0f / length), row.groupMask, length, false).m_hit;
  }
  // As TypedRaycast, but whether anything is hit is all that is asked: the cast ends at the first kept hit.
  static CFilter filter;
  CFilter* f = nullptr;
  if (!noSender) {
    filter.m_sender.id = senderId;
    filter.m_sender.kind = senderKind;
    f = &filter;
  }
  ++s_filteredCasts;
  return g_pPskMain->IsRayBlockedFiltered(from, d * (1.0f / length), row.groupMask, length, false,
                                          row.passThrough, row.passThrough, row.passThrough == 0, f);
}

bool CRaycast::RaycastSegment(const CMatVector3& from, const CMatVector3& to, int32_t kind,
                              CMatVector3& outPoint, int32_t& outObjectId, int32_t senderId,
                              int32_t senderKind) {
  const CMatVector3 d = to - from;
  const float length = d.Length();
  if (!(length >= kSegmentMin)) return false;
  const CPskRaycastHit hit = TypedRaycast(kind, senderId, senderKind, from, d * (1.0f / length), length);
  if (!hit.m_hit) {
    outPoint = to;
    outObjectId = -1;
    return false;
  }
  outPoint = hit.m_position;
  outObjectId = GetHitObjectId(hit);
  return true;
}

bool CRaycast::RaycastSegmentPoint(const CMatVector3& from, const CMatVector3& to, int32_t kind,
                                   CMatVector3& outPoint, int32_t senderId, int32_t senderKind) {
  int32_t id = -1;
  return RaycastSegment(from, to, kind, outPoint, id, senderId, senderKind);
}

bool CRaycast::IsLineFree(const CMatVector3& to, int32_t kind, const CMatVector3& from, int32_t expectedId,
                          int32_t senderId, int32_t senderKind) {
  CMatVector3 point;
  int32_t id = -1;
  if (!RaycastSegment(from, to, kind, point, id, senderId, senderKind)) return true;
  return id == expectedId;
}

bool CRaycast::HitsAlly(const CMatVector3& to, const CMatVector3& from, const CCombat& level, int32_t side,
                        int32_t senderId, int32_t senderKind) {
  CMatVector3 point;
  int32_t id = -1;
  if (!RaycastSegment(from, to, RAY_FRIENDLY_FIRE, point, id, senderId, senderKind) || id < 0) return false;
  const CPlayer* hit = level.GetPlayer(id);
  return hit && GetSideRelation(hit->GetSide(), side) == 0;
}

bool IsLineOfSightClear(const CMatVector3& to, const CMatVector3& from, int32_t kind, int32_t senderId,
                        int32_t senderKind) {
  return !CRaycast::IsBlocked(to, from, CRaycast::RAY_SEGMENT, senderId, senderKind) &&
         CRaycast::IsLineFree(to, kind, from, senderId, -1, CRaycast::kSenderNone);
}

bool IsSampleLineClear(const CPlayerPose& pose, int32_t kind, int32_t line) {
  const CMatVector3 muzzle = pose.GetSamplePoint(true, kind, line);
  const CMatVector3 body = pose.GetSamplePoint(false, kind, line);
  return IsLineOfSightClear(body, muzzle, kind, pose.GetId(), CRaycast::kSenderSoldier);
}

int32_t GetVisibleFraction(int32_t kind, const CMatVector3& from, const CPlayerPose& target, int32_t zone,
                           float& outFraction, CMatVector3& outMeanPoint, int32_t senderId,
                           int32_t senderKind) {
  std::vector<CMatVector3> points;
  target.GetZonePoints(zone, points);
  int visible = 0;
  CMatVector3 sum;
  for (const CMatVector3& p : points) {
    bool seen = false;
    if (kind == CRaycast::RAY_SEGMENT || kind == CRaycast::RAY_EYES)
      seen = !CRaycast::IsBlocked(p, from, kind, senderId, senderKind);
    else if (kind == CRaycast::RAY_FIRE)
      seen = CRaycast::IsLineFree(p, CRaycast::RAY_FIRE, from, target.GetId(), senderId, senderKind);
    if (seen) {
      ++visible;
      sum += p;
    }
  }
  outFraction = points.empty() ? 0.0f : static_cast<float>(visible) / static_cast<float>(points.size());
  outMeanPoint = visible ? sum * (1.0f / static_cast<float>(visible)) : CMatVector3();
  return 2;
}

namespace {

thread_local CSampleLineMemo* t_sampleLineMemo = nullptr;

// The return segment has no sender: reaching the shooter's own body counts as free.
bool IsSampleLineUsable(int32_t kind, int32_t shooterId, const CMatVector3& q, const CMatVector3& p) {
  return !CRaycast::IsBlocked(q, p, CRaycast::RAY_SEGMENT, shooterId, CRaycast::kSenderSoldier) &&
         CRaycast::IsLineFree(p, kind, q, shooterId, -1, CRaycast::kSenderNone);
}

}  // namespace

CSampleLineMemo::CSampleLineMemo() : m_outer(t_sampleLineMemo) { t_sampleLineMemo = this; }

CSampleLineMemo::~CSampleLineMemo() { t_sampleLineMemo = m_outer; }

CSampleLineMemo* CSampleLineMemo::Current() { return t_sampleLineMemo; }

bool CSampleLineMemo::IsUsable(int32_t kind, int32_t shooterId, const CMatVector3& q, const CMatVector3& p) {
  for (const SEntry& e : m_entries)
    if (e.kind == kind && e.shooterId == shooterId && e.q.x == q.x && e.q.y == q.y && e.q.z == q.z &&
        e.p.x == p.x && e.p.y == p.y && e.p.z == p.z)
      return e.usable;
  const bool usable = IsSampleLineUsable(kind, shooterId, q, p);
  m_entries.push_back({kind, shooterId, q, p, usable});
  return usable;
}

int32_t EvaluateLineOfFire(int32_t kind, const CPlayerPose& shooter, const CPlayerPose& target, int32_t zone,
                           float& outFraction, CMatVector3& outPoint, int32_t& outLine) {
  outFraction = 0.0f;
  outPoint = CMatVector3();
  outLine = 0;
  int32_t result = 0;
  for (int line = 0; line < 3 && outFraction < 0.9999f; ++line) {
    const CMatVector3 q = shooter.GetSamplePoint(true, kind, line);
    const CMatVector3 p = shooter.GetSamplePoint(false, kind, line);
    CSampleLineMemo* memo = CSampleLineMemo::Current();
    const bool usable =
        memo ? memo->IsUsable(kind, shooter.GetId(), q, p) : IsSampleLineUsable(kind, shooter.GetId(), q, p);
    if (!usable) continue;
    result = 2;
    float fraction = 0.0f;
    CMatVector3 mean;
    GetVisibleFraction(kind, q, target, zone, fraction, mean, shooter.GetId(), CRaycast::kSenderSoldier);
    if (fraction > outFraction) {
      outFraction = fraction;
      outPoint = mean;
      outLine = line;
    }
  }
  return result;
}

int32_t EvaluateExposure(const CMatVector3& from, CMatVector3& outPoint, const CMatVector3& reference,
                         const CPlayerPose& target, float& outFraction, int32_t senderId,
                         int32_t senderKind) {
  if (IsLineOfSightClear(reference, from, CRaycast::RAY_SEGMENT, senderId, senderKind))
    return GetVisibleFraction(CRaycast::RAY_SEGMENT, from, target, 5, outFraction, outPoint, senderId,
                              senderKind);
  outFraction = 0.0f;
  outPoint = CMatVector3();
  return 0;
}

int32_t TraceLineOfFire(const CPlayerPose& shooter, const CPlayerPose& target, int32_t zone,
                        std::vector<CLineOfFireTrace>& out) {
  out.clear();
  int32_t result = 0;
  std::vector<CMatVector3> points;
  target.GetZonePoints(zone, points);
  for (int line = 0; line < 3; ++line) {
    if (!IsSampleLineClear(shooter, CRaycast::RAY_FIRE, line)) continue;
    result = 2;
    const CMatVector3 sample = shooter.GetSamplePoint(true, CRaycast::RAY_FIRE, line);
    for (const CMatVector3& p : points) {
      CLineOfFireTrace trace;
      int32_t id = -1;
      if (!CRaycast::RaycastSegment(sample, p, CRaycast::RAY_FIRE, trace.hitPoint, id, shooter.GetId(),
                                    CRaycast::kSenderSoldier))
        continue;
      trace.origin = sample;
      trace.line = line;
      trace.hitTarget = id == target.GetId();
      out.push_back(trace);
    }
  }
  return result;
}

void SampleSpreadCone(const CMatVector3& target, std::vector<CMatVector3>& out, const CMatVector3& muzzle,
                      float halfAngle) {
  out.push_back(target);
  CMatVector3 d = target - muzzle;
  const float length = d.Length();
  if (length < kRaycastNormaliseLimit) return;
  d *= 1.0f / length;
  if (std::fabs(d.x) < kRaycastNormaliseLimit && std::fabs(d.z) < kRaycastNormaliseLimit)
    return;  // straight up or down
  const CMatVector3 r = Cross(CMatVector3(0, 1, 0), d).Normalized() * std::tan(halfAngle);
  for (int i = 0; i < 4; ++i) {
    // r is perpendicular to d: turning it by quarter turns about d
    const CMatVector3 ri = i == 0 ? r : i == 1 ? Cross(d, r) : i == 2 ? -r : -Cross(d, r);
    out.push_back(muzzle + (d + ri).Normalized() * 30.0f);
  }
}

int32_t EvaluateSpreadClearance(const CPlayerPose& shooter, const CMatVector3& target, const CCombat& level,
                                float& outFraction) {
  outFraction = 0.0f;
  if (!IsSampleLineClear(shooter, CRaycast::RAY_FRIENDLY_FIRE, 0)) return 0;
  const CPlayer* player = level.GetPlayer(shooter.GetId());
  // Without a weapon there is no spread (its answer is -1, which is no angle).
  const float halfAngle = player ? std::max(0.0f, GetSpread(shooter, 1, player->GetCharacter())) : 0.0f;
  const CMatVector3 muzzle = shooter.GetBodyPoint(CPlayerPose::kPointWeapon, true);
  std::vector<CMatVector3> points;
  SampleSpreadCone(target, points, muzzle, halfAngle);
  int clear = 0;
  for (const CMatVector3& p : points)
    if (!CRaycast::HitsAlly(p, muzzle, level, player ? player->GetSide() : -1, shooter.GetId(),
                            CRaycast::kSenderSoldier))
      ++clear;
  outFraction = static_cast<float>(clear) / static_cast<float>(points.size());
  return 2;
}

bool ContainsId(const std::vector<int32_t>& list, int32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace Logic::BK
