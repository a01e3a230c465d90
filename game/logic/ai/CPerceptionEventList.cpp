/*
 * Ages the event timers that have started; FLT_MAX stays untouched as "not yet".
 */
#include "game/logic/ai/CPerceptionEventList.h"

#include <cfloat>

namespace Logic::BK {

void CPerceptionEventList::Update(CCombat&, float dt) {
  for (SPerceptionEvent& event : m_events)
    for (float& timer : event.timers)
      if (timer < FLT_MAX) timer += dt;
}

}  // namespace Logic::BK
