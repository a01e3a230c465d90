#include "game/logic/ai/CPlayerBodyPoints.h"

namespace Logic::BK {

CPlayerBodyPoints::CPlayerBodyPoints(int32_t bodyType, const CMatMatrix43& transform)
    : m_bodyType(bodyType), m_transform(transform) {
  for (CMatVector3& p : m_points) p = transform.translation;
}

void CPlayerBodyPoints::SetPoints(const CMatVector3 (&points)[kPointCount]) {
  for (int i = 0; i < kPointCount; ++i) m_points[i] = points[i];
}

}  // namespace Logic::BK
