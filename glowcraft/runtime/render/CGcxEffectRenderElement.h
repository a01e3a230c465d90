// What the drawn elements share: the render data the game draws from, the distance fade of the frame, the
// colour modulation the pixel program reads, and the random variation block of the particle kinds.
#pragma once

#include <cstdint>

#include "glowcraft/Gcx.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/CGcxEffectElement.h"

namespace glowcraft {

class CGcxRenderElementTemplate;

class CGcxEffectRenderElement : public CGcxEffectElement, public virtual GcxEffectRenderElement {
 public:
  static constexpr uint32_t kManagerFlagFixedVariation = 0x200000;

  // The template fills the render data; one pixel binding then uploads the colour modulation.
  CGcxEffectRenderElement(CGcxEffect* effect, CGcxRenderElementTemplate* renderTemplate);

  const float* GetRotation() override { return &GetTransform().r.m[0][0]; }
  const GcxRenderData* GetRenderData() override { return &m_renderData; }
  GcxEffectRenderElementTemplate* GetTemplate() override;

  // The distance fade: false beyond the manager's fade end; fade falls from the fade start on.
  bool IsVisible(float totalTime, float cycleFraction, float fade) override;
  void SetColorModulation(const float* scale, const float* offset) override;

  // Five registers: three rows of a random rotation (w 0), four signs of +1 or -1, and 0 where a sign is
  // +1, 1 where it is -1. Fixed at identity, +1 and 0 under the manager's flag 0x200000.
  void InitVariation(CMatVector4 out[5]) const;

  GcxRenderData& RenderData() { return m_renderData; }
  CGcxRenderElementTemplate* GetRenderTemplate() const { return m_renderTemplate; }
  float GetFade() const { return m_fade; }
  const CMatVector4& GetColorScale() const { return m_color[0]; }
  const CMatVector4& GetColorOffset() const { return m_color[1]; }

 private:
  GcxRenderData m_renderData;
  GcxConstantBinding m_pixelBindings[4];
  float m_fade = 1.0f;
  // Scale, then offset right behind it: a binding of two registers uploads both.
  CMatVector4 m_color[2] = {{1, 1, 1, 1}, {0, 0, 0, 0}};
  CGcxRenderElementTemplate* m_renderTemplate;
};

}  // namespace glowcraft
