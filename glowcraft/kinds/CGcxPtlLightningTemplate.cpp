/*
 * Builds lightning templates from a stream, from defaults or from another template, and prepares
 * what their bolts share when drawn. The constructors fill the parameter blocks and end in Finish,
 * which corrects the values and then derives the texture, flags, render setup and vertex buffer
 * from them. FillRenderData lays out the shader bindings and leaves those that differ per element
 * without data; UpdateRenderData later points these at one element's vectors and nodes. The two
 * methods must therefore agree on the order of the bindings.
 */
#include "glowcraft/kinds/CGcxPtlLightningTemplate.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/kinds/CGcxPtlLightningElement.h"
#include "glowcraft/kinds/GcxParticleKindShared.h"
#include "glowcraft/runtime/CGcxEffect.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/shaders/CShdVS_Lightning.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"

namespace glowcraft {

namespace {

using LightningFamily = GcxSharedFamily<CShdVS_Lightning>;

}  // namespace

CShdVS_Lightning* CGcxPtlLightningTemplate::GetLightningFamily() { return LightningFamily::Current(); }
int CGcxPtlLightningTemplate::GetLightningShaderUses() { return LightningFamily::Uses(); }

// The blocks are read in stream order: version, common, curves, lightning. The version is consumed
// only to move the stream on; no later step here looks at it.
CGcxPtlLightningTemplate::CGcxPtlLightningTemplate(CGcxEffectTemplate* owner, const std::string& name,
                                                   CBaseStreamIn& in, float scale)
    : CGcxRenderElementTemplate(kLightningCode, owner, name) {
  m_lightning.SetDefaults();
  LightningFamily::Acquire(GetManager());
  uint16_t version = 0;
  in >> version;
  ReadCommonBlock(in);
  ReadCurvesBlock(in, m_curves);
  ReadLightningBlock(in, m_lightning);
  if (CGcxManager* manager = GetManager()) m_curves.ApplyScale(*manager, scale);
  Finish();
}

CGcxPtlLightningTemplate::CGcxPtlLightningTemplate(CGcxEffectTemplate* owner, const std::string& name)
    : CGcxRenderElementTemplate(kLightningCode, owner, name) {
  LightningFamily::Acquire(GetManager());
  m_curves.SetDefaults();
  m_lightning.SetDefaults();
  if (CGcxManager* manager = GetManager()) m_curves.ApplyScale(*manager, 1.0f);
  Finish();
}

// Only the parameter blocks are taken from the source. The texture and vertex buffer handles start
// at -1 and Finish obtains new ones, so that each template releases just what it acquired itself.
CGcxPtlLightningTemplate::CGcxPtlLightningTemplate(const CGcxPtlLightningTemplate& source,
                                                   CGcxEffectTemplate* owner)
    : CGcxRenderElementTemplate(kLightningCode, source, owner),
      m_curves(source.m_curves),
      m_lightning(source.m_lightning) {
  LightningFamily::Acquire(GetManager());
  Finish();
}

// The order matters: the node count is corrected before the setup and the vertex buffer are sized
// by it, and the texture is acquired before UpdateShaderSetup copies its handle into the sampler.
void CGcxPtlLightningTemplate::Finish() {
  // No node gives an empty buffer and a negative count, more than the most overlap the colour keys; a
  // period of 0 or below, or not a number, divides the strike clock by nothing.
  m_lightning.nodeCount = std::clamp<uint8_t>(m_lightning.nodeCount, 1, kMaxNodes);
  // The isfinite test is needed for NaN, since NaN compares false with the minimum and would pass
  // the second test alone.
  if (!std::isfinite(m_lightning.strikePeriod) || m_lightning.strikePeriod < kMinStrikePeriod)
    m_lightning.strikePeriod = kMinStrikePeriod;
  AcquireTexture();
  UpdateTemplateFlags();
  UpdateShaderSetup();
  CreateVertexBuffer();
}

CGcxPtlLightningTemplate::~CGcxPtlLightningTemplate() {
  CGcxManager* manager = GetManager();
  if (m_vertexBuffer != -1 && manager) manager->GetLayer().ReleaseVertexBuffer(m_vertexBuffer);
  m_vertexBuffer = -1;
  ReleaseTexture();
  LightningFamily::Release();
}

CGcxEffectElementTemplate* CGcxPtlLightningTemplate::Read(CGcxEffectTemplate* owner, const std::string& name,
                                                          CBaseStreamIn& in, float scale) {
  return new (std::nothrow) CGcxPtlLightningTemplate(owner, name, in, scale);
}

// Without a manager the handle is -1, the value ReleaseTexture takes to mean that there is nothing
// to give back.
void CGcxPtlLightningTemplate::AcquireTexture() {
  CGcxManager* manager = GetManager();
  m_textureHandle = manager ? manager->AcquireTexture(m_lightning.textureName.c_str(), 1) : -1;
}

void CGcxPtlLightningTemplate::ReleaseTexture() {
  CGcxManager* manager = GetManager();
  if (m_textureHandle != -1 && manager) manager->ReleaseTexture(m_textureHandle);
  m_textureHandle = -1;
}

void CGcxPtlLightningTemplate::UpdateTemplateFlags() {
  SetDuration(m_lightning.lifetime);
  SetFlag(kFlagDepthGroup, true);
  SetFlag(kFlagLit, false);
  SetFlag(kFlagPointLit, false);
}

void CGcxPtlLightningTemplate::UpdateShaderSetup() {
  GcxRenderSetup& setup = RenderSetup();
  CShdVS_Lightning* family = GetLightningFamily();
  setup.vertexShader = family ? family->GetShader(kFeatureMask) : -1;
  // Neighbouring nodes are joined by a quad of two triangles: 10 nodes give 18 primitives, the
  // maximum of 60 gives 118, and a single node gives 0.
  setup.primitiveCount = 2 * int32_t(m_lightning.nodeCount) - 2;
  setup.blendMode = m_lightning.blendMode;
  // Blend mode 0 uses an alpha test at 0.5 in place of blending by degrees; the other modes switch
  // the test off.
  setup.alphaReference = setup.blendMode == 0 ? 0.5f : 0.0f;
  setup.alphaTest = setup.blendMode == 0;
  SelectPixelShader(0, true);
  if (setup.samplerCount > 0) setup.samplerStorage[0].texture = m_textureHandle;
}

// The contents depend only on the node count, so one static buffer serves the template's elements;
// their node positions arrive through shader registers.
void CGcxPtlLightningTemplate::CreateVertexBuffer() {
  CGcxManager* manager = GetManager();
  if (!manager) return;
  const int32_t n = m_lightning.nodeCount;
  const GcxVertexElement element{0, 4, 4, 4, 0};
  m_vertexBuffer = manager->GetLayer().CreateVertexBuffer(2 * n, &element, 1, false);
  if (m_vertexBuffer == -1) return;
  // Read as a colour: byte 2 the side, byte 1 the node.
  std::vector<uint8_t> bytes(size_t(8 * n), 0);
  // Each node takes 8 bytes, two vertices of 4. Node 3 starts at byte 24: bytes 25 and 29 hold 3,
  // and byte 30 holds 255 to mark the second vertex as the other side.
  for (int32_t i = 0; i < n; ++i) {
    bytes[size_t(8 * i + 1)] = uint8_t(i);
    bytes[size_t(8 * i + 5)] = uint8_t(i);
    bytes[size_t(8 * i + 6)] = 255;
  }
  manager->GetLayer().UpdateVertexBuffer(m_vertexBuffer, bytes.data(), 8 * n);
}

void CGcxPtlLightningTemplate::FillRenderData(GcxRenderData& data) {
  const CGcxManager* manager = GetManager();
  data.streamCount = 1;
  data.streams[0] = m_vertexBuffer;
  data.indexBuffer = manager ? manager->GetSharedIndexBuffers()[1] : -1;
  data.primitiveCount = RenderSetup().primitiveCount;
  GcxBindingWriter bindings(data);
  CShdVS_Lightning* family = GetLightningFamily();
  bindings.AddLiterals(family, kFeatureMask);
  const GcxLightningRegisterMap& map = CurrentRegisterMap<GcxLightningRegisterMap>(family);
  bindings.Add(map.colorKeys, GcxCurvesBlock::kTableEntries, &m_curves.table[0].x);
  bindings.Add(map.lifeFade, 1, &m_curves.fade.x);
  // Bindings added from here on belong to the element. UpdateRenderData finds them by counting
  // from templateBindingCount, so a binding added or moved below needs the same change there.
  bindings.EndTemplateBindings();
  bindings.Add(map.alphaFog, 1, nullptr);
  bindings.Add(map.nearFade, 1, nullptr);
  bindings.Add(map.viewRows, 3, nullptr);
  bindings.Add(map.projection, 4, nullptr);
  bindings.Add(map.boltPoints, uint8_t(2 * m_lightning.nodeCount), nullptr);
}

void CGcxPtlLightningTemplate::UpdateRenderData(GcxRenderData& data, const CMatVector4* vectors,
                                                const GcxBoltNode* nodes, uint8_t count) const {
  // First vector of each block: fog in 0, near fade in 1, three view rows from 2 and four
  // projection rows from 5, which together fill the element's nine vectors.
  static constexpr int kVectorOf[4] = {0, 1, 2, 5};
  const int first = data.templateBindingCount;
  for (int i = 0; i < 4 && first + i < data.bindingCount; ++i)
    data.bindings[first + i].data = &vectors[kVectorOf[i]].x;
  if (first + 4 < data.bindingCount) {
    // A node is two registers, position and parameters, so 60 nodes need 120, which still fits the
    // 8-bit count.
    data.bindings[first + 4].count = uint8_t(2 * count);
    data.bindings[first + 4].data = &nodes[0].position.x;
  }
}

CGcxEffectElement* CGcxPtlLightningTemplate::CreateElement(CGcxEffect* effect) {
  auto* element = new (std::nothrow) CGcxPtlLightningElement(effect, this);
  if (effect && effect->GetResponder())
    effect->GetResponder()->OnLightningElement(element, GetResponderIndex());
  return element;
}

CGcxEffectElementTemplate* CGcxPtlLightningTemplate::Clone(CGcxEffectTemplate* owner) {
  return new (std::nothrow) CGcxPtlLightningTemplate(*this, owner);
}

// The shader family is released and taken again, so the program handle in the setup may be out of
// date until UpdateShaderSetup fetches it anew. That call also comes after the texture is
// reacquired, to store the new handle. The vertex buffer is kept because the node count does not
// change after Finish.
void CGcxPtlLightningTemplate::Rebuild(bool full) {
  LightningFamily::Release();
  LightningFamily::Acquire(GetManager());
  if (full) {
    ReleaseTexture();
    AcquireTexture();
  }
  UpdateTemplateFlags();
  UpdateShaderSetup();
}

}  // namespace glowcraft
