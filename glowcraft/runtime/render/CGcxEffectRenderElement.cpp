/*
 * Gives a drawn element its render data, distance fade, colour modulation and random variation.
 * The constructor lets the template fill the render data, then aims one pixel binding at the
 * element's own colour registers, so a later SetColorModulation changes what that binding uploads
 * without rebinding. IsVisible stores the fade that GetFade returns, so it has to run before that
 * value is read.
 */
#include "glowcraft/runtime/render/CGcxEffectRenderElement.h"

#include "glowcraft/base/CrtRand.h"
#include "glowcraft/math/CMatAngle.h"
#include "glowcraft/math/CMatMatrix33.h"
#include "glowcraft/math/CMatRandom.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"

namespace glowcraft {

CGcxEffectRenderElement::CGcxEffectRenderElement(CGcxEffect* effect,
                                                 CGcxRenderElementTemplate* renderTemplate)
    : CGcxEffectElement(effect, renderTemplate), m_renderTemplate(renderTemplate) {
  m_renderData.pixelBindings = m_pixelBindings;
  if (!renderTemplate) return;
  renderTemplate->FillRenderData(m_renderData);
  m_renderData.pixelBindingCount = 1;
  m_pixelBindings[0].registerIndex = renderTemplate->GetColorRegister();
  // Copied once, here: 0 when the selected variant reads no modulation, 1 for the scale alone, 2
  // for scale and offset.
  m_pixelBindings[0].count = renderTemplate->GetColorRegisterCount();
  m_pixelBindings[0].data = &m_color[0].x;
}

GcxEffectRenderElementTemplate* CGcxEffectRenderElement::GetTemplate() { return m_renderTemplate; }

bool CGcxEffectRenderElement::IsVisible(float, float, float) {
  const CGcxManager* manager = GetManager();
  if (!manager) {
    m_fade = 1.0f;
    return true;
  }
  const float intensity = manager->GetFadeIntensity();
  m_fade = intensity;
  const float depth = GetDepth();
  // Past the end m_fade stays at the full intensity, so callers must go by the false result, not
  // the fade.
  if (depth > manager->GetFadeEnd()) return false;
  // With start 100, inverse range 0.01, depth 150 and intensity 0.8 the fade is (1 - 0.5) * 0.8 =
  // 0.4.
  if (depth > manager->GetFadeStart())
    m_fade = (1.0f - (depth - manager->GetFadeStart()) * manager->GetFadeInvRange()) * intensity;
  return true;
}

void CGcxEffectRenderElement::SetColorModulation(const float* scale, const float* offset) {
  if (scale) m_color[0] = {scale[0], scale[1], scale[2], scale[3]};
  if (offset) m_color[1] = {offset[0], offset[1], offset[2], offset[3]};
}

void CGcxEffectRenderElement::InitVariation(CMatVector4 out[5]) const {
  const CGcxManager* manager = GetManager();
  if (manager && (manager->GetFlags() & kManagerFlagFixedVariation)) {
    out[0] = {1, 0, 0, 0};
    out[1] = {0, 1, 0, 0};
    out[2] = {0, 0, 1, 0};
    out[3] = {1, 1, 1, 1};
    out[4] = {0, 0, 0, 0};
    return;
  }
  // A generator of its own, seeded from the shared one (which this reseeds).
  CMatRandom random;
  random.Seed(glowcraft::rand(), int32_t(0xEA8965F5u));
  CMatVector3 angles;
  angles.x = random.Float01() * MAT_PI;
  angles.y = random.Float01() * MAT_PI;
  angles.z = random.Float01() * MAT_PI;
  CMatMatrix33 rotation;
  CMatMatrix33::FromEulerAngles(rotation, angles);
  for (int i = 0; i < 3; ++i) out[i] = {rotation.m[i][0], rotation.m[i][1], rotation.m[i][2], 0.0f};
  // Indexed as four floats in a row, so x to w of CMatVector4 must stay adjacent.
  float* signs = &out[3].x;
  float* flags = &out[4].x;
  for (int k = 0; k < 4; ++k) {
    signs[k] = random.Float01() > 0.0f ? 1.0f : -1.0f;
    flags[k] = signs[k] == 1.0f ? 0.0f : 1.0f;
  }
}

}  // namespace glowcraft
