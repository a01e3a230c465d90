// What several post-effect kinds compute alike: the 9-tap kernels of the glow and the blur, and the
// colour and multiplier a numbered blend mode needs so that a faded pass stays neutral.
#pragma once

#include <cstdint>

struct DspPostEffectKernel {
  float entries[9][4] = {};  // x offset, y offset, 0, weight
};

namespace DspPostFxShared {

// The box kernel with x offsets times scaleX and y offsets times scaleY.
DspPostEffectKernel BoxKernel(float scaleX, float scaleY);
// Nine taps along d = (cos angle, -sin angle) from the centre out.
DspPostEffectKernel DirectionalKernel(float angle);

// The glow and the blur ping-pong between their two targets: after a first pass into target 1, blur pass
// i draws into target i mod 2, and the result of passes passes is in target (passes + 1) mod 2.
inline uint32_t PassTarget(int32_t pass) { return uint32_t(pass) % 2; }
inline uint32_t ResultTarget(int32_t passes) { return uint32_t(passes + 1) % 2; }

// Colour (r, g, b, a) and multiplier for blend mode: 1-3 scale the colour's rgb by its alpha, 4 puts the
// alpha into the multiplier's, 6 makes the multiplier (0.5, 0.5, 0.5, alpha); others change nothing.
void AdjustForBlendMode(uint32_t blendMode, float colour[4], float multiplier[4]);

}  // namespace DspPostFxShared
