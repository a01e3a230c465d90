// Selection of the processor routine mode.
#include "engine/display/CDspEngineConstants.h"

// Copies the chosen row of routines into the active table; a row filled later needs another call
// to take effect.
int CDspRoutineTable::SelectMode(uint8_t featureByte) {
  int mode = 0;
  if (featureByte & kSseBit)
    mode = 1;
  else if (featureByte & kExtended3DNowBit)
    mode = 2;
  if (mode != 0) {
    s_active = s_rows[mode];
    s_mode = mode;
  }
  return s_mode;
}

void CDspRoutineTable::ActivatePlain() {
  s_active = s_rows[0];
  s_mode = 0;
}
