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

struct GcxOrbiterFamily {
  std::unique_ptr<CShdVS_Orbiter> family;
  int uses = 0;
};

GcxOrbiterFamily& OrbiterFamily() {
  static GcxOrbiterFamily shared;
  return shared;
}

void AcquireOrbiterShaders(CGcxManager* manager) {
  GcxOrbiterFamily& shared = OrbiterFamily();
  if (shared.uses == 0 && manager) shared.family.reset(new (std::nothrow) CShdVS_Orbiter(*manager));
  ++shared.uses;
}

void ReleaseOrbiterShaders() {
  GcxOrbiterFamily& shared = OrbiterFamily();
  if (shared.uses < 2) {
    shared.family.reset();
    shared.uses = 0;
  } else {
    --shared.uses;
  }
}

constexpr uint32_t kManagerFlagOptimizedVertex = 0x1;

}  // namespace

CShdVS_Orbiter* CGcxPtlOrbiterTemplate::GetOrbiterFamily() { return OrbiterFamily().family.get(); }
int CGcxPtlOrbiterTemplate::GetOrbiterShaderUses() { return OrbiterFamily().uses; }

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

CGcxPtlOrbiterTemplate::CGcxPtlOrbiterTemplate(const CGcxPtlOrbiterTemplate& source, CGcxEffectTemplate* owner)
    : CGcxRenderElementTemplate(kOrbiterCode, source, owner), m_blocks(source.m_blocks) {
  AcquireOrbiterShaders(GetManager());
  Finish();
}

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
  CGcxManager* manager = GetManager();
  if (!manager) return;
  m_textureHandle = manager->AcquireTexture(m_blocks.material.textureName, 1);
  const GcxLightingBlock& lighting = m_blocks.lighting;
  m_normalTextureHandle =
      lighting.lit && lighting.useNormalTexture ? manager->AcquireTexture(lighting.normalTextureName.c_str(), 1) : -1;
}

void CGcxPtlOrbiterTemplate::ReleaseTextures() {
  CGcxManager* manager = GetManager();
  for (int32_t* handle : {&m_textureHandle, &m_normalTextureHandle}) {
    if (*handle != -1 && manager) manager->ReleaseTexture(*handle);
    *handle = -1;
  }
}

void CGcxPtlOrbiterTemplate::UpdateTemplateFlags() {
  SetDuration(m_blocks.emitter.lifetime);
  SetFlag(kFlagDepthGroup, true);
  SetFlag(kFlagLit, m_blocks.lighting.lit);
  SetFlag(kFlagPointLit, m_blocks.lighting.lit);
}

void CGcxPtlOrbiterTemplate::UpdateFrameVector() {
  const float n = float(m_blocks.material.frameCount);
  m_frameVector = {m_blocks.material.animated && n > 1.0f ? n - 1.0001f : n - 0.0001f, 0, 0, 0};
}

void CGcxPtlOrbiterTemplate::UpdateShaderSetup() {
  const CGcxManager* manager = GetManager();
  const uint32_t managerFlags = manager ? manager->GetFlags() : 0;
  const GcxMaterialBlock& material = m_blocks.material;
  const GcxLightingBlock& lighting = m_blocks.lighting;
  uint32_t mask = 0;
  if (managerFlags & kManagerFlagOptimizedVertex) mask |= 0x80;
  if (material.animated) mask |= 0x4;
  if (HasFlag(kFlagLit)) {
    mask |= 0x1;
    if (lighting.useNormalTexture) mask |= 0x2;
  }
  if (m_blocks.orbit.flags & 0x2) mask |= 0x100;
  mask |= ShapeMaskBits(material.shape);
  m_featureMask = mask;

  GcxRenderSetup& setup = RenderSetup();
  CShdVS_Orbiter* family = GetOrbiterFamily();
  setup.vertexShader = family ? family->GetShader(mask) : -1;
  if (HasFlag(kFlagLit)) {
    const GcxOrbiterRegisterMap& map = CurrentRegisterMap<GcxOrbiterRegisterMap>(family);
    if (IsUnusedRegisterSlot(map.ambientDirectional)) {
      SetFlag(kFlagLit, false);
      SetFlag(kFlagPointLit, false);
    }
    if (IsUnusedRegisterSlot(map.pointLights)) SetFlag(kFlagPointLit, false);
  }
  setup.blendMode = material.blendMode;
  setup.alphaReference = setup.blendMode == 0 ? 0.5f : 0.0f;
  setup.alphaTest = setup.blendMode == 0;
  setup.primitiveCount = int32_t(std::min(m_blocks.emitter.particleCount, GcxEmitterBlock::kMaxParticles)) * 2;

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

int CGcxPtlOrbiterTemplate::ElementBindings(int32_t slots[kMaxElementBindings], uint8_t counts[kMaxElementBindings],
                                            uint8_t constants[kMaxElementBindings]) const {
  const GcxOrbiterRegisterMap& map = CurrentRegisterMap<GcxOrbiterRegisterMap>(GetOrbiterFamily());
  int n = 0;
  const auto add = [&](int32_t slot, uint8_t registers, uint8_t constant) {
    if (IsUnusedRegisterSlot(slot)) return;
    slots[n] = slot;
    counts[n] = registers;
    constants[n++] = constant;
  };
  add(map.alphaFog, 1, 0);
  add(map.nearFade, 1, 1);
  add(map.time, 1, 2);
  add(map.viewRows, 3, 3);
  add(map.projection, 4, 6);
  add(map.elementTransform, 5, 10);
  if (HasFlag(kFlagLit)) add(map.ambientDirectional, 3, 15);
  if (HasFlag(kFlagLit) && HasFlag(kFlagPointLit)) add(map.pointLights, 6, 18);
  return n;
}

void CGcxPtlOrbiterTemplate::FillRenderData(GcxRenderData& data) {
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
  CShdVS_Orbiter* family = GetOrbiterFamily();
  if (family) {
    uint32_t constantCount = 0;
    const GcxShaderConstant* constants = nullptr;
    family->GetShaderWithConstants(m_featureMask, constantCount, constants);
    for (uint32_t i = 0; constants && i < constantCount; ++i) add(constants[i].registerIndex, 1, &constants[i].x);
  }
  const GcxOrbiterRegisterMap& map = CurrentRegisterMap<GcxOrbiterRegisterMap>(family);
  const GcxMaterialBlock& material = m_blocks.material;
  // Animated particles read the frame after theirs too: the copy of frame 0 behind the last.
  const uint32_t frames = std::min(material.frameCount, GcxMaterialBlock::kMaxFrames);
  add(map.textureFrames, uint8_t(material.animated ? frames + 1 : frames), &material.frames[0].uOffset);
  add(map.colorMix, 1, &material.variation.x);
  add(map.frameCount, 1, &m_frameVector.x);
  add(map.colorKeys, GcxCurvesBlock::kTableEntries, &m_blocks.curves.table[0].x);
  add(map.lifeFade, 1, &m_blocks.curves.fade.x);
  add(map.orbit, 10, &m_blocks.orbit.keys[0].x);
  data.templateBindingCount = data.bindingCount;
  int32_t slots[kMaxElementBindings];
  uint8_t counts[kMaxElementBindings], constants[kMaxElementBindings];
  const int n = ElementBindings(slots, counts, constants);
  for (int i = 0; i < n; ++i) add(slots[i], counts[i], nullptr);
}

CGcxEffectElement* CGcxPtlOrbiterTemplate::CreateElement(CGcxEffect* effect) {
  auto* element = new (std::nothrow) CGcxPtlOrbiterElement(effect, this);
  if (effect && effect->GetResponder()) effect->GetResponder()->OnOrbiterElement(element, GetResponderIndex());
  return element;
}

CGcxEffectElementTemplate* CGcxPtlOrbiterTemplate::Clone(CGcxEffectTemplate* owner) {
  return new (std::nothrow) CGcxPtlOrbiterTemplate(*this, owner);
}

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
