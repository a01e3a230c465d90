/*
 * Puts a rectangle's edges in order, each axis independently.
 */
#include "glowcraft/math/CMatRect.h"

#include <utility>

namespace glowcraft {

void CMatRect::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

}  // namespace glowcraft
