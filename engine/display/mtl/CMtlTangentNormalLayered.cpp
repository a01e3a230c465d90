/*
 * Draws meshes with tangent-space normals and an optional overlay, specular map and light map.
 * Textures, colours and normal-map repeats are settled when a material is read from a stream. On
 * each draw Apply makes two choices that also govern the constants and samplers set afterwards:
 * the overlay and specular textures present select one of four pixel shaders, and the context's
 * layer record selects the light-map variants. Textures read from a stream are owned until
 * SetTexture hands the slots to the caller. Shaders live in one shared handler.
 */
#include "engine/display/mtl/CMtlTangentNormalLayered.h"

#include <string>

#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspLayerRecord.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlTangentNormalLayeredHandler = nullptr;
// Columns of the vertex and pixel register rows.
constexpr int kTangentNormalTransformColumn = 3;
// Column 4 appears twice without a clash: the repeat goes to the vertex shader, the
// self-illumination to the pixel shader.
constexpr int kTangentNormalRepeatColumn = 4;
constexpr int kTangentNormalSelfColumn = 4;
constexpr int kTangentNormalSpecularColumn = 5;
constexpr int kTangentNormalDiffuseColumn = 6;
constexpr int kTangentNormalNormalColumn = 7;
constexpr int kTangentNormalLightMapColumn = 8;
// First of the optional samplers: with both maps the overlay takes 10 and the specular map 11,
// with only one of them that one takes 10.
constexpr int kTangentNormalExtraColumn = 10;
}  // namespace

CMtlTangentNormalLayeredHandler::CMtlTangentNormalLayeredHandler()
    : CDspMaterialHandler("TangentNormalLayered"),
      vertexShader(new CShdVS_TangentNormalLayered()),
      plain(new CShdPS_TangentNormal()),
      layered(new CShdPS_TangentNormalLayered()),
      specular(new CShdPS_TangentNormalSpecular()),
      specularLayered(new CShdPS_TangentNormalSpecularLayered()) {}

CMtlTangentNormalLayeredHandler::~CMtlTangentNormalLayeredHandler() {
  delete vertexShader;
  delete plain;
  delete layered;
  delete specular;
  delete specularLayered;
}

CMtlTangentNormalLayeredHandler* CMtlTangentNormalLayeredHandler::Current() {
  return static_cast<CMtlTangentNormalLayeredHandler*>(g_mtlTangentNormalLayeredHandler);
}

CMtlTangentNormalLayeredHandler* CMtlTangentNormalLayeredHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlTangentNormalLayeredHandler>(g_mtlTangentNormalLayeredHandler);
}

CMtlTangentNormalLayered::CMtlTangentNormalLayered(CBaseStreamIn& stream) : CDspMaterial(stream, 0) {
  m_ownsTextures = true;
  const uint32_t flags = GetParameterFlags();
  // Kept in step with the parameter flag in both directions, whatever the base constructor left in
  // the bit.
  if (flags & kSupportsLightmap)
    m_stateFlags |= 0x10;
  else
    m_stateFlags &= ~0x10u;
  const uint32_t codes[kTextureCount] = {kDspCodeDiffuse, kMtlCodeNormals, kDspCodeConstant1,
                                         kDspCodeSpecular};
  // A zero need means the texture is loaded in every case; the overlay and the specular map are
  // loaded only with their flag, and otherwise their slots are not written.
  const uint32_t needs[kTextureCount] = {0, 0, kUseOverlay, kUseSpecularMap};
  for (int i = 0; i < kTextureCount; ++i)
    if (!needs[i] || (flags & needs[i])) m_textures[i] = MtlLoadTexture(*this, codes[i]);
  MtlTestNotOpaque(m_textures[kDiffuse]);
  float scale = 0.0f;
  // kDspCodeConstant1 names a scalar here, a colour below and the overlay texture above; the kind
  // of lookup tells them apart. This one scalar becomes the fourth component of the
  // self-illumination and, if a specular colour is found, of that vector too.
  FindScalarParameter(kDspCodeConstant1, &scale);
  float color[3];
  if (FindColorParameter(kDspCodeSpecular, color)) {
    m_specular[0] = color[0];
    m_specular[1] = color[1];
    m_specular[2] = color[2];
    m_specular[3] = scale;
  }
  float self[3] = {0.0f, 0.0f, 0.0f};
  FindColorParameter(kDspCodeConstant1, self);
  m_selfIllumination[0] = self[0];
  m_selfIllumination[1] = self[1];
  m_selfIllumination[2] = self[2];
  m_selfIllumination[3] = scale;
  const std::vector<uint32_t>& choices = GetChoiceValues();
  // The first choice is U and the second V, in the order DescribeFamily adds them; a stream with
  // fewer choices gets 1, the value of Clamp.
  m_repeatU = choices.size() > 0 ? MtlRepeatFromChoice(choices[0]) : 1;
  m_repeatV = choices.size() > 1 ? MtlRepeatFromChoice(choices[1]) : 1;
}

CMtlTangentNormalLayered::CMtlTangentNormalLayered(CDspTexture* diffuse, CDspTexture* normal,
                                                   CDspTexture* specular) {
  m_textures[kDiffuse] = diffuse;
  m_textures[kNormal] = normal;
  m_textures[kSpecular] = specular;
}

CMtlTangentNormalLayered::~CMtlTangentNormalLayered() { ReleaseOwnedTextures(); }

// Clearing the slots and the flag makes a second call do nothing, so the destructor can run it
// after SetTexture without deleting the caller's textures.
void CMtlTangentNormalLayered::ReleaseOwnedTextures() {
  if (!m_ownsTextures) return;
  for (CDspTexture*& texture : m_textures) {
    delete texture;
    texture = nullptr;
  }
  m_ownsTextures = false;
}

// On a material that owns its textures the first call empties all the slots, so the caller has to
// set each one it still wants. Later calls change one slot and delete nothing.
void CMtlTangentNormalLayered::SetTexture(int index, CDspTexture* texture) {
  if (index < 0 || index >= kTextureCount) return;
  // No slot may keep pointing at a released texture.
  ReleaseOwnedTextures();
  m_textures[index] = texture;
}

// The fourth component stays as it is. Apply uploads this vector only when there is no specular
// map.
void CMtlTangentNormalLayered::SetSpecularColour(float r, float g, float b) {
  m_specular[0] = r;
  m_specular[1] = g;
  m_specular[2] = b;
}

bool CMtlTangentNormalLayered::NextPass(CDspView*, const CDspContext*, int) {
  CMtlTangentNormalLayeredHandler::Acquire();
  return false;
}

void CMtlTangentNormalLayered::EndPasses(int, bool hadExtraPasses) {
  if (hadExtraPasses)
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetDepthMode(3);
}

CDspTexture* CMtlTangentNormalLayered::GetTexture(uint32_t code) const {
  return code == kDspCodeDiffuse ? m_textures[kDiffuse] : nullptr;
}

void CMtlTangentNormalLayered::DescribeFamily(CDspMaterialDescription& d) {
  static const float kBlack[3] = {0.0f, 0.0f, 0.0f};
  d.name = "MP+ NormalLayered";
  DspAddColorEntry(d, "Specular(RGB)", kDspCodeSpecular);
  DspAddScalarEntry(d, {"Specular(A)", kDspCodeConstant1, 0.0f, 1000.0f, 0.0f});
  DspAddColorEntryWithDefault(kBlack, d, "Self-Illumination", kDspCodeConstant1);
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Mask(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Normal(RG)", kMtlCodeNormals});
  DspAddTextureEntry(d.textures, {"Overlay(RGB)Alpha(A)", kDspCodeConstant1});
  DspAddTextureEntry(d.textures, {"Specular(RGB)Alpha(A)", kDspCodeSpecular});
  DspAddFlagEntry(d, {"Use overlay layer", kUseOverlay, false});
  DspAddFlagEntry(d, {"Supports lightmap", kSupportsLightmap, true});
  DspAddFlagEntry(d, {"Use specular map", kUseSpecularMap, false});
  for (const char* name : {"Normal U Wrap", "Normal V Wrap"}) {
    DspAddChoice(d, name);
    // A repeat of 1 is skipped here because 1 is added last under the name Clamp.
    for (uint32_t times : kMtlRepeatChoices)
      if (times > 1) DspAddOption(d, ("x " + std::to_string(times)).c_str(), times);
    DspAddOption(d, "Clamp", 1);
  }
  d.help =
      "[Normals](RG) are in tangent space.\n"
      "The [Overlay] is blended over with the factor of its alpha channel (optional).\n"
      "Specular(A) holds self-illumination scale which multiplies with self-illumination color (which is "
      "multiplied with diffuse color).\n"
      "Provide a 3rd UV Set to support lightmaps (optional).\n";
  d.vertexFormat = 0xC098021;
  d.vertexPacking = 17;
  d.secondaryUVSet = 2;
  d.lightmapFlagBit = kSupportsLightmap;
}

void CMtlTangentNormalLayered::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlTangentNormalLayered::Apply(CDspView* view, const CDspContext* context,
                                         const CDspMaterialDynamicData*) {
  CMtlTangentNormalLayeredHandler* h = CMtlTangentNormalLayeredHandler::Acquire();
  const CMatVector4 eye = MtlEyePosition(view, CMatVector4(0.0f, 0.0f, 0.0f, 1.0f));
  const CDspLayerRecord* record = context ? context->GetLayerRecord() : nullptr;
  // Key A alone decides: with A set and B at -1 the light-map path still runs, and with A at -1 B
  // is ignored.
  const bool lightMap = record && record->keyA != -1;
  const uint32_t format = lightMap ? 0xC098021 : 0xC018021;
  const uint32_t bits = h->vertexShader->Apply(context, &eye, 0, lightMap ? 0x10 : 0);
  // Eight values are listed and the other eight start at zero; they are filled and uploaded only
  // with a light map, as the third and fourth register.
  float transforms[16] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  if (lightMap)
    for (int i = 0; i < 4; ++i) {
      transforms[8 + i] = record->transform[i];
      transforms[12 + i] = record->secondTransform[i];
    }
  MtlUploadVertex(*h->vertexShader, kTangentNormalTransformColumn, transforms, lightMap ? 4 : 2);
  const float repeat[4] = {float(m_repeatU), float(m_repeatV), 0.0f, 0.0f};
  MtlUploadVertex(*h->vertexShader, kTangentNormalRepeatColumn, repeat);

  CDspTexture* overlay = m_textures[kOverlay];
  CDspTexture* specularMap = m_textures[kSpecular];
  CDspGeneratedPixelShader* ps =
      overlay ? (specularMap ? h->specularLayered : h->layered) : (specularMap ? h->specular : h->plain);
  ps->Apply(lightMap ? 0x40 : 0, context);
  MtlUploadPixel(*ps, kTangentNormalSelfColumn, m_selfIllumination);
  if (!specularMap) MtlUploadPixel(*ps, kTangentNormalSpecularColumn, m_specular);

  // One repeat above 1 switches both axes to wrapping, so U x 4 with V at 1 wraps V as well.
  const bool wrapNormal = m_repeatU > 1 || m_repeatV > 1;
  MtlBindSampler(MtlColumn(*ps, kTangentNormalDiffuseColumn), m_textures[kDiffuse], 2, 1);
  MtlBindSampler(MtlColumn(*ps, kTangentNormalNormalColumn), m_textures[kNormal], 2, wrapNormal ? 0 : 1,
                 kMtlNeutralFlatNormal);
  if (overlay) MtlBindSampler(MtlColumn(*ps, kTangentNormalExtraColumn), overlay, 2, 1);
  if (specularMap)
    MtlBindSampler(MtlColumn(*ps, kTangentNormalExtraColumn + (overlay ? 1 : 0)), specularMap, 2, 1);
  if (lightMap) {
    // The context is not null here, because lightMap needs a record and the record came from it.
    // The set can still be null, and then A falls back to white and B to black.
    const CDspEnvironmentSet* set = context->GetEnvironmentSet();
    const int keys[2] = {record->keyA, record->keyB};
    // Key -1 is "no light map": for the added light map B that is black, not the set's grey default.
    for (int i = 0; i < 2; ++i)
      MtlBindSampler(
          MtlColumn(*ps, kTangentNormalLightMapColumn + i),
          set && (i == 0 || keys[i] != -1) ? set->FindLightMap(uint32_t(keys[i]), nullptr) : nullptr, 2, 1,
          i == 0 ? kMtlNeutralWhite : kMtlNeutralBlack);
  }
  MtlSetOpaqueBlend(m_textures[kDiffuse]);
  // The format follows the light map, so it can differ between two draws of the same material.
  return bits | format;
}
