/*
 * Prepares what a trail template's elements draw with: parameter blocks, textures, vertex and
 * pixel programs, and register bindings. The three constructors, for a file, for defaults and for
 * a copy, each take a use of the shared vertex family, fill the blocks and end in Finish. Textures
 * and flags come before the shader setup there, because the setup reads the handles and the lit
 * flag. Rebuild repeats flags and setup, and the textures too when asked. FillRenderData turns the
 * result into bindings that point into the template's own members, so the template must outlive
 * render data that uses them.
 */
#include "glowcraft/kinds/CGcxPtlTrailTemplate.h"

#include <algorithm>
#include <new>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/kinds/CGcxPtlTrailElement.h"
#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CShdVS_Trail.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"

namespace glowcraft {

namespace {

using TrailFamily = GcxSharedFamily<CShdVS_Trail>;

// A trail's cycle, whatever its blocks say.
constexpr float kTrailDuration = 10.0f;

}  // namespace

CShdVS_Trail* CGcxPtlTrailTemplate::GetTrailFamily() { return TrailFamily::Current(); }
int CGcxPtlTrailTemplate::GetTrailShaderUses() { return TrailFamily::Uses(); }

// The blocks are read in stream order, so these calls can't be swapped. The family is acquired
// first because Finish asks it for a vertex program.
CGcxPtlTrailTemplate::CGcxPtlTrailTemplate(CGcxEffectTemplate* owner, const std::string& name,
                                           CBaseStreamIn& in, float scale)
    : CGcxRenderElementTemplate(kTrailCode, owner, name) {
  TrailFamily::Acquire(GetManager());
  uint16_t version = 0;
  in >> version;
  ReadCommonBlock(in);
  ReadCurvesBlock(in, m_blocks.curves);
  ReadLightingBlock(in, m_blocks.lighting);
  ReadTrailBlock(in, m_blocks.trail);
  // Scaling is applied once, to values fresh from the stream; without a manager they stay as read.
  if (CGcxManager* manager = GetManager()) {
    m_blocks.curves.ApplyScale(*manager, scale);
    m_blocks.trail.ApplyScale(*manager, scale);
  }
  Finish();
}

CGcxPtlTrailTemplate::CGcxPtlTrailTemplate(CGcxEffectTemplate* owner, const std::string& name)
    : CGcxRenderElementTemplate(kTrailCode, owner, name) {
  TrailFamily::Acquire(GetManager());
  m_blocks.curves.SetDefaults();
  m_blocks.lighting.SetDefaults();
  m_blocks.trail.SetDefaults();
  if (CGcxManager* manager = GetManager()) {
    m_blocks.curves.ApplyScale(*manager, 1.0f);
    m_blocks.trail.ApplyScale(*manager, 1.0f);
  }
  Finish();
}

// The copied blocks already carry the source's scale, so ApplyScale isn't called again. The
// texture handles aren't copied: Finish acquires this template's own, which its destructor
// releases.
CGcxPtlTrailTemplate::CGcxPtlTrailTemplate(const CGcxPtlTrailTemplate& source, CGcxEffectTemplate* owner)
    : CGcxRenderElementTemplate(kTrailCode, source, owner), m_blocks(source.m_blocks) {
  TrailFamily::Acquire(GetManager());
  Finish();
}

void CGcxPtlTrailTemplate::Finish() {
  // A count of 0 divides the ring by zero, a negative one allocates without bound and one above the most
  // overlaps the colour keys; an age step of 0 or below (or not a number) never ends.
  GcxTrailBlock& trail = m_blocks.trail;
  // A file count of 200 becomes 50 and a count of 0 becomes 1.
  trail.nodeCount = std::clamp(trail.nodeCount, int32_t(1), kMaxNodes);
  // The negated test also catches a NaN, for which a plain less-than would be false.
  if (!(trail.nodeLifetime >= kMinNodeLifetime)) trail.nodeLifetime = kMinNodeLifetime;
  AcquireTextures();
  UpdateTemplateFlags();
  UpdateShaderSetup();
}

CGcxPtlTrailTemplate::~CGcxPtlTrailTemplate() {
  ReleaseTextures();
  TrailFamily::Release();
}

CGcxEffectElementTemplate* CGcxPtlTrailTemplate::Read(CGcxEffectTemplate* owner, const std::string& name,
                                                      CBaseStreamIn& in, float scale) {
  return new (std::nothrow) CGcxPtlTrailTemplate(owner, name, in, scale);
}

// Overwrites the handles without releasing them, so a template that already holds textures must
// call ReleaseTextures first, as Rebuild does. The normal texture is taken under the same
// condition that later puts it in a sampler.
void CGcxPtlTrailTemplate::AcquireTextures() {
  CGcxManager* manager = GetManager();
  if (!manager) return;
  m_textureHandle = manager->AcquireTexture(m_blocks.trail.textureName.c_str(), 0);
  const GcxLightingBlock& lighting = m_blocks.lighting;
  m_normalTextureHandle = lighting.lit && lighting.useNormalTexture
                              ? manager->AcquireTexture(lighting.normalTextureName.c_str(), 1)
                              : -1;
}

// Each handle goes back to -1, so a second call releases nothing.
void CGcxPtlTrailTemplate::ReleaseTextures() {
  CGcxManager* manager = GetManager();
  for (int32_t* handle : {&m_textureHandle, &m_normalTextureHandle}) {
    if (*handle != -1 && manager) manager->ReleaseTexture(*handle);
    *handle = -1;
  }
}

void CGcxPtlTrailTemplate::UpdateTemplateFlags() {
  SetDuration(kTrailDuration);
  SetFlag(kFlagDepthGroup, true);
  SetFlag(kFlagLit, m_blocks.lighting.lit);
  SetFlag(kFlagPointLit, m_blocks.lighting.lit);
}

void CGcxPtlTrailTemplate::UpdateShaderSetup() {
  const GcxTrailBlock& trail = m_blocks.trail;
  const GcxLightingBlock& lighting = m_blocks.lighting;
  m_plainBlend = trail.blendMode == 0 || trail.blendMode == 1;
  // Lit, normal mapped and blend mode 0 give 0x08 + 0x01 + 0x02 + 0x400 = 0x40B. Unlit with blend
  // mode 2 leaves 0x08, even if useNormalTexture is set.
  uint32_t mask = 0x08;
  if (HasFlag(kFlagLit)) {
    mask |= 0x01;
    if (lighting.useNormalTexture) mask |= 0x02;
  }
  if (m_plainBlend) mask |= 0x400;
  m_featureMask = mask;

  GcxRenderSetup& setup = RenderSetup();
  CShdVS_Trail* family = GetTrailFamily();
  setup.vertexShader = family ? family->GetShader(mask) : -1;
  setup.blendMode = trail.blendMode;
  // Blend mode 0 alone tests alpha, against 0.5; the other modes turn the test off.
  setup.alphaReference = setup.blendMode == 0 ? 0.5f : 0.0f;
  setup.alphaTest = setup.blendMode == 0;
  setup.primitiveCount = kSetupPrimitives;
  const bool normalMapped = lighting.lit && lighting.useNormalTexture;
  SelectPixelShader(normalMapped ? kPixelNormalMapping : 0, true);
  if (setup.samplerCount > 0) setup.samplerStorage[0].texture = m_textureHandle;
  if (normalMapped && setup.samplerCount > 1) setup.samplerStorage[1].texture = m_normalTextureHandle;
}

void CGcxPtlTrailTemplate::FillRenderData(GcxRenderData& data) {
  const CGcxManager* manager = GetManager();
  data.streamCount = 1;
  data.streams[0] = manager ? manager->GetSharedVertexBuffers()[3] : -1;
  data.indexBuffer = manager ? manager->GetSharedIndexBuffers()[1] : -1;
  data.primitiveCount = 0;
  GcxBindingWriter bindings(data);
  CShdVS_Trail* family = GetTrailFamily();
  // Must come before the register map is read: the family keeps the map of the variant it returned
  // last, and another trail template may have asked for a different one since.
  bindings.AddLiterals(family, m_featureMask);
  const GcxTrailRegisterMap& map = CurrentRegisterMap<GcxTrailRegisterMap>(family);
  bindings.Add(map.colorKeys, GcxCurvesBlock::kTableEntries, &m_blocks.curves.table[0].x);
  bindings.Add(map.lifeFade, 1, &m_blocks.curves.fade.x);
  bindings.Add(map.texCoords, 1, &m_blocks.trail.textureMapping.x);
  bindings.Add(map.splineBasis, 4, &m_basis[0].x);
  // The bindings after this point have null values, because their data differs by element or
  // frame.
  bindings.EndTemplateBindings();
  bindings.Add(map.alphaFog, 1, nullptr);
  bindings.Add(map.viewRows, 3, nullptr);
  bindings.Add(map.projection, 4, nullptr);
  // Each node takes two registers, so the limit of 50 nodes gives 100, which fits the uint8_t
  // count.
  bindings.Add(map.trailPoints, uint8_t(2 * GetNodeCount()), nullptr);
}

CGcxEffectElement* CGcxPtlTrailTemplate::CreateElement(CGcxEffect* effect) {
  auto* element = new (std::nothrow) CGcxPtlTrailElement(effect, this);
  if (effect && effect->GetResponder()) effect->GetResponder()->OnTrailElement(element, GetResponderIndex());
  return element;
}

CGcxEffectElementTemplate* CGcxPtlTrailTemplate::Clone(CGcxEffectTemplate* owner) {
  return new (std::nothrow) CGcxPtlTrailTemplate(*this, owner);
}

void CGcxPtlTrailTemplate::Rebuild(bool full) {
  TrailFamily::Release();
  TrailFamily::Acquire(GetManager());
  if (full) {
    ReleaseTextures();
    AcquireTextures();
  }
  UpdateTemplateFlags();
  UpdateShaderSetup();
}

}  // namespace glowcraft
