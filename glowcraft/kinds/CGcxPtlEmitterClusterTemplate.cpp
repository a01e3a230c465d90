/*
 * Turns a cluster's parameter blocks into what drawing needs: flags, a feature mask, programs,
 * textures and bindings. Every constructor takes a use of the shared vertex family, fills the
 * blocks and ends in Finish, which limits the counts and then derives the rest in a fixed order;
 * the destructor gives the use back. FillRenderData writes the template's bindings followed by the
 * element's, and a new element asks ElementBindings for the same list to attach its own arrays, so
 * the two sides agree through that one method. Rebuild repeats the deriving without scaling or
 * limiting the blocks again.
 */
#include "glowcraft/kinds/CGcxPtlEmitterClusterTemplate.h"

#include <algorithm>
#include <memory>
#include <new>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/kinds/CGcxPtlEmitterClusterElement.h"
#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CShdVS_EmitterCluster.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"

namespace glowcraft {

namespace {

using GcxClusterFamily = GcxSharedFamily<CShdVS_EmitterCluster>;

void AcquireClusterShaders(CGcxManager* manager) { GcxClusterFamily::Acquire(manager); }
void ReleaseClusterShaders() { GcxClusterFamily::Release(); }

}  // namespace

CShdVS_EmitterCluster* CGcxPtlEmitterClusterTemplate::GetClusterFamily() {
  return GcxClusterFamily::Current();
}
int CGcxPtlEmitterClusterTemplate::GetClusterShaderUses() { return GcxClusterFamily::Uses(); }

CGcxPtlEmitterClusterTemplate::CGcxPtlEmitterClusterTemplate(CGcxEffectTemplate* owner,
                                                             const std::string& name, CBaseStreamIn& in,
                                                             float scale)
    : CGcxRenderElementTemplate(kClusterCode, owner, name) {
  // The family has to be there before Finish, because UpdateShaderSetup asks it for the vertex
  // shader and stores -1 without one.
  AcquireClusterShaders(GetManager());
  uint16_t version = 0;
  in >> version;
  ReadCommonBlock(in);
  ReadEmitterBlock(in, m_blocks.emitter);
  ReadMaterialBlock(in, m_blocks.material);
  ReadCurvesBlock(in, m_blocks.curves);
  ReadPhysicsBlock(in, m_blocks.physics);
  ReadLightingBlock(in, m_blocks.lighting);
  ReadClusterBlock(in, m_blocks.cluster);
  // Scaling comes before Finish, which derives state from the blocks; without a manager the values
  // stay as read.
  if (CGcxManager* manager = GetManager()) {
    m_blocks.physics.ApplyScale(*manager, scale);
    m_blocks.material.ApplyScale(*manager, scale);
    m_blocks.curves.ApplyScale(*manager, scale);
    m_blocks.cluster.ApplyScale(*manager, scale);
  }
  Finish();
}

CGcxPtlEmitterClusterTemplate::CGcxPtlEmitterClusterTemplate(CGcxEffectTemplate* owner,
                                                             const std::string& name)
    : CGcxRenderElementTemplate(kClusterCode, owner, name) {
  AcquireClusterShaders(GetManager());
  m_blocks.emitter.SetDefaults();
  // The count and the lifetime follow SetDefaults, which would otherwise replace them.
  m_blocks.emitter.particleCount = 50;
  m_blocks.emitter.SetLifetime(1.5f);
  m_blocks.material.SetDefaults();
  m_blocks.curves.SetDefaults();
  m_blocks.physics.SetDefaults();
  m_blocks.lighting.SetDefaults();
  m_blocks.cluster.SetDefaults();
  if (CGcxManager* manager = GetManager()) {
    m_blocks.physics.ApplyScale(*manager, 1.0f);
    m_blocks.material.ApplyScale(*manager, 1.0f);
    m_blocks.curves.ApplyScale(*manager, 1.0f);
    m_blocks.cluster.ApplyScale(*manager, 1.0f);
  }
  Finish();
}

// The source's blocks have had their scaling, so none is applied here. The textures are not
// copied: Finish acquires them anew, so each template releases what it acquired itself.
CGcxPtlEmitterClusterTemplate::CGcxPtlEmitterClusterTemplate(const CGcxPtlEmitterClusterTemplate& source,
                                                             CGcxEffectTemplate* owner)
    : CGcxRenderElementTemplate(kClusterCode, source, owner), m_blocks(source.m_blocks) {
  AcquireClusterShaders(GetManager());
  Finish();
}

void CGcxPtlEmitterClusterTemplate::Finish() {
  if (m_blocks.material.shape < 0 || m_blocks.material.shape > 3) m_blocks.material.shape = 0;
  // The programs hold 100 emitter registers and the shared buffers 2000 quads.
  GcxClusterBlock& cluster = m_blocks.cluster;
  cluster.clusterCount = std::min(cluster.clusterCount, kMaxEmitters);
  // The emitters share the quads of one buffer, and the division rounds down so that the product
  // stays within it: with 2000 quads, 100 emitters get at most 20 particles each and 30 get 66, or
  // 1980 in all. The emitter count is limited first because the quotient depends on it, and a
  // count of 0 skips the division.
  if (cluster.clusterCount > 0)
    m_blocks.emitter.particleCount =
        std::min(m_blocks.emitter.particleCount, GcxEmitterBlock::kMaxParticles / cluster.clusterCount);
  // UpdateShaderSetup must come last: it reads the textures, the flags and m_plainBlend that the
  // calls before it set.
  AcquireTextures();
  UpdateTemplateFlags();
  UpdateFrameVector();
  UpdateShaderSetup();
}

CGcxPtlEmitterClusterTemplate::~CGcxPtlEmitterClusterTemplate() {
  ReleaseTextures();
  ReleaseClusterShaders();
}

CGcxEffectElementTemplate* CGcxPtlEmitterClusterTemplate::Read(CGcxEffectTemplate* owner,
                                                               const std::string& name, CBaseStreamIn& in,
                                                               float scale) {
  return new (std::nothrow) CGcxPtlEmitterClusterTemplate(owner, name, in, scale);
}

void CGcxPtlEmitterClusterTemplate::AcquireTextures() {
  m_textures.Acquire(GetManager(), m_blocks.material, m_blocks.lighting);
}

void CGcxPtlEmitterClusterTemplate::ReleaseTextures() { m_textures.Release(GetManager()); }

void CGcxPtlEmitterClusterTemplate::UpdateTemplateFlags() {
  SetDuration(m_blocks.emitter.lifetime);
  SetFlag(kFlagDepthGroup, true);
  SetFlag(kFlagLit, m_blocks.lighting.lit);
  SetFlag(kFlagPointLit, m_blocks.lighting.lit);
  SetFlag(kFlagLocalBox, !(m_blocks.physics.flags & GcxPhysicsBlock::kFlagWorldSimulation));
  m_plainBlend = m_blocks.material.blendMode == 0 || m_blocks.material.blendMode == 1;
}

void CGcxPtlEmitterClusterTemplate::UpdateFrameVector() {
  m_frameVector = ParticleFrameVector(m_blocks.material);
}

void CGcxPtlEmitterClusterTemplate::UpdateShaderSetup() {
  const CGcxManager* manager = GetManager();
  const uint32_t managerFlags = manager ? manager->GetFlags() : 0;
  const GcxMaterialBlock& material = m_blocks.material;
  const GcxLightingBlock& lighting = m_blocks.lighting;
  uint32_t mask = ParticleBaseMask(managerFlags, material, lighting, HasFlag(kFlagLit));
  if (m_blocks.physics.flags & GcxPhysicsBlock::kFlagWrapPhaseVariance)
    mask |= kParticleMaskWrapPhaseVariance;
  if (m_plainBlend) mask |= 0x400;
  // World coordinates exclude the wrapped phase variance, so that bit is cleared here even when
  // the physics flags asked for it above.
  if (!HasFlag(kFlagLocalBox))
    mask = (mask & ~kParticleMaskWrapPhaseVariance) | kParticleMaskWorldCoordinates;
  mask |= ShapeMaskBits(material.shape);
  m_featureMask = mask;

  GcxRenderSetup& setup = RenderSetup();
  CShdVS_EmitterCluster* family = GetClusterFamily();
  setup.vertexShader = family ? family->GetShader(mask) : -1;
  DropUnmappedLighting(*this, CurrentRegisterMap<GcxClusterRegisterMap>(family));
  setup.blendMode = material.blendMode;
  // Only blend mode 0 is drawn with the alpha test, at a reference of 0.5.
  setup.alphaReference = setup.blendMode == 0 ? 0.5f : 0.0f;
  setup.alphaTest = setup.blendMode == 0;
  // The most an element draws: every emitter's particles.
  setup.primitiveCount = int32_t(m_blocks.cluster.clusterCount * m_blocks.emitter.particleCount * 2);

  SelectParticlePixelProgram(*this, material, lighting, false, m_textures);
}

void CGcxPtlEmitterClusterTemplate::ElementBindings(GcxElementBindingList& out) const {
  const GcxClusterRegisterMap& map = CurrentRegisterMap<GcxClusterRegisterMap>(GetClusterFamily());
  const auto add = [&out](int32_t slot, uint8_t registers, uint8_t constant) {
    out.Add(slot, registers, constant);
  };
  // Each triple is the program's register, the number of registers and the first index in the
  // element's constant block. The ranges follow one another from 0 to 25 and fill its 26
  // registers, so moving one here means moving what the element writes there too.
  add(map.clusterScale, 1, 0);
  add(map.acceleration, 1, 1);
  add(map.alphaFog, 1, 2);
  add(map.nearFade, 1, 3);
  add(map.time, 1, 4);
  add(map.viewRows, 3, 5);
  add(map.projection, 4, 8);
  add(map.elementTransform, 5, 12);
  if (HasFlag(kFlagLit)) add(map.ambientDirectional, 3, 17);
  if (HasFlag(kFlagLit) && HasFlag(kFlagPointLit)) add(map.pointLights, 6, 20);
  // The cast cannot lose anything, as Finish holds the count to 100.
  add(map.clusterEmitters, uint8_t(m_blocks.cluster.clusterCount), GcxElementBinding::kEmitterArray);
}

void CGcxPtlEmitterClusterTemplate::FillRenderData(GcxRenderData& data) {
  data.primitiveCount = RenderSetup().primitiveCount;
  UseSharedParticleBuffers(data, GetManager(), 3);
  CShdVS_EmitterCluster* family = GetClusterFamily();
  GcxBindingWriter bindings(data);
  bindings.AddLiterals(family, m_featureMask);
  const GcxClusterRegisterMap& map = CurrentRegisterMap<GcxClusterRegisterMap>(family);
  bindings.AddMaterial(map, m_blocks.material, m_blocks.curves, m_frameVector);
  // Six registers are taken in one run starting at ageRate, so the fields from there on must stay
  // contiguous and in the order the program expects.
  bindings.Add(map.motion, 6, &m_blocks.physics.ageRate);
  bindings.EndTemplateBindings();
  GcxElementBindingList elementBindings;
  ElementBindings(elementBindings);
  bindings.AddElementBindings(elementBindings);
}

CGcxEffectElement* CGcxPtlEmitterClusterTemplate::CreateElement(CGcxEffect* effect) {
  auto* element = new (std::nothrow) CGcxPtlEmitterClusterElement(effect, this);
  if (effect && effect->GetResponder())
    effect->GetResponder()->OnEmitterClusterElement(element, GetResponderIndex());
  return element;
}

CGcxEffectElementTemplate* CGcxPtlEmitterClusterTemplate::Clone(CGcxEffectTemplate* owner) {
  return new (std::nothrow) CGcxPtlEmitterClusterTemplate(*this, owner);
}

void CGcxPtlEmitterClusterTemplate::Rebuild(bool full) {
  // The release and the acquire keep this template at one use of the family. The shader number
  // stored before may belong to the old one, so UpdateShaderSetup below must fetch it again.
  ReleaseClusterShaders();
  AcquireClusterShaders(GetManager());
  if (full) {
    ReleaseTextures();
    AcquireTextures();
  }
  UpdateTemplateFlags();
  UpdateFrameVector();
  UpdateShaderSetup();
}

}  // namespace glowcraft
