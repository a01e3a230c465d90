/*
 * Stateless arithmetic for the post effects: a byte budget for render targets, two 9-tap kernels
 * and the colour fit for blend modes.
 */
#include "engine/display/postfx/DspPostEffectShared.h"

#include <cmath>

namespace DspPostFxShared {

bool TakeTargetBytes(uint32_t width, uint32_t height, uint64_t& bytesLeft) {
  if (width == 0 || height == 0 || width > kMaxTargetSize || height > kMaxTargetSize) return false;
  const uint64_t bytes = 2ull * width * height * 4;
  // A refusal leaves the budget untouched. Two 1024 x 768 targets take 2 * 1024 * 768 * 4 =
  // 6291456 bytes.
  if (bytes > bytesLeft) return false;
  bytesLeft -= bytes;
  return true;
}

DspPostEffectKernel BoxKernel(float scaleX, float scaleY) {
  // The weights sum to 4/16 + 4/8 + 1/4 = 1, so the blur keeps the brightness.
  static const float kBox[9][3] = {{-1, 1, 1.0f / 16}, {-1, -1, 1.0f / 16}, {1, -1, 1.0f / 16},
                                   {1, 1, 1.0f / 16},  {-1, 0, 1.0f / 8},   {1, 0, 1.0f / 8},
                                   {0, -1, 1.0f / 8},  {0, 1, 1.0f / 8},    {0, 0, 1.0f / 4}};
  DspPostEffectKernel kernel;
  for (int i = 0; i < 9; ++i) {
    kernel.entries[i][0] = kBox[i][0] * scaleX;
    kernel.entries[i][1] = kBox[i][1] * scaleY;
    kernel.entries[i][3] = kBox[i][2];
  }
  return kernel;
}

DspPostEffectKernel DirectionalKernel(float angle) {
  static const float kTaps[9][2] = {{0.0f, 0.15f},   {0.3f, 0.2f},  {-0.3f, 0.2f},
                                    {0.6f, 0.1f},    {-0.6f, 0.1f}, {0.9f, 0.075f},
                                    {-0.9f, 0.075f}, {1.2f, 0.05f}, {-1.2f, 0.05f}};
  const float dx = std::cos(angle);
  // The sine is negated, so an angle of pi/2 turns the 0.3 tap into (0, -0.3). The weights sum to
  // 1 here too.
  const float dy = -std::sin(angle);
  DspPostEffectKernel kernel;
  for (int i = 0; i < 9; ++i) {
    kernel.entries[i][0] = kTaps[i][0] * dx;
    kernel.entries[i][1] = kTaps[i][0] * dy;
    kernel.entries[i][3] = kTaps[i][1];
  }
  return kernel;
}

void AdjustForBlendMode(uint32_t blendMode, float colour[4], float multiplier[4]) {
  switch (blendMode) {
    case 1:
    case 2:
    case 3:
      for (int i = 0; i < 3; ++i) colour[i] *= colour[3];
      break;
    case 4:
      // Only the alpha is written, so the caller must fill the multiplier first, as EvaluateSlide
      // does with 1.
      multiplier[3] = colour[3];
      break;
    case 6:
      multiplier[0] = multiplier[1] = multiplier[2] = 0.5f;
      multiplier[3] = colour[3];
      break;
    default:
      break;
  }
}

}  // namespace DspPostFxShared
