/*
 * Answers where the parts of a soldier's body are, from a copy that can be turned or moved without
 * touching the soldier. An Init call fills the pose; after that a point comes either from the
 * copied body points or from a table of forward and height offsets by stance. Turning towards an
 * aim point switches to the table, since the copied points still belong to the old direction.
 * Sample lines, body parts and hit zones are built on the same point lookup, and the side vector
 * has to be renewed after each change of facing.
 */
#include "game/logic/tactical/CPlayerPose.h"

#include <cmath>

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/ProjectToGround.h"

namespace Logic::BK {

namespace PlayerPoseDetail {

constexpr float kPoseNormaliseLimit = 1.1920929e-7f;
const CMatVector3 kUp(0, 1, 0);

// (forward, height) per point and stance.
constexpr float kStandardPoints[16][4][2] = {
    {{8.5f, 2.0f}, {0, 12.0f}, {0, 17.0f}, {0, 17.0f}},           // 0
    {{8.5f, 2.0f}, {0, 12.0f}, {0, 17.0f}, {0, 17.0f}},           // 1
    {{8.5f, 2.0f}, {0, 12.0f}, {0, 17.0f}, {0, 17.0f}},           // 2
    {{3.5f, 2.0f}, {0, 9.0f}, {0, 12.0f}, {0, 12.0f}},            // 3
    {{1.0f, 2.0f}, {0, 7.5f}, {0, 10.0f}, {0, 10.0f}},            // 4
    {{1.0f, 2.0f}, {0, 7.5f}, {0, 10.0f}, {0, 10.0f}},            // 5
    {{1.0f, 2.0f}, {0, 7.5f}, {0, 10.0f}, {0, 10.0f}},            // 6
    {{3.5f, 2.0f}, {0, 9.0f}, {0, 12.0f}, {0, 12.0f}},            // 7
    {{3.5f, 2.0f}, {0, 9.0f}, {0, 12.0f}, {0, 12.0f}},            // 8
    {{-1.5f, 2.0f}, {0, 6.0f}, {0, 8.0f}, {0, 8.0f}},             // 9
    {{-6.0f, 2.0f}, {0, 3.0f}, {0, 3.0f}, {0, 3.0f}},             // 10
    {{-6.0f, 2.0f}, {0, 3.0f}, {0, 3.0f}, {0, 3.0f}},             // 11
    {{9.0f, 2.8f}, {3.0f, 11.6f}, {3.0f, 12.2f}, {3.0f, 15.3f}},  // 12 weapon
    {{6.7f, 8.5f}, {7.8f, 9.0f}, {7.2f, 12.5f}, {7.2f, 12.5f}},   // 13 near throw
    {{8.7f, 8.5f}, {4.5f, 18.0f}, {4.2f, 23.0f}, {4.2f, 23.0f}},  // 14 far throw
    {{0, 4.0f}, {0, 7.5f}, {0, 14.0f}, {0, 14.0f}},               // 15 low centre
};

// A vector at or below the limit comes back unchanged, so a zero direction stays zero instead of
// causing a division by zero.
CMatVector3 NormaliseAboveLimit(const CMatVector3& v) {
  const float len = v.Length();
  return len > kPoseNormaliseLimit ? v * (1.0f / len) : v;
}

// Facing along +x gives a side along +z. A vertical facing has no horizontal side and gives zero,
// which makes the three sample lines fall together.
CMatVector3 HorizontalSide(const CMatVector3& facing) {
  CMatVector3 side = Cross(facing, kUp);
  side.y = 0;
  return NormaliseAboveLimit(side);
}

}  // namespace PlayerPoseDetail

using namespace PlayerPoseDetail;

void CPlayerPose::GetStandardOffset(int point, int32_t stance, float& forward, float& height) {
  // The default pose has stance 4, and loaded data may hold anything: those use the last row.
  const int s = (stance >= 0 && stance <= 3) ? stance : 3;
  // An unknown point reads the low centre row. GetBodyPoint filters such indices beforehand, so
  // this serves direct callers.
  const int p = (point >= 0 && point < kStoredPoints) ? point : kPointLowCentre;
  forward = kStandardPoints[p][s][0];
  height = kStandardPoints[p][s][1];
}

int CPlayerPose::GetRayKindPoint(int rayKind) {
  switch (rayKind) {
    case 1:
      return 1;
    case 2:
    case 3:
    case 4:
    case 5:
      return kPointWeapon;
    case 6:
      return 0;
    default:
      // GetSamplePoint takes -1 as a request to start from the pose's position itself.
      return -1;
  }
}

// The lists are static, so the returned reference stays valid after the call. They name only
// points below kSkeletonPoints, which can come from the copied body.
const std::vector<int>& CPlayerPose::GetZonePointIndices(int zone) {
  static const std::vector<int> kHead{0}, kTorso{3, 9, 4, 6, 7, 8}, kLeftLeg{10}, kRightLeg{11},
      kWhole{0, 3, 4, 6, 7, 8, 10, 11}, kNone{};
  switch (zone) {
    case 0:
      return kHead;
    case 1:
      return kTorso;
    case 2:
      return kLeftLeg;
    case 3:
      return kRightLeg;
    case 5:
      return kWhole;
    default:
      return kNone;
  }
}

// The reset keeps table points in use and sets the facing angle to 0. The given facing does not
// change that angle; only FaceAimPoint writes it.
void CPlayerPose::InitFromValues(int32_t id, const CMatVector3& position, int32_t stance,
                                 const CMatVector3& facing, bool onGround) {
  *this = CPlayerPose();
  m_id = id;
  m_position = onGround ? position : ProjectToGround(position);
  m_stance = stance;
  m_facing = NormaliseAboveLimit(facing);
  m_side = HorizontalSide(m_facing);
}

void CPlayerPose::InitFromPlayer(const CPlayer& player) {
  *this = CPlayerPose();
  m_id = player.GetId();
  m_position = player.GetPosition();
  m_stance = player.GetStance();
  const float h = player.GetHeading();
  // Heading 0 looks along +x and a quarter turn along +z, the same convention as the atan2 in
  // FaceAimPoint.
  m_facing = CMatVector3(std::cos(h), 0, std::sin(h));
  m_side = HorizontalSide(m_facing);
  // GetBodyPoints is not const, hence the cast on a soldier that is otherwise only read.
  CPlayerBodyPoints& points = const_cast<CPlayer&>(player).GetBodyPoints();
  // Points without a skeleton already are the standard ones, forward offsets included.
  m_standardPoints = points.IsStandard();
  // Points 12 to 15 are not copied because GetBodyPoint computes them from the table whatever the
  // flag says.
  for (int i = 0; i < kSkeletonPoints; ++i) m_bodyPoints[i] = points.GetPoint(i);
}

// Unlike FaceAimPoint this leaves copied body points in use and the facing angle as it was.
void CPlayerPose::SetFacing(const CMatVector3& facing) {
  m_facing = NormaliseAboveLimit(facing);
  m_side = HorizontalSide(m_facing);
}

void CPlayerPose::FaceAimPoint() {
  m_standardPoints = true;
  CMatVector3 d = m_aimPoint - m_position;
  // Height is dropped so that aiming up or down does not tilt the facing. An aim point straight
  // above or below leaves facing and side at zero.
  d.y = 0;
  m_facing = NormaliseAboveLimit(d);
  m_side = HorizontalSide(m_facing);
  m_facingAngle = std::atan2(m_facing.z, m_facing.x);
}

void CPlayerPose::SetAimPoint(const CMatVector3& point) {
  m_aimPoint = point;
  FaceAimPoint();
}

// Moving the pose changes the direction to the aim point, so the facing is worked out again from
// the new place.
void CPlayerPose::SetGroundPosition(const CMatVector3& point) {
  m_position = ProjectToGround(point);
  FaceAimPoint();
}

int CPlayerPose::ResolvePoint(int point) const {
  // The distance includes height, and exactly 100 already selects the far throw.
  if (point == kPointThrow)
    return CMatVector3::Distance(m_aimPoint, m_position) < 100.0f ? kPointThrowNear : kPointThrowFar;
  return (point >= 0 && point < kStoredPoints) ? point : -1;
}

// In stance 1 at the origin, facing +x, the weapon point with forward is (3, 11.6, 0): 11.6 up
// from the table and 3 along the facing. An index that does not resolve gives the pose's position.
CMatVector3 CPlayerPose::GetBodyPoint(int point, bool withForward) const {
  const int p = ResolvePoint(point);
  if (p < 0) return m_position;
  float forward = 0, height = 0;
  GetStandardOffset(p, m_stance, forward, height);
  CMatVector3 out;
  if (m_standardPoints || p >= kSkeletonPoints) {
    out = m_position + kUp * height;
  } else {
    out = m_bodyPoints[p];
  }
  if (withForward) out += m_facing * forward;
  return out;
}

CMatVector3 CPlayerPose::GetBodyPartPoint(int part) const {
  switch (part) {
    case 0:
      return GetBodyPoint(1, true);
    case 1:
      return GetBodyPoint(5, true);
    case 2:
      return GetBodyPoint(10, true);
    case 3:
      return GetBodyPoint(11, true);
    default:
      return m_position;
  }
}

CMatVector3 CPlayerPose::GetSamplePoint(bool withForward, int rayKind, int line) const {
  const int p = GetRayKindPoint(rayKind);
  const CMatVector3 base = p < 0 ? m_position : GetBodyPoint(p, withForward);
  const float lateral = line == 1 ? -kSampleLineOffset : line == 2 ? kSampleLineOffset : 0.0f;
  return base + m_side * lateral;
}

int CPlayerPose::GetLineOfFireSamples(int rayKind, CMatVector3& line0, CMatVector3& line1,
                                      CMatVector3& line2) const {
  line0 = GetSamplePoint(true, rayKind, 0);
  line1 = GetSamplePoint(true, rayKind, 1);
  line2 = GetSamplePoint(true, rayKind, 2);
  return 3;
}

// Appends without clearing, so callers can gather several zones in one list; a zone without points
// adds nothing.
void CPlayerPose::GetZonePoints(int zone, std::vector<CMatVector3>& out) const {
  for (int p : GetZonePointIndices(zone)) out.push_back(GetBodyPoint(p, false));
}

}  // namespace Logic::BK
