// A colour record of the interface: a type (for text the effect, for the display a gradient direction)
// and two ARGB colours.
#pragma once

#include <cstdint>

struct CUITextColor {
  CUITextColor() = default;
  // Type 0 with both colours equal.
  explicit CUITextColor(uint32_t colour) : first(colour), second(colour) {}
  CUITextColor(int32_t colourType, uint32_t firstColour, uint32_t secondColour)
      : type(colourType), first(firstColour), second(secondColour) {}

  // Red, green and blue of both colours times factor, each clamped to 0..255; alpha kept.
  void ScaleBrightness(float factor) {
    first = Scale(first, factor);
    second = Scale(second, factor);
  }

  int32_t type = 0;
  uint32_t first = 0xFFFFFFFFu;
  uint32_t second = 0xFFFFFFFFu;

 private:
  static uint32_t Scale(uint32_t colour, float factor) {
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const float value = float((colour >> shift) & 0xFFu) * factor;
      // Not-a-number and negatives clamp to 0.
      const uint32_t channel = value >= 255.0f ? 255u : value > 0.0f ? uint32_t(value) : 0u;
      out |= channel << shift;
    }
    return out;
  }
};
