// The library's colour: r, g, b floats, 0 to 1 for the packed bytes and 0 to 255 for YUV (Y in r, U in g,
// V in b, the chroma centred on 128). Packed colours are four bytes blue, green, red, alpha.
#pragma once

#include <cstdint>

namespace glowcraft {

struct CMatColor {
  float r = 1.0f, g = 0.0f, b = 1.0f;

  constexpr CMatColor() = default;
  constexpr CMatColor(float red, float green, float blue) : r(red), g(green), b(blue) {}
  explicit CMatColor(const uint8_t bytes[4]) { FromBGRA(bytes); }

  void Set(float red, float green, float blue) {
    r = red;
    g = green;
    b = blue;
  }
  // Channels from bytes 2, 1 and 0 times 1/255; byte 3 is not read.
  void FromBGRA(const uint8_t bytes[4]);
  // Each channel capped at 1 (a NaN counts as 1) times 255, its low eight bits; then alpha.
  uint8_t* ToBGRA(uint8_t out[4], uint8_t alpha) const;
  CMatColor& ToYUV(CMatColor& out) const;
  void FromYUV(const CMatColor& yuv);
  // Per channel this when the comparison holds, else other (also when either is NaN).
  CMatColor& Max(CMatColor& out, const CMatColor& other) const;
  void MaxWith(const CMatColor& other);
  CMatColor& Min(CMatColor& out, const CMatColor& other) const;
  void MinWith(const CMatColor& other);
  // The mean of this and other, in place.
  void Average(const CMatColor& other);
  // Divides by |r + g + b| unless that is 0.
  void NormalizeSum();
};

// Stretches the first three bytes (four with withAlpha) so that the largest becomes 255; returns that
// largest value before the stretch, and changes nothing when it is 0. Without withAlpha byte 3 is left
// unread.
uint8_t NormalizeColorBytes(uint8_t* bytes, bool withAlpha);

}  // namespace glowcraft
