// Where a soldier or vehicle is put into a level: a position and a heading (radians).
#pragma once

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

struct CPlacement {
  CMatVector3 position;
  float heading = 0.0f;
};

}  // namespace Logic::BK
