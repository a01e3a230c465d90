// A value snapshot of one soldier's pose: position, stance, facing, aim point and body points. Sight, fire,
// target choice, explosions and previews work on poses, so a live, predicted or remembered soldier all
// answer the same questions.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CPlayer;

class CPlayerPose {
 public:
  static constexpr int kStoredPoints = 16;
  static constexpr int kSkeletonPoints = 12;
  static constexpr int kPointWeapon = 12;
  static constexpr int kPointThrowNear = 13;
  static constexpr int kPointThrowFar = 14;
  static constexpr int kPointLowCentre = 15;
  // Not stored: the near or far throw point by the distance to the aim point.
  static constexpr int kPointThrow = 17;
  static constexpr float kSampleLineOffset = 1.5f;

  CPlayerPose() = default;

  // Without onGround the position is first put on the ground.
  void InitFromValues(int32_t id, const CMatVector3& position, int32_t stance, const CMatVector3& facing,
                      bool onGround);
  // Points 0 to 11 come from the soldier's body points until the pose is turned.
  void InitFromPlayer(const CPlayer& player);

  void FaceAimPoint();
  void SetAimPoint(const CMatVector3& point);
  void SetGroundPosition(const CMatVector3& point);

  CMatVector3 GetBodyPoint(int point, bool withForward) const;
  CMatVector3 GetBodyPartPoint(int part) const;
  CMatVector3 GetSamplePoint(bool withForward, int rayKind, int line) const;
  int GetLineOfFireSamples(int rayKind, CMatVector3& line0, CMatVector3& line1, CMatVector3& line2) const;
  void GetZonePoints(int zone, std::vector<CMatVector3>& out) const;

  // The body point a ray kind samples from; -1 for kind 0 and unknown kinds.
  static int GetRayKindPoint(int rayKind);
  // The point indices of a hit zone (empty for zone 4 and unknown zones).
  static const std::vector<int>& GetZonePointIndices(int zone);
  // The standard (forward, height) offsets; stances outside 0 to 3 use the row of stance 3.
  static void GetStandardOffset(int point, int32_t stance, float& forward, float& height);

  const CMatVector3& GetPosition() const { return m_position; }
  int32_t GetId() const { return m_id; }
  int32_t GetStance() const { return m_stance; }
  void SetStance(int32_t stance) { m_stance = stance; }
  const CMatVector3& GetFacing() const { return m_facing; }
  const CMatVector3& GetSide() const { return m_side; }
  const CMatVector3& GetAimPoint() const { return m_aimPoint; }
  float GetFacingAngle() const { return m_facingAngle; }
  bool UsesStandardPoints() const { return m_standardPoints; }
  float GetReserved() const { return m_reserved; }
  void SetReserved(float value) { m_reserved = value; }
  const CMatVector3& GetStoredPoint(int index) const { return m_bodyPoints[index]; }

  // Plain setters for the preview and the tests; no turn follows.
  void SetPosition(const CMatVector3& position) { m_position = position; }
  void SetFacing(const CMatVector3& facing);

 private:
  int ResolvePoint(int point) const;

  int32_t m_id = -1;
  CMatVector3 m_position;
  int32_t m_stance = 4;
  CMatVector3 m_facing;
  CMatVector3 m_side;
  CMatVector3 m_aimPoint;
  float m_facingAngle = 0.0f;
  bool m_standardPoints = true;
  float m_reserved = 0.0f;
  CMatVector3 m_bodyPoints[kStoredPoints];
};

}  // namespace Logic::BK
