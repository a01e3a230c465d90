// One placed lamp: its kind, where it hangs and points, how far it reaches and how bright it is.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatMatrix43.h"

class CBaseStreamIn;
struct CDspSpotLight;

namespace Visual {

class CLightParameter;

class CLightInstance : public CBaseSmallObject {
 public:
  explicit CLightInstance(CLightParameter* parameter) : parameter(parameter) {}
  virtual ~CLightInstance() = default;

  // Tag, time offset, name, transform (translation, then the rotation rows), range, intensity.
  bool Read(CBaseStreamIn& in);
  // The lamp as a spot light at time (seconds of game time), carrying the lamp's number.
  void ToSpotLight(CDspSpotLight& out, float time) const;

  CLightParameter* parameter;
  uint16_t tag = 0;
  float timeOffset = 0.0f;
  std::string name;
  CMatMatrix43 transform;
  float range = 0.0f;
  float intensity = 0.0f;
  uint32_t number = 0;
};

}  // namespace Visual
