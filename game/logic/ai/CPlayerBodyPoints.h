// A soldier's 12 body sample points (head 0-2, torso 3-9, upper legs 10 and 11), computed from the
// skeleton the presentation binds. While no skeleton is bound the points stay as they were set.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CPlayerBodyPoints {
 public:
  static constexpr int kPointCount = 12;

  CPlayerBodyPoints(int32_t bodyType, const CMatMatrix43& transform);

  // Recomputes the points from the bound skeleton; nothing while none is bound.
  void Update() {}
  void SetTransform(const CMatMatrix43& transform) { m_transform = transform; }
  // Places the points directly, as a bound skeleton would (tests and tools).
  void SetPoints(const CMatVector3 (&points)[kPointCount]);

  int32_t GetBodyType() const { return m_bodyType; }
  const CMatMatrix43& GetTransform() const { return m_transform; }
  const CMatVector3& GetPoint(int index) const { return m_points[index]; }
  bool IsBound() const { return m_ragdoll != nullptr; }

 private:
  int32_t m_bodyType;
  void* m_ragdoll = nullptr;
  CMatMatrix43 m_transform;
  CMatVector3 m_points[kPointCount];
};

}  // namespace Logic::BK
