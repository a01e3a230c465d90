/*
 * Reads a lamp kind and works out its look at a given time. Evaluate scales the waveform by the
 * amplitude, clamps it, and uses the sign to choose the high or low end and the size as the blend
 * weight from base.
 */
#include "game/visual/CLightParameter.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"

namespace Visual {

bool CLightParameter::Read(CBaseStreamIn& in) {
  uint8_t kindByte = 0, spotByte = 0;
  in >> kindByte >> spotByte >> variantMask >> name;
  for (int g = 0; g < 3; ++g) {
    // The seventh float of each group is read to keep the stream in step and then dropped.
    float ignored = 0.0f;
    in >> colour[g].r >> colour[g].g >> colour[g].b >> rangeScale[g] >> coneAngle[g] >> innerAngle[g] >>
        ignored;
  }
  in >> frequency >> amplitude;
  kind = kindByte;
  spot = spotByte != 0;
  return !in.HasFailed();
}

float CLightParameter::Waveform(float t) const {
  const float x = frequency * t;
  switch (kind) {
    case 0:
      return std::sin(x);
    case 1:
      return std::sin(2.0f * x) * std::fabs(std::sin(0.1f * x));
    case 2:
      return std::sin(2.0f * x) * std::sin(x);
    case 3:
      return std::cos(3.1f * x) * std::cos(x) * std::sin(3.7f * x);
    case 4:
      return std::cos(2.1f * x) * std::cos(x) * std::fabs(std::sin(3.7f * x)) *
             std::fabs(1.0f - std::sin(0.27f * x)) * std::cos(0.1f * x);
    case 5:
      return std::sin(x) * std::fabs(std::cos(x));
    default:
      // Other kinds are steady: the amplitude alone sets a fixed blend towards high.
      return 1.0f;
  }
}

void CLightParameter::Evaluate(float t, CMatColor& colorOut, float& rangeScaleOut, float& coneOut,
                               float& innerOut) const {
  float s = amplitude * Waveform(t);
  // A non-finite waveform (a huge time or frequency) holds the base values.
  if (!(s == s)) s = 0.0f;
  // Keeps the weight within 0 to 1, so no output passes its end value. At -0.25, a base range of
  // 1.0 and a low one of 0.6 give 0.9.
  s = s < -1.0f ? -1.0f : s > 1.0f ? 1.0f : s;
  const int end = s > 0.0f ? kHigh : kLow;
  const float w = s > 0.0f ? s : -s;
  rangeScaleOut = rangeScale[kBase] + w * (rangeScale[end] - rangeScale[kBase]);
  coneOut = coneAngle[kBase] + w * (coneAngle[end] - coneAngle[kBase]);
  innerOut = innerAngle[kBase] + w * (innerAngle[end] - innerAngle[kBase]);
  colorOut.r = colour[kBase].r * (1.0f - w) + colour[end].r * w;
  colorOut.g = colour[kBase].g * (1.0f - w) + colour[end].g * w;
  colorOut.b = colour[kBase].b * (1.0f - w) + colour[end].b * w;
  if (!spot) {
    coneOut = kFullCircle;
    innerOut = 0.0f;
  }
}

}  // namespace Visual
