// A triangle as three vertex indices, 6 bytes.
#pragma once

#include <cstdint>

namespace glowcraft {

struct CMatIndexedTriangle {
  uint16_t index[3];
};
static_assert(sizeof(CMatIndexedTriangle) == 6);

}  // namespace glowcraft
