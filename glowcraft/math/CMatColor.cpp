/*
 * Converts colours between float channels and packed bytes or YUV, and combines or rescales them
 * channel by channel. Bytes become floats by one multiplication, while the way back caps a channel
 * only at the top, so a negative one wraps instead of becoming 0. The in-place maximum and minimum
 * call the two-operand forms with the object as its own output.
 */
#include "glowcraft/math/CMatColor.h"

#include <cmath>

namespace glowcraft {

namespace {

constexpr float kByteScale = 0.003921569f;  // 1 / 255

uint8_t ColorChannelByte(float channel) {
  // A NaN fails this comparison and becomes 1, so the integer conversion below never meets one.
  const float capped = 1.0f > channel ? channel : 1.0f;
  const float scaled = capped * 255.0f;
  // No lower clamp: the product is truncated to a 32-bit integer and its low eight bits kept, so -0.5
  // gives 129. Held at the int32 range first, so even -1e20 converts to a defined value.
  const int32_t whole = scaled <= -2147483648.0f ? INT32_MIN : static_cast<int32_t>(scaled);
  return static_cast<uint8_t>(static_cast<uint32_t>(whole) & 0xFFu);
}

}  // namespace

void CMatColor::FromBGRA(const uint8_t bytes[4]) {
  r = bytes[2] * kByteScale;
  g = bytes[1] * kByteScale;
  b = bytes[0] * kByteScale;
}

uint8_t* CMatColor::ToBGRA(uint8_t out[4], uint8_t alpha) const {
  out[0] = ColorChannelByte(b);
  out[1] = ColorChannelByte(g);
  out[2] = ColorChannelByte(r);
  out[3] = alpha;
  return out;
}

CMatColor& CMatColor::ToYUV(CMatColor& out) const {
  // Copied because out may be this object: storing out.r would otherwise change the red that the
  // next two lines read.
  const CMatColor c = *this;
  out.r = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  out.g = -0.169f * c.r - 0.332f * c.g + 0.5f * c.b + 128.0f;
  out.b = 0.5f * c.r - 0.419f * c.g - 0.0813f * c.b + 128.0f;
  return out;
}

void CMatColor::FromYUV(const CMatColor& yuv) {
  // All three inputs are held in locals before any channel is written, so yuv may be this object.
  const float y = yuv.r, u = yuv.g - 128.0f, v = yuv.b - 128.0f;
  r = y + 1.4075f * v;
  g = y - 0.3455f * u - 0.7169f * v;
  b = y + 1.779f * u;
}

CMatColor& CMatColor::Max(CMatColor& out, const CMatColor& other) const {
  // The whole colour is built before it is assigned; MaxWith depends on that when it passes this
  // object as out.
  out = {r > other.r ? r : other.r, g > other.g ? g : other.g, b > other.b ? b : other.b};
  return out;
}

void CMatColor::MaxWith(const CMatColor& other) { Max(*this, other); }

CMatColor& CMatColor::Min(CMatColor& out, const CMatColor& other) const {
  out = {r < other.r ? r : other.r, g < other.g ? g : other.g, b < other.b ? b : other.b};
  return out;
}

void CMatColor::MinWith(const CMatColor& other) { Min(*this, other); }

void CMatColor::Average(const CMatColor& other) {
  r = (r + other.r) * 0.5f;
  g = (g + other.g) * 0.5f;
  b = (b + other.b) * 0.5f;
}

void CMatColor::NormalizeSum() {
  // The absolute value keeps the signs of the channels: (-1, 0, -1) becomes (-0.5, 0, -0.5).
  const float d = std::fabs(r + g + b);
  if (d == 0.0f) return;
  r /= d;
  g /= d;
  b /= d;
}

uint8_t NormalizeColorBytes(uint8_t* bytes, bool withAlpha) {
  const int n = withAlpha ? 4 : 3;
  uint8_t largest = bytes[0];
  for (int i = 1; i < n; ++i) {
    if (bytes[i] > largest) largest = bytes[i];
  }
  if (largest != 0) {
    // The product is computed as int, so it cannot overflow a byte, and the division truncates:
    // 10, 20, 40 become 63, 127, 255.
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] * 255 / largest);
  }
  return largest;
}

}  // namespace glowcraft
