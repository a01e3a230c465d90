#include "glowcraft/kinds/CGcxPtlLightningElement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

CGcxPtlLightningElement::CGcxPtlLightningElement(CGcxEffect* effect,
                                                 CGcxPtlLightningTemplate* lightningTemplate)
    : CGcxEffectRenderElement(effect, lightningTemplate),
      m_lightningTemplate(lightningTemplate),
      m_count(lightningTemplate->GetLightning().nodeCount) {
  RefreshBounds();
  // Zeroed until the first strike: every quad has no area and nothing shows.
  m_nodes.reset(new GcxBoltNode[m_count]());
  const GcxLightningBlock& block = lightningTemplate->GetLightning();
  m_lifeStep = (block.spreadTime / block.strikePeriod) / float(m_count);
  m_lightningTemplate->UpdateRenderData(RenderData(), m_vectors, m_nodes.get(), m_count);
  if (effect) UpdateTransform(effect->GetTransform());
}

void CGcxPtlLightningElement::UpdateBounds() {
  // At least the box around the strike's start; a walk of more than a few nodes leaves it (each node steps
  // one unit down and up to one unit along x and z), so the box takes in the nodes of the last strike,
  // widened by the strip's width on every side, and a long bolt is not culled while it still shows.
  CMatBox box({-10, -10, -10}, {10, 10, 10});
  if (m_nodes) {
    const float w = std::fabs(m_lightningTemplate->GetLightning().stripWidth);
    for (uint8_t i = 0; i < m_count; ++i) {
      const CMatVector4& p = m_nodes[i].position;
      box.min = {std::min(box.min.x, p.x - w), std::min(box.min.y, p.y - w), std::min(box.min.z, p.z - w)};
      box.max = {std::max(box.max.x, p.x + w), std::max(box.max.y, p.y + w), std::max(box.max.z, p.z + w)};
    }
  }
  SetLocalBox(box);
}

bool CGcxPtlLightningElement::IsVisible(float totalTime, float cycleFraction, float fade) {
  if (!CGcxEffectRenderElement::IsVisible(totalTime, cycleFraction, fade)) return false;
  const GcxLightningBlock& block = m_lightningTemplate->GetLightning();
  const GcxCurvesBlock& curves = m_lightningTemplate->GetCurves();
  CGcxManager* manager = GetManager();
  if (m_lastStrike > totalTime) m_lastStrike = 0.0f;
  float d = (totalTime - m_lastStrike) / block.strikePeriod;
  if (d >= 1.0f) {
    m_lastStrike = totalTime;
    float px = 0.0f, py = 10.0f, pz = 0.0f;
    const float step = 1.0f / float(m_count);
    float along = 0.0f;
    for (uint8_t i = 0; i < m_count; ++i) {
      m_nodes[i].position = {px, py, pz, along};
      const float x = manager ? 2.0f * manager->GetRandom().Float01() : 0.0f;
      const float z = manager ? 2.0f * manager->GetRandom().Float01() : 0.0f;
      // (x, -1, z) made a unit step: never shorter than 1, so the inverse is finite.
      const float inverse = 1.0f / std::sqrt(x * x + 1.0f + z * z);
      px += x * inverse;
      py -= inverse;
      pz += z * inverse;
      along += step;
    }
    RefreshBounds();
    d = 0.0f;
  }
  const float strip = manager ? float(manager->GetRandom().RangeInt(0, 4)) : 0.0f;
  const float w = block.stripWidth;
  for (uint8_t i = 0; i < m_count; ++i) {
    const float ik = float(i) * m_lifeStep;
    m_nodes[i].parameters = {w, strip * w, 0.0f, d * (1.0f + ik) - ik};
  }
  const CMatVector4 fog = manager ? manager->GetFogFactors() : CMatVector4(0, 0, 0, 0);
  m_vectors[0] = {curves.alphaRange.x, curves.alphaRange.y, fog.x, fog.y};
  m_vectors[1] = curves.noNearFade || !manager ? CMatVector4(FLT_MAX, 1, 0, 0) : manager->GetNearFade();
  const CMatMatrix34 camera = manager ? manager->GetCamera() : CMatMatrix34::Identity;
  CMatMatrix34 view;
  camera.Multiply(view, GetTransform());
  PutTransposedRows(&m_vectors[2], view);
  if (manager) {
    const CMatMatrix44& projection = manager->GetProjection();
    for (int r = 0; r < 4; ++r)
      m_vectors[5 + r] = {projection.m[r][0], projection.m[r][1], projection.m[r][2], projection.m[r][3]};
  }
  m_lightningTemplate->UpdateRenderData(RenderData(), m_vectors, m_nodes.get(), m_count);
  return true;
}

}  // namespace glowcraft
