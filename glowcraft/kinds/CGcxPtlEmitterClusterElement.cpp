/*
 * Keeps the per-element inputs of the cluster's vertex program: one vector per emitter, with its
 * place in xyz and its phase in w, and a block of constants. The constructor scatters the emitters
 * and attaches both arrays to the render data; IsVisible then advances the phases and refills the
 * constants for the frame. SetTarget keeps the acceleration as requested and derives from it the
 * one in the element's frame, which feeds both the bounds and the constants. A load goes through
 * it again, as does a transform change under world gravity.
 */
#include "glowcraft/kinds/CGcxPtlEmitterClusterElement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/base/CrtRand.h"
#include "glowcraft/kinds/CGcxPtlEmitterClusterTemplate.h"
#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

namespace {

// Gives one of a thousand steps from 0 to 0.999, so 1 itself is not reached; a remainder of 250
// gives 0.25.
float Random01() { return float(glowcraft::rand() % 1000) * 0.001f; }

}  // namespace

CGcxPtlEmitterClusterElement::CGcxPtlEmitterClusterElement(CGcxEffect* effect,
                                                           CGcxPtlEmitterClusterTemplate* clusterTemplate)
    : CGcxEffectRenderElement(effect, clusterTemplate), m_clusterTemplate(clusterTemplate) {
  const auto& blocks = clusterTemplate->GetBlocks();
  m_requested = {blocks.physics.gravity.x, blocks.physics.gravity.y, blocks.physics.gravity.z};
  m_acceleration = blocks.physics.gravity;
  m_emitterCount = clusterTemplate->GetEmitterCount();
  m_emitters.reset(new CMatVector4[m_emitterCount > 0 ? m_emitterCount : 1]());
  const uint32_t placement = blocks.cluster.placement;
  for (uint32_t i = 0; i < m_emitterCount; ++i) {
    // A placement the programs do not know leaves the emitters at the origin, never unset.
    m_emitters[i] = {0, 0, 0, 0};
    if (placement == 0 || placement == 1) Place(m_emitters[i], false);
    m_emitters[i].w = 0.0f;
  }
  if (blocks.cluster.clusterFlags & 0x2)
    for (uint32_t i = 0; i < m_emitterCount; ++i) m_emitters[i].w = Random01();
  InitVariation(&m_constants[12]);

  GcxRenderData& data = RenderData();
  GcxElementBindingList bindings;
  clusterTemplate->ElementBindings(bindings);
  AttachElementBindings(data, bindings, m_constants, m_emitters.get());
  const CMatVector3 requested = m_requested;
  SetTarget(&requested.x);
  if (effect) UpdateTransform(effect->GetTransform());
}

void CGcxPtlEmitterClusterElement::Place(CMatVector4& emitter, bool keep) const {
  const auto& cluster = m_clusterTemplate->GetBlocks().cluster;
  const CMatVector3& e = cluster.extent;
  if (cluster.placement == 0) {
    if (keep) return;
    emitter.x = -0.5f * e.x + Random01() * e.x;
    emitter.y = -0.5f * e.y + Random01() * e.y;
    emitter.z = -0.5f * e.z + Random01() * e.z;
  } else if (cluster.placement == 1) {
    CMatVector3 d;
    d.x = Random01() - 0.5f;
    d.y = Random01() - 0.5f;
    d.z = Random01() - 0.5f;
    // The three draws are made even when the emitter keeps its place, so the random sequence
    // advances by the same amount either way; the box case returns before drawing.
    if (keep) return;
    const float length = d.Length();
    // Normalizing puts the point on an ellipsoid with half the extent as its radii: (0.3, 0, 0.4)
    // has length 0.5 and becomes (0.6, 0, 0.8), which an extent of 10 turns into (3, 0, 4). Three
    // draws of 0.5 give a zero vector, which is left undivided and lands at the centre.
    if (length > 1.1920929e-07f) d = d / length;
    emitter.x = d.x * 0.5f * e.x;
    emitter.y = d.y * 0.5f * e.y;
    emitter.z = d.z * 0.5f * e.z;
  }
}

void CGcxPtlEmitterClusterElement::Advance(float totalTime, float cycleFraction) {
  const auto& cluster = m_clusterTemplate->GetBlocks().cluster;
  // A time earlier than the last one means the clock has gone back: the phases start over and the
  // step below is measured from 0.
  if (totalTime < m_lastTime) {
    for (uint32_t i = 0; i < m_emitterCount; ++i)
      m_emitters[i].w = (cluster.clusterFlags & 0x2) ? Random01() : 0.0f;
    m_lastTime = 0.0f;
  }
  const bool wrapped = cycleFraction < m_lastFraction;
  m_lastFraction = cycleFraction;
  const float duration = m_clusterTemplate->GetDuration();
  // Clamping the step to one cycle keeps a phase at 2 or below before it wraps, so a single
  // subtraction brings it back into range, even after a long time without a visible frame. A
  // duration of 2 and a gap of 0.5 give 0.25, which takes a phase of 0.9 to 0.15 in a repeating
  // cluster.
  const float delta = duration > 0.0f ? std::clamp((totalTime - m_lastTime) / duration, 0.0f, 1.0f) : 1.0f;
  m_lastTime = totalTime;
  if (m_clusterTemplate->HasFlag(CGcxEffectElementTemplate::kFlagRepeat)) {
    if (cluster.placement != 0 && cluster.placement != 1) return;
    const bool keep = (cluster.clusterFlags & 0x1) != 0;
    for (uint32_t i = 0; i < m_emitterCount; ++i) {
      CMatVector4& emitter = m_emitters[i];
      emitter.w += delta;
      if (emitter.w > 1.0f) {
        emitter.w -= 1.0f;
        Place(emitter, keep);
      }
    }
  } else {
    // Without repeat a phase holds at 1 until the clock or the cycle fraction falls back.
    for (uint32_t i = 0; i < m_emitterCount; ++i)
      m_emitters[i].w = wrapped ? delta : std::min(m_emitters[i].w + delta, 1.0f);
  }
}

void CGcxPtlEmitterClusterElement::SetTarget(const float target[3]) {
  const CMatVector3 v(target[0], target[1], target[2]);
  m_requested = v;
  CMatVector3 turned = v;
  if (m_clusterTemplate->GetBlocks().physics.flags & GcxPhysicsBlock::kFlagWorldGravity) {
    const CMatMatrix33& r = GetTransform().r;
    const CMatVector3 r0 = r.Row(0), r1 = r.Row(1), r2 = r.Row(2);
    const float scale = r0.Dot(r0);
    // For a turned and uniformly scaled frame, the dot products with the rows divided by the
    // squared row length undo the transform: rows of length 2 along the axes turn (0, 0, -8) into
    // -16 / 4 = -4 in z. Only the first row is measured, so the scale has to be uniform. A zero
    // row gives no acceleration instead of a division by zero.
    turned = scale != 0.0f ? CMatVector3(v.Dot(r0), v.Dot(r1), v.Dot(r2)) / scale : CMatVector3(0, 0, 0);
  }
  m_acceleration = {turned.x, turned.y, turned.z, m_clusterTemplate->GetBlocks().physics.gravity.w};
  RefreshBounds();
  m_constants[1] = m_acceleration;
}

void CGcxPtlEmitterClusterElement::OnTransformChanged() {
  if (m_clusterTemplate->GetBlocks().physics.flags & GcxPhysicsBlock::kFlagWorldGravity) {
    const CMatVector3 requested = m_requested;
    SetTarget(&requested.x);
  }
}

void CGcxPtlEmitterClusterElement::UpdateBounds() {
  const auto& b = m_clusterTemplate->GetBlocks();
  const GcxPhysicsBlock& p = b.physics;
  const float lifetime = m_clusterTemplate->GetDuration();
  const CMatVector3 a(m_acceleration.x, m_acceleration.y, m_acceleration.z);
  const float drag = m_acceleration.w;
  const float v = p.direction.w;
  const float factors[2] = {1.0f, 1.0f - p.spread.w};
  float times[2 + 6] = {0.0f, lifetime};
  int timeCount = 2;
  for (float g : factors)
    for (int i = 0; i < 3; ++i) {
      if (a[i] == 0.0f) continue;
      // The time at which an axis turns back, where the derivative of direction * v * g * t + a *
      // t * t is zero: direction 1, speed 10 and acceleration -2.5 give 10 / 5 = 2. The path can
      // reach furthest there rather than at either end of the lifetime.
      const float t = -(p.direction[i] * v * g) / (2.0f * a[i]);
      if (t > 0.0f && t < lifetime) times[timeCount++] = t;
    }
  static const CMatVector3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const CMatVector3 extent(p.volume.x, p.volume.y, p.volume.z);
  const CMatVector3 direction(p.direction.x, p.direction.y, p.direction.z);
  const CMatVector3 spread(p.spread.x, p.spread.y, p.spread.z);
  CMatBox box;
  for (int i = 0; i < 6; ++i) {
    const CMatVector3 c(kAxes[i].x * extent.x, kAxes[i].y * extent.y, kAxes[i].z * extent.z);
    if (i == 0)
      box = CMatBox(c, c);
    else
      box.Extend(c);
  }
  for (int i = 0; i < 6; ++i) {
    const CMatVector3 c(kAxes[i].x * extent.x, kAxes[i].y * extent.y, kAxes[i].z * extent.z);
    for (int j = 0; j < 6; ++j) {
      const CMatVector3 d =
          direction + CMatVector3(spread.x * kAxes[j].x, spread.y * kAxes[j].y, spread.z * kAxes[j].z);
      for (int n = 0; n < timeCount; ++n) {
        const float t = times[n];
        const float s = std::min(t, p.stop.w);
        // The launch motion freezes at the stop time through s, while the acceleration keeps
        // acting through t: speed 10, no drag, stop 1 and acceleration -1 give 10 - 9 = 1 at t =
        // 3.
        for (float g : factors) box.Extend(c + d * (v * g * s) - d * (drag * g * s * s) + a * (t * t));
      }
    }
  }
  const float grow = p.swirl.x + 0.6f * b.curves.maxSize * b.material.maxFrameSize;
  CMatVector3 margin(grow, grow, grow);
  // Place scatters emitters up to half the extent from the origin, so the box of a single emitter
  // grows by that much on every side; with other placements the emitters sit at the origin.
  if (b.cluster.placement == 0 || b.cluster.placement == 1) margin = margin + b.cluster.extent * 0.5f;
  SetLocalBox(CMatBox(box.min - margin, box.max + margin));
}

bool CGcxPtlEmitterClusterElement::IsVisible(float totalTime, float cycleFraction, float fade) {
  if (!CGcxEffectRenderElement::IsVisible(totalTime, cycleFraction, fade)) return false;
  Advance(totalTime, cycleFraction);
  const CGcxManager* manager = GetManager();
  const auto& blocks = m_clusterTemplate->GetBlocks();
  const CMatVector4 fog = manager ? manager->GetFogFactors() : CMatVector4(0, 0, 0, 0);
  m_constants[2] = {blocks.curves.alphaRange.x, blocks.curves.alphaRange.y, fog.x, fog.y};
  m_constants[3] =
      blocks.curves.noNearFade || !manager ? CMatVector4(FLT_MAX, 1, 0, 0) : manager->GetNearFade();
  const float spin =
      blocks.material.shape == 2 ? blocks.material.spinRate : blocks.material.spinRate * totalTime;
  m_constants[4] = {cycleFraction, blocks.material.frameCycles, m_clusterTemplate->GetDuration(), spin};
  GcxRenderData& data = RenderData();
  // Two triangles per particle: 10 emitters of 50 particles give 1000.
  data.primitiveCount = int32_t(m_emitterCount * blocks.emitter.particleCount * 2);
  const CMatMatrix34 camera = manager ? manager->GetCamera() : CMatMatrix34::Identity;
  CMatMatrix34 view;
  camera.Multiply(view, GetTransform());
  PutTransposedRows(&m_constants[5], view);
  if (manager) {
    const CMatMatrix44& projection = manager->GetProjection();
    for (int r = 0; r < 4; ++r)
      m_constants[8 + r] = {projection.m[r][0], projection.m[r][1], projection.m[r][2], projection.m[r][3]};
  }
  if (m_clusterTemplate->HasFlag(CGcxEffectElementTemplate::kFlagLit) && GetEffect()) {
    CMatVector4 light[3];
    GetEffect()->GetLightConstants(light);
    m_constants[17] = {light[0].x, light[0].y, light[0].z, 0};
    m_constants[18] = {light[1].x, light[1].y, light[1].z, blocks.lighting.bend};
    m_constants[19] = {light[2].x, light[2].y, light[2].z, blocks.lighting.wrap};
    if (m_clusterTemplate->HasFlag(CGcxEffectElementTemplate::kFlagPointLit))
      GetEffect()->GetPointLightConstants(&m_constants[20]);
  }
  // No particles: no scale, never a division by zero.
  const uint32_t particles = blocks.emitter.particleCount;
  m_constants[0] = {particles > 0 ? 1.0f / float(particles) : 0.0f, 0, 0, 0};
  return data.primitiveCount != 0;
}

void CGcxPtlEmitterClusterElement::SaveState(CBaseStreamOut& out) {
  // The acceleration is saved as requested, not turned, so that loading can turn it with the
  // transform of that moment.
  for (const float* value : {&m_requested.x, &m_requested.y, &m_requested.z, &m_lastTime})
    out.WriteSwapped(value, 4);
  const uint8_t world = m_clusterTemplate->HasFlag(CGcxEffectElementTemplate::kFlagLocalBox) ? 0 : 1;
  out.Write(&world, 1);
}

void CGcxPtlEmitterClusterElement::LoadState(CBaseStreamIn& in) {
  CMatVector3 requested = m_requested;
  in >> requested.x >> requested.y >> requested.z >> m_lastTime;
  uint8_t world = 0;
  in >> world;
  // Going through SetTarget brings the turned acceleration, the bounds and the constant into line
  // with the loaded vector.
  SetTarget(&requested.x);
}

}  // namespace glowcraft
