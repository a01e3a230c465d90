// A soldier's 12 body sample points (head 0-2, torso 3-9, upper legs 10 and 11), computed from the
// ragdoll the presentation binds. While no ragdoll is bound they are the standard points of the soldier's
// stance at its transform and heading, so sight and aim follow the soldier without a skeleton.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

class CPskRagdoll;

namespace Logic::BK {

class CPlayerBodyPoints {
 public:
  static constexpr int kPointCount = 12;

  CPlayerBodyPoints(int32_t bodyType, const CMatMatrix43& transform);

  // Looks the head, torso and upper-leg bodies up in the ragdoll's layout, then updates.
  void Bind(const CPskRagdoll* ragdoll);
  // Recomputes the points from the bound ragdoll's bodies, or from the standard points of the stance
  // while none is bound and none were placed.
  void Update();
  void SetTransform(const CMatMatrix43& transform) { m_transform = transform; }
  // The stance (0..3) and heading (radians, facing (cos, 0, sin)) the standard points take.
  void SetStance(int32_t stance, float heading) {
    m_stance = stance;
    m_heading = heading;
  }
  // Places the points directly, as a bound ragdoll would (tests and tools); they then stay as placed.
  void SetPoints(const CMatVector3 (&points)[kPointCount]);

  // The offset of a point from its body, by body type (types above 2 count as 2).
  static const CMatVector3& GetOffset(int32_t bodyType, int index);

  int32_t GetBodyType() const { return m_bodyType; }
  const CMatMatrix43& GetTransform() const { return m_transform; }
  const CMatVector3& GetPoint(int index) const { return m_points[index]; }
  bool IsBound() const { return m_ragdoll != nullptr; }
  // Neither bound nor placed: the points are the standard ones.
  bool IsStandard() const { return !m_ragdoll && !m_placed; }

 private:
  int32_t m_bodyType;
  const CPskRagdoll* m_ragdoll = nullptr;
  CMatMatrix43 m_transform;
  int32_t m_stance = 2;
  float m_heading = 0.0f;
  bool m_placed = false;
  CMatVector3 m_points[kPointCount];
  int m_bodyIndices[kPointCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace Logic::BK
