// A plane of the library's mathematics: the points p with normal . p + d = 0.
#pragma once

#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

struct CMatPlane {
  CMatVector3 normal;
  float d;
};

}  // namespace glowcraft
