/*
 * Runs one emitter instance: its constructor binds a block of vector registers to the render data,
 * and IsVisible refreshes most of them every time the base test passes. Gravity goes through
 * SetTarget, which keeps the raw vector, the vector in the element's frame and register 0 in step.
 * When the template is not in GPU mode, the element also owns a particle store: Start spawns into
 * it, IsVisible steps it through WorldStep, and the boxes it returns replace the template's
 * estimate.
 */
#include "glowcraft/kinds/CGcxPtlEmitterElement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/kinds/CGcxPtlEmitterTemplate.h"
#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

namespace {

constexpr int kShapeSpark = 2;

}  // namespace

CGcxPtlEmitterElement::CGcxPtlEmitterElement(CGcxEffect* effect, CGcxPtlEmitterTemplate* emitterTemplate)
    : CGcxEffectRenderElement(effect, emitterTemplate), m_emitterTemplate(emitterTemplate) {
  const GcxEmitterBlocks& blocks = emitterTemplate->Blocks();
  m_rawGravity = {blocks.physics.gravity.x, blocks.physics.gravity.y, blocks.physics.gravity.z};
  m_gravity = blocks.physics.gravity;
  InitVariation(&m_constants[12]);
  // The per-element bindings follow the template's and read this block.
  GcxRenderData& data = RenderData();
  GcxElementBindingList bindings;
  emitterTemplate->ElementBindings(bindings);
  AttachElementBindings(data, bindings, m_constants);
  SetTarget(&m_rawGravity.x);
  if (!emitterTemplate->IsGpuMode()) {
    const float m = blocks.curves.maxSize * blocks.material.maxFrameSize * 0.6f;
    // The setup counts two primitives per particle, so halving gives the pool size: 600 primitives
    // make room for 300 particles.
    m_atoms = std::make_unique<CGcxEmitterAtoms>(uint32_t(emitterTemplate->RenderSetup().primitiveCount / 2),
                                                 CMatVector3(m, m, m));
    // The game builds its particle stream from the first record it is shown.
    data.particles = m_atoms->GetRecords();
    data.particleCount = 1;
  }
  if (effect) UpdateTransform(effect->GetTransform());
}

// The input is copied into v before any member is written, so a caller may pass m_rawGravity
// itself, as the constructor does. The w of m_gravity, used as drag, is kept.
void CGcxPtlEmitterElement::SetTarget(const float target[3]) {
  const CMatVector3 v(target[0], target[1], target[2]);
  m_rawGravity = v;
  if (!(m_emitterTemplate->Blocks().physics.flags & GcxPhysicsBlock::kFlagWorldGravity)) {
    m_gravity = {v.x, v.y, v.z, m_gravity.w};
  } else {
    const CMatMatrix33& r = GetTransform().r;
    const CMatVector3 r0 = r.Row(0), r1 = r.Row(1), r2 = r.Row(2);
    // Dividing by the squared length of row 0 takes the scale as uniform. With rows of length 2
    // along the axes and gravity (0, -10, 0), the dot product is -20, the divisor 4 and the result
    // -5. A zero scale gives zero gravity instead of a division by zero.
    const float scale = r0.Dot(r0);
    const CMatVector3 turned =
        scale != 0.0f ? CMatVector3(v.Dot(r0), v.Dot(r1), v.Dot(r2)) / scale : CMatVector3(0, 0, 0);
    m_gravity = {turned.x, turned.y, turned.z, m_gravity.w};
  }
  RefreshBounds();
  m_constants[0] = m_gravity;
}

void CGcxPtlEmitterElement::OnTransformChanged() {
  // World gravity is stored relative to the element, so each turn or rescale means deriving it
  // again from the raw vector.
  if (m_emitterTemplate->Blocks().physics.flags & GcxPhysicsBlock::kFlagWorldGravity) {
    const CMatVector3 raw = m_rawGravity;
    SetTarget(&raw.x);
  }
}

void CGcxPtlEmitterElement::UpdateBounds() {
  if (!m_emitterTemplate->IsGpuMode()) {
    // The unit box only stands in until the store exists; after that Start and WorldStep set the
    // box, and it must not be overwritten here.
    if (!m_atoms) SetLocalBox(CMatBox({-1, -1, -1}, {1, 1, 1}));
    return;
  }
  SetLocalBox(m_emitterTemplate->ComputeBox({m_gravity.x, m_gravity.y, m_gravity.z}, m_gravity.w));
}

void CGcxPtlEmitterElement::Start() {
  if (!m_atoms) return;
  const GcxEmitterBlocks& blocks = m_emitterTemplate->Blocks();
  // A pool of zero particles returns below with the store and the box untouched.
  const uint32_t count = std::min(blocks.emitter.particleCount, m_atoms->GetCapacity());
  if (count == 0) return;
  SetLocalBox(m_atoms->Spawn(count, GetTransform(), m_emitterTemplate->GetSeedTable(),
                             blocks.emitter.lifetime, {m_gravity.x, m_gravity.y, m_gravity.z}));
  RefreshBounds();
}

void CGcxPtlEmitterElement::WorldStep(float totalTime, uint32_t count, float fade) {
  // When the clock has gone back, the step becomes zero: last time 5 and total time 1 give dt 0,
  // not -4. As only IsVisible calls this method, time spent hidden is made up in one larger step.
  if (totalTime < m_lastTime) m_lastTime = totalTime;
  const float lifetime = m_emitterTemplate->Blocks().emitter.lifetime;
  const float dt = totalTime - m_lastTime;
  // Phase is counted in lifetimes: 0.5 seconds of a 2 second lifetime advance it by 0.25. A
  // lifetime of zero holds it still.
  const float phaseStep = lifetime > 0.0f ? dt / lifetime : 0.0f;
  CMatBox box;
  // No particle stepped: the last box stands.
  if (m_atoms->Step({m_gravity.x, m_gravity.y, m_gravity.z}, count, lifetime, phaseStep, fade > 0.0f,
                    GetTransform(), m_emitterTemplate->GetSeedTable(), box)) {
    SetLocalBox(box);
    RefreshBounds();
  }
  m_lastTime = totalTime;
}

bool CGcxPtlEmitterElement::IsVisible(float totalTime, float cycleFraction, float fade) {
  if (!CGcxEffectRenderElement::IsVisible(totalTime, cycleFraction, fade)) return false;
  const CGcxManager* manager = GetManager();
  const GcxEmitterBlocks& blocks = m_emitterTemplate->Blocks();
  const CMatVector4 fogFactors = manager ? manager->GetFogFactors() : CMatVector4(0, 0, 0, 0);
  // A fade of zero or less leaves the alpha range unscaled.
  const float alphaScale = fade > 0.0f ? fade : 1.0f;
  m_constants[1] = {blocks.curves.alphaRange.x * alphaScale, blocks.curves.alphaRange.y * alphaScale,
                    fogFactors.x, fogFactors.y};
  m_constants[2] =
      blocks.curves.noNearFade || !manager ? CMatVector4(FLT_MAX, 1, 0, 0) : manager->GetNearFade();
  // The spark shape takes the spin rate as a fixed value; the other shapes multiply it by the
  // clock, so a rate of 2 gives 6 after 3 seconds.
  const float spin =
      blocks.material.shape == kShapeSpark ? blocks.material.spinRate : blocks.material.spinRate * totalTime;
  m_constants[3] = {cycleFraction, blocks.material.frameCycles, m_emitterTemplate->GetDuration(), spin};

  // A fade intensity above 1 never draws more than the pool.
  const uint32_t pool = std::min(blocks.emitter.particleCount, GcxEmitterBlock::kMaxParticles);
  // With a pool of 100, a fade of 0.255 draws 25 particles, or 50 primitives. A negative product
  // gives 0 before the cast to unsigned.
  const float wanted = std::floor(float(pool) * GetFade());
  const uint32_t drawn = wanted > 0.0f ? uint32_t(std::min(wanted, float(pool))) : 0u;
  GcxRenderData& data = RenderData();
  data.primitiveCount = int32_t(2 * drawn);

  const CMatMatrix34 camera = manager ? manager->GetCamera() : CMatMatrix34::Identity;
  if (m_atoms) {
    WorldStep(totalTime, std::min(drawn, m_atoms->GetCapacity()), fade);
    data.particles = m_atoms->GetRecords();
    data.particleCount = int32_t(drawn);
    // Stepped particles are already in world space, so the camera alone goes into registers 5 to
    // 7; the other branch adds the element's transform.
    PutTransposedRows(&m_constants[5], camera);
  } else {
    CMatMatrix34 view;
    camera.Multiply(view, GetTransform());
    PutTransposedRows(&m_constants[5], view);
  }
  if (manager) {
    const CMatMatrix44& projection = manager->GetProjection();
    for (int r = 0; r < 4; ++r)
      m_constants[8 + r] = {projection.m[r][0], projection.m[r][1], projection.m[r][2], projection.m[r][3]};
  }
  if (m_emitterTemplate->HasFlag(CGcxEffectElementTemplate::kFlagLit) && GetEffect()) {
    CMatVector4 light[3];
    GetEffect()->GetLightConstants(light);
    m_constants[17] = {light[0].x, light[0].y, light[0].z, 0};
    m_constants[18] = {light[1].x, light[1].y, light[1].z, blocks.lighting.bend};
    // Already turned by the camera.
    m_constants[19] = {light[2].x, light[2].y, light[2].z, blocks.lighting.wrap};
    if (m_emitterTemplate->HasFlag(CGcxEffectElementTemplate::kFlagPointLit))
      GetEffect()->GetPointLightConstants(&m_constants[20]);
  }
  if (manager && (manager->GetFlags() & kManagerFlagFog)) m_constants[4] = manager->GetFogColor();
  // With nothing drawn the element reports itself hidden, but the world step above has already
  // moved its clock on.
  return data.primitiveCount != 0;
}

void CGcxPtlEmitterElement::SaveState(CBaseStreamOut& out) {
  // LoadState must read in this same order: raw gravity, clock, presence byte, then the store.
  for (const float* value : {&m_rawGravity.x, &m_rawGravity.y, &m_rawGravity.z, &m_lastTime})
    out.WriteSwapped(value, 4);
  const uint8_t present = m_atoms ? 1 : 0;
  out.Write(&present, 1);
  if (m_atoms) m_atoms->Save(out);
}

void CGcxPtlEmitterElement::LoadState(CBaseStreamIn& in) {
  CMatVector3 raw = m_rawGravity;
  in >> raw.x >> raw.y >> raw.z >> m_lastTime;
  uint8_t present = 0;
  in >> present;
  if (present != 0) {
    // Saved particles are read past when this element has no store, so that whatever follows in
    // the stream is still found.
    if (m_atoms)
      m_atoms->Load(in);
    else
      CGcxEmitterAtoms::SkipSaved(in);
  }
  // Going through SetTarget brings the derived gravity, the bounds and register 0 in line with the
  // loaded vector.
  SetTarget(&raw.x);
}

}  // namespace glowcraft
