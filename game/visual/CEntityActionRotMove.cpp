/*
 * Spreads a turn and a move evenly over a duration. The constructor derives rates per second, the
 * first Update fixes the target from the offset it finds, and updates add rate times frame time
 * until the duration is passed.
 */
#include "game/visual/CEntityActionRotMove.h"

#include <cmath>

namespace Visual {

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kEpsilon = 1.1920929e-7f;
}  // namespace

CEntityActionRotMove::CEntityActionRotMove(const CEntityMotion& delta, float duration)
    : m_duration(duration), m_delta(delta) {
  // Without a positive duration there is nothing to divide by, and the rates keep their default of
  // 0.
  if (duration > 0.0f) {
    for (int i = 0; i < 3; ++i) {
      m_rate.rotation[i] = delta.rotation[i] / duration;
      m_rate.move[i] = delta.move[i] / duration;
    }
    m_rate.extra = delta.extra / duration;
  }
}

float CEntityActionRotMove::WrapAngle(float angle) {
  const float a = angle / kTwoPi;
  // Rounding down also lifts negative angles: -pi/2 is -0.25 turns, its floor is -1, and 0.75
  // turns or 3 pi/2 comes out.
  return (a - std::floor(a)) * kTwoPi;
}

bool CEntityActionRotMove::Update(float seconds, CEntityMotion& offset) {
  // The target cannot be fixed at construction, because actions queued ahead may still change the
  // offset.
  if (!m_started) {
    m_started = true;
    for (int i = 0; i < 3; ++i) {
      m_target.rotation[i] = WrapAngle(offset.rotation[i] + m_delta.rotation[i]);
      m_target.move[i] = offset.move[i] + m_delta.move[i];
    }
    m_target.extra = offset.extra + m_delta.extra;
  }
  m_elapsed += seconds;
  if (m_elapsed > m_duration) {
    // Writing the target drops the rounding error gathered by the steps.
    offset = m_target;
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    offset.rotation[i] = WrapAngle(offset.rotation[i] + m_rate.rotation[i] * seconds);
    offset.move[i] += m_rate.move[i] * seconds;
  }
  offset.extra += m_rate.extra * seconds;
  return true;
}

bool CEntityActionRotMove::IsNull(const CEntityMotion& delta, float duration) {
  for (float r : delta.rotation)
    if (std::fabs(r) > kEpsilon) return false;
  const float length = std::sqrt(delta.move[0] * delta.move[0] + delta.move[1] * delta.move[1] +
                                 delta.move[2] * delta.move[2]);
  return length <= kEpsilon && std::fabs(delta.extra) <= kEpsilon && std::fabs(duration) <= kEpsilon;
}

}  // namespace Visual
