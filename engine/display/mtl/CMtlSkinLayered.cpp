/*
 * Draws skin from a diffuse, a translucency and specular, and a normal texture, with up to two
 * overlays on top. The textures come from a material stream or are handed over by the caller, and
 * both constructors fill the same layer array. Apply looks at which overlays are present to choose
 * between two pixel shaders, then uploads the colours and binds the layers by index. The shaders
 * sit in a handler shared through one global pointer.
 */
#include "engine/display/mtl/CMtlSkinLayered.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlSkinLayeredHandler = nullptr;
// Columns of the pixel register rows: the skin colours, then the samplers by role.
constexpr int kSkinColoursColumn = 4;
// Layer i is bound at column 5 + i, so layer 2 goes to column 7. The layer indices must therefore
// follow the order of the shader's samplers.
constexpr int kSkinFirstSamplerColumn = 5;
}  // namespace

CMtlSkinLayeredHandler::CMtlSkinLayeredHandler()
    : CDspMaterialHandler("M+ SkinLayered"),
      vertexShader(new CShdVS_Skin()),
      skin(new CShdPS_Skin()),
      tinted(new CShdPS_SkinTinted()) {}

CMtlSkinLayeredHandler::~CMtlSkinLayeredHandler() {
  delete vertexShader;
  delete skin;
  delete tinted;
}

CMtlSkinLayeredHandler* CMtlSkinLayeredHandler::Current() {
  return static_cast<CMtlSkinLayeredHandler*>(g_mtlSkinLayeredHandler);
}

CMtlSkinLayeredHandler* CMtlSkinLayeredHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlSkinLayeredHandler>(g_mtlSkinLayeredHandler);
}

CMtlSkinLayered::CMtlSkinLayered(CBaseStreamIn& stream) : CDspMaterial(stream, 0) {
  ResetColours();
  const uint32_t flags = GetParameterFlags();
  const uint32_t codes[kLayerCount] = {kDspCodeDiffuse, kDspCodeSpecular, kMtlCodeNormals, kDspCodeConstant1,
                                       kDspCodeConstant2};
  // Zero means the layer is loaded regardless of flags. An overlay is loaded when its own flag is
  // set, so with just kUseOverlayA set the texture for overlay B is not loaded.
  const uint32_t needs[kLayerCount] = {0, 0, 0, kUseOverlayA, kUseOverlayB};
  for (int i = 0; i < kLayerCount; ++i)
    if (!needs[i] || (flags & needs[i])) m_layers[i] = MtlLoadTexture(*this, codes[i]);
  MtlTestNotOpaque(m_layers[kDiffuse]);
  // The textures were loaded by this constructor, unlike those passed to the other one, and the
  // flag records that difference.
  m_borrowed = false;
}

// Fills three layers and reads no stream, so no overlay is loaded here. The normal map comes
// before the translucency map in the arguments, the reverse of the stream constructor's code list.
CMtlSkinLayered::CMtlSkinLayered(CDspTexture* diffuse, CDspTexture* normal,
                                 CDspTexture* translucencySpecular) {
  m_layers[kDiffuse] = diffuse;
  m_layers[kNormal] = normal;
  m_layers[kTranslucencySpecular] = translucencySpecular;
}

bool CMtlSkinLayered::NextPass(CDspView*, const CDspContext*, int) {
  CMtlSkinLayeredHandler::Acquire();
  return false;
}

// The diffuse map is the one texture given out, which is what CMtlMaterialShowMip asks for; it
// then has no need to load its own.
CDspTexture* CMtlSkinLayered::GetTexture(uint32_t code) const {
  return code == kDspCodeDiffuse ? m_layers[kDiffuse] : nullptr;
}

void CMtlSkinLayered::DescribeFamily(CDspMaterialDescription& d) {
  static const float kNeutral[3] = {0.87f, 0.91f, 0.96f};
  static const float kMelanin[3] = {1.0f, 0.71f, 0.32f};
  static const float kHemoglobin[3] = {0.58f, 0.2f, 0.24f};
  d.name = "MP+ SkinLayered";
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Mask(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Translucency(R)Spec(G)", kDspCodeSpecular});
  DspAddTextureEntry(d.textures, {"Normal(RG)", kMtlCodeNormals});
  DspAddTextureEntry(d.textures, {"OverlayA(RGBA)", kDspCodeConstant1});
  DspAddTextureEntry(d.textures, {"OverlayB(RGBA)", kDspCodeConstant2});
  DspAddColorEntryWithDefault(kNeutral, d, "Translucency Neutral", kMtlCodeConstant5);
  DspAddColorEntryWithDefault(kMelanin, d, "Translucency Melanin", kMtlCodeConstant6);
  DspAddColorEntryWithDefault(kHemoglobin, d, "Translucency Hemoglobin", kMtlCodeConstant7);
  DspAddFlagEntry(d, {"Use overlay A", kUseOverlayA, false});
  DspAddFlagEntry(d, {"Use overlay B", kUseOverlayB, false});
  d.help =
      "[Normals](RG) are in tangent space.\n"
      "OverlayA + OverlayB use the UV Channel 'overlay' (map#2).\n"
      "Both overlays are blended over with the factor of its alpha channel.\n";
  // The same mask that Apply adds to its result, so the two have to be changed together.
  d.vertexFormat = 0xC018021;
  d.vertexPacking = 1;
  d.secondaryUVSet = 1;
}

void CMtlSkinLayered::Describe(CDspMaterialDescription& description) const { DescribeFamily(description); }

uint32_t CMtlSkinLayered::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CMtlSkinLayeredHandler* h = CMtlSkinLayeredHandler::Acquire();
  const uint32_t bits = h->vertexShader->Apply(context, nullptr, 0, 0);
  // Eight floats make the two four-float vectors that the count of 2 uploads.
  static const float kHalf[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  MtlUploadVertex(*h->vertexShader, 2, kHalf, 2);
  // Overlay B alone is not drawn.
  const bool tinted = m_layers[kOverlayA] != nullptr;
  // Without overlay A the plain shader runs with variant 0. With A alone the tinted shader also
  // uses 0, and with A and B it uses 0x40.
  CDspGeneratedPixelShader* ps = tinted ? h->tinted : h->skin;
  ps->Apply(tinted && m_layers[kOverlayB] ? 0x40 : 0, context);
  // Uploads four vectors, so GetColours has to point at sixteen consecutive floats.
  MtlUploadPixel(*ps, kSkinColoursColumn, GetColours(), 4);
  // The plain shader gets just the layers below kOverlayA. The tinted one gets them all, and a
  // missing overlay B is then passed on as null.
  const int layers = tinted ? kLayerCount : kOverlayA;
  for (int i = 0; i < layers; ++i)
    MtlBindSampler(MtlColumn(*ps, kSkinFirstSamplerColumn + i), m_layers[i], 0, 1);
  MtlSetOpaqueBlend(m_layers[kDiffuse]);
  return bits | 0xC018021;
}
