// A sphere of the library's mathematics.
#pragma once

#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

struct CMatSphere {
  CMatVector3 centre;
  float radius;
};

}  // namespace glowcraft
