// A colour record of the interface: a type (for the display a gradient direction) and two ARGB colours.
#pragma once

#include <cstdint>

struct CUITextColor {
  int32_t type = 0;
  uint32_t first = 0xFFFFFFFFu;
  uint32_t second = 0xFFFFFFFFu;
};
