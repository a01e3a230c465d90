/*
 * Holds the shader constants of one running orbiter and refreshes them on each visible update. The
 * constructor attaches the bindings listed by the template to the constant block, so IsVisible
 * only has to write new values in place. The register numbers used here must match those in the
 * template's ElementBindings.
 */
#include "glowcraft/kinds/CGcxPtlOrbiterElement.h"

#include <cfloat>

#include "glowcraft/kinds/CGcxPtlOrbiterTemplate.h"
#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

CGcxPtlOrbiterElement::CGcxPtlOrbiterElement(CGcxEffect* effect, CGcxPtlOrbiterTemplate* orbiterTemplate)
    : CGcxEffectRenderElement(effect, orbiterTemplate), m_orbiterTemplate(orbiterTemplate) {
  GcxRenderData& data = RenderData();
  GcxElementBindingList bindings;
  orbiterTemplate->ElementBindings(bindings);
  AttachElementBindings(data, bindings, m_constants);
  RefreshBounds();
  InitVariation(&m_constants[10]);
  if (effect) UpdateTransform(effect->GetTransform());
}

// The orbit's extent is widened by the largest particle size on every side. With an extent of -5
// to 5, a maxSize of 2 and a maxFrameSize of 1.5, h is 3 and the box runs from -8 to 8.
void CGcxPtlOrbiterElement::UpdateBounds() {
  const auto& blocks = m_orbiterTemplate->GetBlocks();
  const CMatBox extent = blocks.orbit.ComputeExtent();
  const float h = blocks.curves.maxSize * blocks.material.maxFrameSize;
  const CMatVector3 grow(h, h, h);
  SetLocalBox(CMatBox(extent.min - grow, extent.max + grow));
}

bool CGcxPtlOrbiterElement::IsVisible(float totalTime, float cycleFraction, float fade) {
  if (!CGcxEffectRenderElement::IsVisible(totalTime, cycleFraction, fade)) return false;
  const CGcxManager* manager = GetManager();
  const auto& blocks = m_orbiterTemplate->GetBlocks();
  const CMatVector4 fog = manager ? manager->GetFogFactors() : CMatVector4(0, 0, 0, 0);
  m_constants[0] = {blocks.curves.alphaRange.x, blocks.curves.alphaRange.y, fog.x, fog.y};
  m_constants[1] =
      blocks.curves.noNearFade || !manager ? CMatVector4(FLT_MAX, 1, 0, 0) : manager->GetNearFade();
  const int32_t shape = blocks.material.shape;
  // Shape 2 receives the bare rate, the other shapes the angle reached so far: a rate of 0.5 at
  // time 4 gives 0.5 for shape 2 and 2 for the rest.
  const float spin = shape == 2 ? blocks.material.spinRate : blocks.material.spinRate * totalTime;
  m_constants[2] = {cycleFraction, blocks.material.frameCycles, m_orbiterTemplate->GetDuration(), spin};
  const CMatMatrix34 camera = manager ? manager->GetCamera() : CMatMatrix34::Identity;
  CMatMatrix34 view;
  camera.Multiply(view, GetTransform());
  // Three rows fill registers 3 to 5 and the projection takes 6 to 9. Registers 10 to 14 are left
  // alone here, as they hold the values set up by the constructor.
  PutTransposedRows(&m_constants[3], view);
  if (manager) {
    const CMatMatrix44& projection = manager->GetProjection();
    for (int r = 0; r < 4; ++r)
      m_constants[6 + r] = {projection.m[r][0], projection.m[r][1], projection.m[r][2], projection.m[r][3]};
  }
  if (m_orbiterTemplate->HasFlag(CGcxEffectElementTemplate::kFlagLit) && GetEffect()) {
    CMatVector4 light[3];
    GetEffect()->GetLightConstants(light);
    m_constants[15] = {light[0].x, light[0].y, light[0].z, 0};
    m_constants[16] = {light[1].x, light[1].y, light[1].z, blocks.lighting.bend};
    m_constants[17] = {light[2].x, light[2].y, light[2].z, blocks.lighting.wrap};
    if (m_orbiterTemplate->HasFlag(CGcxEffectElementTemplate::kFlagPointLit))
      GetEffect()->GetPointLightConstants(&m_constants[18]);
  }
  return true;
}

}  // namespace glowcraft
