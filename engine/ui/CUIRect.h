// Rectangles and points of the interface: signed 16-bit desktop pixels (or texels), right and bottom
// exclusive.
#pragma once

#include <cstdint>

struct CUIRect {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
};

struct CUIPoint {
  int16_t x = 0, y = 0;
};
