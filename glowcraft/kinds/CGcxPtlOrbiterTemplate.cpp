/*
 * Turns an orbiter's parameter blocks into textures, flags, a shader feature mask and a render
 * setup, and describes the bindings its elements use. The constructors fill the blocks and end in
 * Finish; Rebuild repeats the derivation from the same blocks. The feature mask links the steps,
 * since it selects the vertex program and later the literals bound for it. ElementBindings is the
 * single list of per-element constants, used both by FillRenderData and by the element's
 * constructor.
 */
#include "glowcraft/kinds/CGcxPtlOrbiterTemplate.h"

#include <algorithm>
#include <memory>
#include <new>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/kinds/CGcxPtlOrbiterElement.h"
#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CShdVS_Orbiter.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"

namespace glowcraft {

namespace {

using GcxOrbiterFamily = GcxSharedFamily<CShdVS_Orbiter>;

void AcquireOrbiterShaders(CGcxManager* manager) { GcxOrbiterFamily::Acquire(manager); }
void ReleaseOrbiterShaders() { GcxOrbiterFamily::Release(); }

}  // namespace

CShdVS_Orbiter* CGcxPtlOrbiterTemplate::GetOrbiterFamily() { return GcxOrbiterFamily::Current(); }
int CGcxPtlOrbiterTemplate::GetOrbiterShaderUses() { return GcxOrbiterFamily::Uses(); }

// The blocks are read in stream order, with orbit before lighting, which differs from their order
// in Blocks. Changing the sequence would make each later block read the wrong bytes.
CGcxPtlOrbiterTemplate::CGcxPtlOrbiterTemplate(CGcxEffectTemplate* owner, const std::string& name,
                                               CBaseStreamIn& in, float scale)
    : CGcxRenderElementTemplate(kOrbiterCode, owner, name) {
  AcquireOrbiterShaders(GetManager());
  uint16_t version = 0;
  in >> version;
  ReadCommonBlock(in);
  ReadEmitterBlock(in, m_blocks.emitter);
  ReadMaterialBlock(in, m_blocks.material);
  ReadCurvesBlock(in, m_blocks.curves);
  ReadOrbitBlock(in, m_blocks.orbit);
  ReadLightingBlock(in, m_blocks.lighting);
  // Scaling needs the manager; without one the blocks keep the values as read.
  if (CGcxManager* manager = GetManager()) {
    m_blocks.orbit.ApplyScale(*manager, scale);
    m_blocks.material.ApplyScale(*manager, scale);
    m_blocks.curves.ApplyScale(*manager, scale);
  }
  Finish();
}

CGcxPtlOrbiterTemplate::CGcxPtlOrbiterTemplate(CGcxEffectTemplate* owner, const std::string& name)
    : CGcxRenderElementTemplate(kOrbiterCode, owner, name) {
  AcquireOrbiterShaders(GetManager());
  m_blocks.emitter.SetDefaults();
  // Set after SetDefaults so that the defaults cannot replace the 1.5.
  m_blocks.emitter.SetLifetime(1.5f);
  m_blocks.material.SetDefaults();
  m_blocks.curves.SetDefaults();
  m_blocks.lighting.SetDefaults();
  m_blocks.orbit.SetDefaults();
  if (CGcxManager* manager = GetManager()) {
    m_blocks.orbit.ApplyScale(*manager, 1.0f);
    m_blocks.material.ApplyScale(*manager, 1.0f);
    m_blocks.curves.ApplyScale(*manager, 1.0f);
  }
  Finish();
}

// The blocks are copied but the texture handles are not: Finish acquires this template's own,
// which its destructor releases.
CGcxPtlOrbiterTemplate::CGcxPtlOrbiterTemplate(const CGcxPtlOrbiterTemplate& source,
                                               CGcxEffectTemplate* owner)
    : CGcxRenderElementTemplate(kOrbiterCode, source, owner), m_blocks(source.m_blocks) {
  AcquireOrbiterShaders(GetManager());
  Finish();
}

// An unknown shape becomes 0 before anything derives from it. Textures and flags come before
// UpdateShaderSetup, which reads both.
void CGcxPtlOrbiterTemplate::Finish() {
  if (m_blocks.material.shape < 0 || m_blocks.material.shape > 3) m_blocks.material.shape = 0;
  AcquireTextures();
  UpdateTemplateFlags();
  UpdateFrameVector();
  UpdateShaderSetup();
}

CGcxPtlOrbiterTemplate::~CGcxPtlOrbiterTemplate() {
  ReleaseTextures();
  ReleaseOrbiterShaders();
}

CGcxEffectElementTemplate* CGcxPtlOrbiterTemplate::Read(CGcxEffectTemplate* owner, const std::string& name,
                                                        CBaseStreamIn& in, float scale) {
  return new (std::nothrow) CGcxPtlOrbiterTemplate(owner, name, in, scale);
}

void CGcxPtlOrbiterTemplate::AcquireTextures() {
  m_textures.Acquire(GetManager(), m_blocks.material, m_blocks.lighting);
}

void CGcxPtlOrbiterTemplate::ReleaseTextures() { m_textures.Release(GetManager()); }

// Both lighting flags follow the single lit switch and are set afresh on each call.
// UpdateShaderSetup has to run afterwards, because the lit flag is part of its mask.
void CGcxPtlOrbiterTemplate::UpdateTemplateFlags() {
  SetDuration(m_blocks.emitter.lifetime);
  SetFlag(kFlagDepthGroup, true);
  SetFlag(kFlagLit, m_blocks.lighting.lit);
  SetFlag(kFlagPointLit, m_blocks.lighting.lit);
}

void CGcxPtlOrbiterTemplate::UpdateFrameVector() { m_frameVector = ParticleFrameVector(m_blocks.material); }

void CGcxPtlOrbiterTemplate::UpdateShaderSetup() {
  const CGcxManager* manager = GetManager();
  const uint32_t managerFlags = manager ? manager->GetFlags() : 0;
  const GcxMaterialBlock& material = m_blocks.material;
  const GcxLightingBlock& lighting = m_blocks.lighting;
  uint32_t mask = ParticleBaseMask(managerFlags, material, lighting, HasFlag(kFlagLit));
  if (m_blocks.orbit.flags & 0x2) mask |= kParticleMaskWrapPhaseVariance;
  mask |= ShapeMaskBits(material.shape);
  // Kept for FillRenderData, which must bind the literals of the same variant that GetShader is
  // asked for below.
  m_featureMask = mask;

  GcxRenderSetup& setup = RenderSetup();
  CShdVS_Orbiter* family = GetOrbiterFamily();
  setup.vertexShader = family ? family->GetShader(mask) : -1;
  DropUnmappedLighting(*this, CurrentRegisterMap<GcxOrbiterRegisterMap>(family));
  setup.blendMode = material.blendMode;
  setup.alphaReference = setup.blendMode == 0 ? 0.5f : 0.0f;
  setup.alphaTest = setup.blendMode == 0;
  // Two primitives are drawn per particle, so 100 particles give 200. The cap is applied before
  // doubling, which bounds the result at twice kMaxParticles.
  setup.primitiveCount =
      int32_t(std::min(m_blocks.emitter.particleCount, GcxEmitterBlock::kMaxParticles)) * 2;

  SelectParticlePixelProgram(*this, material, lighting, false, m_textures);
}

// Each entry gives the shader slot, the number of registers and the first constant of the
// element's block. With both lighting flags set the ranges join without gaps: 0, 1, 2, 3 to 5, 6
// to 9, 10 to 14, 15 to 17 and 18 to 23, exactly the block's 24 registers. A changed range must
// also be changed in the element's IsVisible.
void CGcxPtlOrbiterTemplate::ElementBindings(GcxElementBindingList& out) const {
  const GcxOrbiterRegisterMap& map = CurrentRegisterMap<GcxOrbiterRegisterMap>(GetOrbiterFamily());
  const auto add = [&out](int32_t slot, uint8_t registers, uint8_t constant) {
    out.Add(slot, registers, constant);
  };
  add(map.alphaFog, 1, 0);
  add(map.nearFade, 1, 1);
  add(map.time, 1, 2);
  add(map.viewRows, 3, 3);
  add(map.projection, 4, 6);
  add(map.elementTransform, 5, 10);
  if (HasFlag(kFlagLit)) add(map.ambientDirectional, 3, 15);
  // Point lights need both flags, matching the element, which writes these registers only inside
  // its lit branch.
  if (HasFlag(kFlagLit) && HasFlag(kFlagPointLit)) add(map.pointLights, 6, 18);
}

void CGcxPtlOrbiterTemplate::FillRenderData(GcxRenderData& data) {
  data.primitiveCount = RenderSetup().primitiveCount;
  UseSharedParticleBuffers(data, GetManager(), 3);
  CShdVS_Orbiter* family = GetOrbiterFamily();
  GcxBindingWriter bindings(data);
  bindings.AddLiterals(family, m_featureMask);
  const GcxOrbiterRegisterMap& map = CurrentRegisterMap<GcxOrbiterRegisterMap>(family);
  bindings.AddMaterial(map, m_blocks.material, m_blocks.curves, m_frameVector);
  // Ten registers are bound straight from the template's orbit block, so the block must stay in
  // place while the render data is in use.
  bindings.Add(map.orbit, 10, &m_blocks.orbit.keys[0].x);
  // Template data ends here; what follows is the layout that each element fills from its own
  // constants.
  bindings.EndTemplateBindings();
  GcxElementBindingList elementBindings;
  ElementBindings(elementBindings);
  bindings.AddElementBindings(elementBindings);
}

CGcxEffectElement* CGcxPtlOrbiterTemplate::CreateElement(CGcxEffect* effect) {
  auto* element = new (std::nothrow) CGcxPtlOrbiterElement(effect, this);
  if (effect && effect->GetResponder())
    effect->GetResponder()->OnOrbiterElement(element, GetResponderIndex());
  return element;
}

CGcxEffectElementTemplate* CGcxPtlOrbiterTemplate::Clone(CGcxEffectTemplate* owner) {
  return new (std::nothrow) CGcxPtlOrbiterTemplate(*this, owner);
}

// The blocks stay as they are, already scaled, so the scale is not applied twice. Textures are
// reloaded only on a full rebuild, and before the setup, which takes them as input.
void CGcxPtlOrbiterTemplate::Rebuild(bool full) {
  ReleaseOrbiterShaders();
  AcquireOrbiterShaders(GetManager());
  if (full) {
    ReleaseTextures();
    AcquireTextures();
  }
  UpdateTemplateFlags();
  UpdateFrameVector();
  UpdateShaderSetup();
}

}  // namespace glowcraft
