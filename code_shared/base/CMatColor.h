// Float RGB colour (0..1 per channel) and the packed byte colour (blue, green, red, alpha) of vertex and
// texture data, with their conversions.
#pragma once

#include <cstdint>

// A packed colour as stored in memory: bytes blue, green, red, alpha. The default is opaque magenta.
struct CMatColorBGRA {
  uint8_t b = 255;
  uint8_t g = 0;
  uint8_t r = 255;
  uint8_t a = 255;
  constexpr bool operator==(const CMatColorBGRA&) const = default;
};
static_assert(sizeof(CMatColorBGRA) == 4);

struct CMatColor {
  // Magenta, the colour of something missing.
  float r = 1.0f;
  float g = 0.0f;
  float b = 1.0f;

  constexpr CMatColor() = default;
  constexpr CMatColor(float ar, float ag, float ab) : r(ar), g(ag), b(ab) {}
  constexpr bool operator==(const CMatColor&) const = default;

  constexpr void Set(float ar, float ag, float ab) {
    r = ar;
    g = ag;
    b = ab;
  }
  // Each channel byte x 1/255; alpha is not kept.
  static constexpr CMatColor FromBGRA(const CMatColorBGRA& c) {
    return {c.r * 0.003921569f, c.g * 0.003921569f, c.b * 0.003921569f};
  }
  // Channels above 1 saturate at 255 and below 0 at 0; each is truncated, not rounded.
  CMatColorBGRA ToBGRA(uint8_t alpha) const;
  constexpr float GetAverage() const { return (r + g + b) * 0.33333334f; }
};

// Scales the first three bytes (four with hasAlpha) so that their largest becomes 255; all zero stays.
void NormalizeColorBytes(uint8_t* bytes, bool hasAlpha);
// Adds the four bytes pairwise, each sum capped at 255.
CMatColorBGRA AddColorSaturated(const CMatColorBGRA& a, const CMatColorBGRA& b);
