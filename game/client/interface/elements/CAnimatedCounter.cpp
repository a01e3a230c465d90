/*
 * Closes a tenth of the gap per step, counted in 64 bits so that distant values cannot overflow: a
 * gap of 95 moves 9, one of -3 moves -1.
 */
#include "game/client/interface/elements/CAnimatedCounter.h"

namespace Client::Interface {

void CAnimatedCounter::Step() {
  const int64_t diff = int64_t(target) - shown;
  int64_t step = diff / 10;
  if (diff != 0 && step == 0) step = diff > 0 ? 1 : -1;
  const int64_t next = shown + step;
  shown = int32_t((diff > 0 && next > target) || (diff < 0 && next < target) ? target : next);
}

}  // namespace Client::Interface
