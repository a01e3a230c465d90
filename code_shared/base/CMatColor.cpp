#include "code_shared/base/CMatColor.h"

namespace {

// Converting a negative float to an unsigned byte is undefined, so the low end is held at 0 as well.
uint8_t ChannelToByte(float v) {
  if (v > 1.0f) v = 1.0f;
  const float scaled = v * 255.0f;
  return scaled > 0.0f ? static_cast<uint8_t>(scaled) : 0;
}

}  // namespace

CMatColorBGRA CMatColor::ToBGRA(uint8_t alpha) const {
  return {ChannelToByte(b), ChannelToByte(g), ChannelToByte(r), alpha};
}

void NormalizeColorBytes(uint8_t* bytes, bool hasAlpha) {
  const int count = hasAlpha ? 4 : 3;
  int top = 0;
  for (int i = 0; i < count; ++i) {
    if (bytes[i] > top) top = bytes[i];
  }
  if (top == 0) return;
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] * 255 / top);
}

CMatColorBGRA AddColorSaturated(const CMatColorBGRA& a, const CMatColorBGRA& b) {
  auto add = [](int x, int y) { return static_cast<uint8_t>(x + y > 255 ? 255 : x + y); };
  return {add(a.b, b.b), add(a.g, b.g), add(a.r, b.r), add(a.a, b.a)};
}
