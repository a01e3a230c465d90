// What several post-effect kinds compute alike: the 9-tap kernels of the glow and the blur, and the
// colour and multiplier a numbered blend mode needs so that a faded pass stays neutral.
#pragma once

#include <cstdint>

struct DspPostEffectKernel {
  float entries[9][4] = {};  // x offset, y offset, 0, weight
};

namespace DspPostFxShared {

// What one effect file may ask of the display: each target side, the blur passes per frame, and the bytes
// of all its render targets together (two screen-sized glow targets).
constexpr uint32_t kMaxTargetSize = 4096;
constexpr int32_t kMaxBlurPasses = 16;
constexpr uint64_t kMaxTargetBytesPerFile = 2ull * kMaxTargetSize * kMaxTargetSize * 4;

// Whether an effect may have its two width x height targets (4 bytes a texel) out of bytesLeft, which it then
// takes; an empty or oversized side is refused. bytesLeft: in/out.
bool TakeTargetBytes(uint32_t width, uint32_t height, uint64_t& bytesLeft);
// Whether a pass count from a file is one the effect can run each frame: 0..kMaxBlurPasses.
inline bool IsPassCountBounded(int32_t passes) { return passes >= 0 && passes <= kMaxBlurPasses; }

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
