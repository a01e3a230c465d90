// What static and dynamic terrain decals share: the placement on the ground, the opacity and light ramp,
// the vertical extent, the sort order and the world box.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatBox.h"

class CBaseStreamIn;

namespace PatchGround {

class CBaseDecal : public CBaseSmallObject {
 public:
  CBaseDecal() = default;
  ~CBaseDecal() override = default;

  // size: the template's width and depth before scaling. The box turned by the angle about y.
  void UpdateBox(float width, float depth);
  // The fields of a decal record of the version; absent ones keep their defaults. False when the stream
  // ends early or a placement value is not finite.
  bool Read(CBaseStreamIn& in, uint32_t version);
  const CMatBox& GetWorldBox() const { return m_box; }

  uint32_t m_id = 0;
  float m_angle = 0;
  float m_scaleX = 1.0f, m_scaleZ = 1.0f;
  float m_x = 0, m_z = 0;
  float m_opacity = 1.0f;
  float m_threshold = 0, m_thresholdWidth = 0;
  float m_heightMin = -1000000.0f, m_heightMax = 1000000.0f;
  int32_t m_order = 0;

 protected:
  CMatBox m_box{CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)};
};

}  // namespace PatchGround
