// A running orbiter: each visible frame it refreshes the constant block its bindings read (fades, clock,
// world-view rows, projection, lighting); the particles themselves are the vertex program's.
#pragma once

#include "glowcraft/Gcx.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/render/CGcxEffectRenderElement.h"

namespace glowcraft {

class CGcxPtlOrbiterTemplate;

class CGcxPtlOrbiterElement : public CGcxEffectRenderElement, public GcxEffectOrbiterElement {
 public:
  static constexpr int kConstantRegisters = 24;

  CGcxPtlOrbiterElement(CGcxEffect* effect, CGcxPtlOrbiterTemplate* orbiterTemplate);

  void UpdateBounds() override;
  bool IsVisible(float totalTime, float cycleFraction, float fade) override;
  void SetColorModulation(const float* scale, const float* offset) override {
    CGcxEffectRenderElement::SetColorModulation(scale, offset);
  }
  const CMatVector4* GetConstants() const { return m_constants; }

 private:
  CGcxPtlOrbiterTemplate* m_orbiterTemplate;
  alignas(16) CMatVector4 m_constants[kConstantRegisters] = {};
};

}  // namespace glowcraft
