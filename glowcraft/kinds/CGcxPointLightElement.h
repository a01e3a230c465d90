// A running point light: each update evaluates the template's curves at the element's cycle fraction.
#pragma once

#include "glowcraft/Gcx.h"
#include "glowcraft/runtime/CGcxEffectElement.h"

namespace glowcraft {

class CGcxPointLightTemplate;

class CGcxPointLightElement : public CGcxEffectElement, public GcxEffectLightElement {
 public:
  CGcxPointLightElement(CGcxEffect* effect, CGcxPointLightTemplate* lightTemplate);

  void UpdateBounds() override;
  // The fade is not used: the light does not follow the effect's fade-out.
  bool IsVisible(float totalTime, float cycleFraction, float fade) override;

  const float* GetColor() override { return m_color; }
  float GetRadius() override { return m_radius; }

 private:
  CGcxPointLightTemplate* m_lightTemplate;
  float m_color[3] = {0, 0, 0};
  float m_radius = 0.0f;
};

}  // namespace glowcraft
