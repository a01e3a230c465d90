// How a kind of lamp looks and flickers: colours, reach and cone at the high, base and low ends of its
// waveform, and the day/night variants it shines in.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatColor.h"

class CBaseStreamIn;

namespace Visual {

class CLightScene;

class CLightParameter {
 public:
  static constexpr float kFullCircle = 6.2831855f;
  enum { kHigh = 0, kBase = 1, kLow = 2 };

  explicit CLightParameter(CLightScene* scene) : scene(scene) {}
  virtual ~CLightParameter() = default;

  // Kind, spot, variant mask, name, the high, base and low groups, frequency and amplitude; false when cut.
  bool Read(CBaseStreamIn& in);
  // The waveform's raw value at time t (seconds of game time), before the amplitude.
  float Waveform(float t) const;
  // The outputs at time t, blended from base towards high (waveform above 0) or low.
  void Evaluate(float t, CMatColor& colorOut, float& rangeScaleOut, float& coneOut, float& innerOut) const;
  bool IsActiveIn(uint32_t variant) const { return variant < 32 && (variantMask >> variant & 1u) != 0; }

  std::string name;
  uint32_t spot = 0;
  uint32_t kind = 0;
  float frequency = 0.0f;
  float amplitude = 0.0f;
  float coneAngle[3] = {0, 0, 0};
  float innerAngle[3] = {0, 0, 0};
  CMatColor colour[3];
  float rangeScale[3] = {0, 0, 0};
  uint32_t variantMask = 0xFFFFFFFFu;
  CLightScene* scene;
};

}  // namespace Visual
