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

struct GcxClusterFamily {
  std::unique_ptr<CShdVS_EmitterCluster> family;
  int uses = 0;
};

GcxClusterFamily& ClusterFamily() {
  static GcxClusterFamily shared;
  return shared;
}

void AcquireClusterShaders(CGcxManager* manager) {
  GcxClusterFamily& shared = ClusterFamily();
  if (shared.uses == 0 && manager) shared.family.reset(new (std::nothrow) CShdVS_EmitterCluster(*manager));
  ++shared.uses;
}

void ReleaseClusterShaders() {
  GcxClusterFamily& shared = ClusterFamily();
  if (shared.uses < 2) {
    shared.family.reset();
    shared.uses = 0;
  } else {
    --shared.uses;
  }
}

}  // namespace

CShdVS_EmitterCluster* CGcxPtlEmitterClusterTemplate::GetClusterFamily() { return ClusterFamily().family.get(); }
int CGcxPtlEmitterClusterTemplate::GetClusterShaderUses() { return ClusterFamily().uses; }

CGcxPtlEmitterClusterTemplate::CGcxPtlEmitterClusterTemplate(CGcxEffectTemplate* owner, const std::string& name,
                                                             CBaseStreamIn& in, float scale)
    : CGcxRenderElementTemplate(kClusterCode, owner, name) {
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
  if (CGcxManager* manager = GetManager()) {
    m_blocks.physics.ApplyScale(*manager, scale);
    m_blocks.material.ApplyScale(*manager, scale);
    m_blocks.curves.ApplyScale(*manager, scale);
    m_blocks.cluster.ApplyScale(*manager, scale);
  }
  Finish();
}

CGcxPtlEmitterClusterTemplate::CGcxPtlEmitterClusterTemplate(CGcxEffectTemplate* owner, const std::string& name)
    : CGcxRenderElementTemplate(kClusterCode, owner, name) {
  AcquireClusterShaders(GetManager());
  m_blocks.emitter.SetDefaults();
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
  if (cluster.clusterCount > 0)
    m_blocks.emitter.particleCount =
        std::min(m_blocks.emitter.particleCount, GcxEmitterBlock::kMaxParticles / cluster.clusterCount);
  AcquireTextures();
  UpdateTemplateFlags();
  UpdateFrameVector();
  UpdateShaderSetup();
}

CGcxPtlEmitterClusterTemplate::~CGcxPtlEmitterClusterTemplate() {
  ReleaseTextures();
  ReleaseClusterShaders();
}

CGcxEffectElementTemplate* CGcxPtlEmitterClusterTemplate::Read(CGcxEffectTemplate* owner, const std::string& name,
                                                               CBaseStreamIn& in, float scale) {
  return new (std::nothrow) CGcxPtlEmitterClusterTemplate(owner, name, in, scale);
}

void CGcxPtlEmitterClusterTemplate::AcquireTextures() {
  CGcxManager* manager = GetManager();
  if (!manager) return;
  m_textureHandle = manager->AcquireTexture(m_blocks.material.textureName, 1);
  const GcxLightingBlock& lighting = m_blocks.lighting;
  m_normalTextureHandle =
      lighting.lit && lighting.useNormalTexture ? manager->AcquireTexture(lighting.normalTextureName.c_str(), 1) : -1;
}

void CGcxPtlEmitterClusterTemplate::ReleaseTextures() {
  CGcxManager* manager = GetManager();
  for (int32_t* handle : {&m_textureHandle, &m_normalTextureHandle}) {
    if (*handle != -1 && manager) manager->ReleaseTexture(*handle);
    *handle = -1;
  }
}

void CGcxPtlEmitterClusterTemplate::UpdateTemplateFlags() {
  SetDuration(m_blocks.emitter.lifetime);
  SetFlag(kFlagDepthGroup, true);
  SetFlag(kFlagLit, m_blocks.lighting.lit);
  SetFlag(kFlagPointLit, m_blocks.lighting.lit);
  SetFlag(kFlagLocalBox, !(m_blocks.physics.flags & GcxPhysicsBlock::kFlagWorldSimulation));
  m_plainBlend = m_blocks.material.blendMode == 0 || m_blocks.material.blendMode == 1;
}

void CGcxPtlEmitterClusterTemplate::UpdateFrameVector() {
  const float n = float(m_blocks.material.frameCount);
  m_frameVector = {m_blocks.material.animated && n > 1.0f ? n - 1.0001f : n - 0.0001f, 0, 0, 0};
}

void CGcxPtlEmitterClusterTemplate::UpdateShaderSetup() {
  const CGcxManager* manager = GetManager();
  const uint32_t managerFlags = manager ? manager->GetFlags() : 0;
  const GcxMaterialBlock& material = m_blocks.material;
  const GcxLightingBlock& lighting = m_blocks.lighting;
  uint32_t mask = 0;
  if (managerFlags & 0x1) mask |= 0x80;
  if (material.animated) mask |= 0x4;
  if (HasFlag(kFlagLit)) {
    mask |= 0x1;
    if (lighting.useNormalTexture) mask |= 0x2;
  }
  if (m_blocks.physics.flags & GcxPhysicsBlock::kFlagWrapPhaseVariance) mask |= 0x100;
  if (m_plainBlend) mask |= 0x400;
  if (!HasFlag(kFlagLocalBox)) mask = (mask & ~0x100u) | 0x200;
  mask |= ShapeMaskBits(material.shape);
  m_featureMask = mask;

  GcxRenderSetup& setup = RenderSetup();
  CShdVS_EmitterCluster* family = GetClusterFamily();
  setup.vertexShader = family ? family->GetShader(mask) : -1;
  if (HasFlag(kFlagLit)) {
    const GcxClusterRegisterMap& map = CurrentRegisterMap<GcxClusterRegisterMap>(family);
    if (IsUnusedRegisterSlot(map.ambientDirectional)) {
      SetFlag(kFlagLit, false);
      SetFlag(kFlagPointLit, false);
    }
    if (IsUnusedRegisterSlot(map.pointLights)) SetFlag(kFlagPointLit, false);
  }
  setup.blendMode = material.blendMode;
  setup.alphaReference = setup.blendMode == 0 ? 0.5f : 0.0f;
  setup.alphaTest = setup.blendMode == 0;
  // The most an element draws: every emitter's particles.
  setup.primitiveCount = int32_t(m_blocks.cluster.clusterCount * m_blocks.emitter.particleCount * 2);

  const bool normalMapped = lighting.lit && lighting.useNormalTexture;
  uint32_t pixelMask = 0;
  if (material.animated) pixelMask |= kPixelAnimated;
  if (normalMapped) pixelMask |= kPixelNormalMapping;
  SelectPixelShader(pixelMask, false);
  int32_t textures[3];
  int count = 0;
  textures[count++] = m_textureHandle;
  if (material.animated) textures[count++] = m_textureHandle;
  if (normalMapped) textures[count++] = m_normalTextureHandle;
  for (int i = 0; i < setup.samplerCount && i < count; ++i) setup.samplerStorage[i].texture = textures[i];
}

int CGcxPtlEmitterClusterTemplate::ElementBindings(int32_t slots[kMaxElementBindings],
                                                   uint8_t counts[kMaxElementBindings],
                                                   uint8_t constants[kMaxElementBindings]) const {
  const GcxClusterRegisterMap& map = CurrentRegisterMap<GcxClusterRegisterMap>(GetClusterFamily());
  int n = 0;
  const auto add = [&](int32_t slot, uint8_t registers, uint8_t constant) {
    if (IsUnusedRegisterSlot(slot) || registers == 0) return;
    slots[n] = slot;
    counts[n] = registers;
    constants[n++] = constant;
  };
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
  add(map.clusterEmitters, uint8_t(m_blocks.cluster.clusterCount), 255);
  return n;
}

void CGcxPtlEmitterClusterTemplate::FillRenderData(GcxRenderData& data) {
  const CGcxManager* manager = GetManager();
  data.bindingCount = 0;
  data.streamCount = 3;
  for (int i = 0; i < 3; ++i) data.streams[i] = manager ? manager->GetSharedVertexBuffers()[i] : -1;
  data.indexBuffer = manager ? manager->GetSharedIndexBuffers()[0] : -1;
  data.primitiveCount = RenderSetup().primitiveCount;
  const int capacity = int(sizeof(data.bindingStorage) / sizeof(data.bindingStorage[0]));
  const auto add = [&](int32_t slot, uint8_t registers, const float* values) {
    if (IsUnusedRegisterSlot(slot) || registers == 0 || data.bindingCount >= capacity) return;
    data.bindings[data.bindingCount++] = {slot, registers, values};
  };
  CShdVS_EmitterCluster* family = GetClusterFamily();
  if (family) {
    uint32_t constantCount = 0;
    const GcxShaderConstant* constants = nullptr;
    family->GetShaderWithConstants(m_featureMask, constantCount, constants);
    for (uint32_t i = 0; constants && i < constantCount; ++i) add(constants[i].registerIndex, 1, &constants[i].x);
  }
  const GcxClusterRegisterMap& map = CurrentRegisterMap<GcxClusterRegisterMap>(family);
  const GcxMaterialBlock& material = m_blocks.material;
  const uint32_t frames = std::min(material.frameCount, GcxMaterialBlock::kMaxFrames);
  add(map.textureFrames, uint8_t(material.animated ? frames + 1 : frames), &material.frames[0].uOffset);
  add(map.colorMix, 1, &material.variation.x);
  add(map.frameCount, 1, &m_frameVector.x);
  add(map.colorKeys, GcxCurvesBlock::kTableEntries, &m_blocks.curves.table[0].x);
  add(map.lifeFade, 1, &m_blocks.curves.fade.x);
  add(map.motion, 6, &m_blocks.physics.ageRate);
  data.templateBindingCount = data.bindingCount;
  int32_t slots[kMaxElementBindings];
  uint8_t counts[kMaxElementBindings], constants[kMaxElementBindings];
  const int n = ElementBindings(slots, counts, constants);
  for (int i = 0; i < n; ++i) add(slots[i], counts[i], nullptr);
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
