// Turns and moves an entity by a given amount over a given time (doors, hatches, barriers).
#pragma once

#include "game/visual/CEntityAction.h"

namespace Visual {

class CEntityActionRotMove : public CEntityAction {
 public:
  // delta: the whole change; duration in seconds (0 or less: done at the first update).
  CEntityActionRotMove(const CEntityMotion& delta, float duration);

  bool Update(float seconds, CEntityMotion& offset) override;

  // True when the change and the duration are all within 2^-23 of 0.
  static bool IsNull(const CEntityMotion& delta, float duration);
  // Into [0, 2 pi).
  static float WrapAngle(float angle);

 private:
  bool m_started = false;
  float m_duration;
  float m_elapsed = 0.0f;
  CEntityMotion m_delta;
  CEntityMotion m_rate;
  CEntityMotion m_target;
};

}  // namespace Visual
