/*
 * Draws an alpha-blended surface with a tangent-space normal map, reflections from the context's
 * environment record and up to two light maps. The stream constructor loads three owned textures
 * and the normal map's repeat counts. For each draw Apply looks at the context's layer record to
 * decide whether light maps are used, and that one decision steers the vertex and pixel variants,
 * the number of transform rows, the light map samplers and the returned vertex format. These have
 * to stay in step.
 */
#include "engine/display/mtl/CMtlTransparentNormalEnv.h"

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

CDspMaterialHandler* g_transparentNormalEnvHandler = nullptr;

enum TransparentEnvVertexColumn { kTransparentEnvTransforms, kTransparentEnvRepeat };
// Counting up from 4 puts the two light maps last, in columns 8 and 9, so a draw without them
// simply leaves out the end of the list.
enum TransparentEnvPixelColumn {
  kTransparentEnvDiffuse = 4,
  kTransparentEnvReflection,
  kTransparentEnvNormals,
  kTransparentEnvSpecular,
  kTransparentEnvLightMapA,
  kTransparentEnvLightMapB,
};

}  // namespace

CMtlTransparentNormalEnvHandler::CMtlTransparentNormalEnvHandler()
    : CDspMaterialHandler("M+ Transparent Env"),
      vertexShader(new CShdVS_TransparentNormal()),
      pixelShader(new CShdPS_TransparentNormal()) {}

CMtlTransparentNormalEnvHandler::~CMtlTransparentNormalEnvHandler() {
  delete vertexShader;
  delete pixelShader;
}

CMtlTransparentNormalEnvHandler* CMtlTransparentNormalEnvHandler::Current() {
  return static_cast<CMtlTransparentNormalEnvHandler*>(g_transparentNormalEnvHandler);
}
CMtlTransparentNormalEnvHandler* CMtlTransparentNormalEnvHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlTransparentNormalEnvHandler>(g_transparentNormalEnvHandler);
}

CMtlTransparentNormalEnv::CMtlTransparentNormalEnv(CBaseStreamIn& stream) : CDspMaterial(stream, 3) {
  m_diffuse = MtlLoadTexture(*this, kDspCodeDiffuse);
  m_normals = MtlLoadTexture(*this, kMtlCodeNormals);
  m_specular = MtlLoadTexture(*this, kDspCodeSpecular);
  const auto& choices = GetChoiceValues();
  // Choice 0 is the U repeat and choice 1 the V repeat, in the order the description adds them. A
  // missing choice gives 1, the value of the "Clamp" option.
  m_repeatU = choices.size() > 0 ? MtlRepeatFromChoice(choices[0]) : 1;
  m_repeatV = choices.size() > 1 ? MtlRepeatFromChoice(choices[1]) : 1;
  // Both branches write the state flag, so it mirrors the parameter flag even if the base
  // constructor had already set it.
  if (GetParameterFlags() & kSupportsLightmap)
    SetStateFlags(GetStateFlags() | kLightMapState);
  else
    SetStateFlags(GetStateFlags() & ~kLightMapState);
}

// All three textures are owned here; deleting a null one is harmless.
CMtlTransparentNormalEnv::~CMtlTransparentNormalEnv() {
  delete m_diffuse;
  delete m_normals;
  delete m_specular;
}

bool CMtlTransparentNormalEnv::NextPass(CDspView*, const CDspContext*, int) {
  CMtlTransparentNormalEnvHandler::Acquire();
  return false;
}

void CMtlTransparentNormalEnv::EndPasses(int, bool hadExtraPasses) {
  if (!hadExtraPasses) return;
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetDepthMode(3);
}

void CMtlTransparentNormalEnv::DescribeTransparentNormalEnv(CDspMaterialDescription& d) {
  d.name = "MP+ TransparentEnv";
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Alpha(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Normal(RG)", kMtlCodeNormals});
  DspAddTextureEntry(d.textures, {"Specular(RGB)Env(A)", kDspCodeSpecular});
  DspAddFlagEntry(d, {"Supports lightmap", kSupportsLightmap, true});
  DspAddFlagEntry(d, {"Supports reflection", kSupportsReflection, true});
  // U comes first because the constructor reads the choices by position. The option values are
  // repeat counts rather than running numbers, so "x 12" stores 12.
  for (const char* name : {"Normal U Wrap", "Normal V Wrap"}) {
    DspAddChoice(d, name);
    const std::pair<const char*, uint32_t> options[] = {{"x 2", 2},   {"x 4", 4},   {"x 6", 6},  {"x 8", 8},
                                                        {"x 12", 12}, {"x 20", 20}, {"Clamp", 1}};
    for (const auto& option : options) DspAddOption(d, option.first, option.second);
  }
  // Assignment replaces any earlier help text; the following lines append to it.
  d.help = "[Normals](RG) are in tangent space.\n";
  d.help += "Use Diffuse Alpha channel to set the opacity strength.\n";
  d.help += "Use Specular Alpha channel to determinate the reflection strength.\n";
  d.help += "Provide a 3rd UV Set to support lightmaps (optional).\n";
  d.vertexPacking = 17;
  d.vertexFormat = kLightMapVertexFormat;
  // Counted from 0, so 2 is the third UV set mentioned in the help text.
  d.secondaryUVSet = 2;
  d.lightmapFlagBit = kSupportsLightmap;
}

void CMtlTransparentNormalEnv::Describe(CDspMaterialDescription& description) const {
  DescribeTransparentNormalEnv(description);
}

uint32_t CMtlTransparentNormalEnv::Apply(CDspView* view, const CDspContext* context,
                                         const CDspMaterialDynamicData*) {
  CMtlTransparentNormalEnvHandler* h = CMtlTransparentNormalEnvHandler::Acquire();
  const CDspLayerRecord* layer = context ? context->GetLayerRecord() : nullptr;
  // A keyA of -1 means the layer has no light map. When this is true layer is known to be
  // non-null, which the later uses of it rely on.
  const bool lightMap = layer && layer->keyA != -1;
  const CMatVector4 eye = MtlEyePosition(view);
  CDspGeneratedVertexShader* vs = h->vertexShader;
  const uint32_t bits = vs->Apply(context, &eye, 0, lightMap ? 0x10 : 0);
  // Four rows of four floats. The first two rows are all 0.5, and the remaining eight floats start
  // at zero until the layer's two light map transforms fill them.
  float transforms[16] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  if (lightMap)
    for (int i = 0; i < 4; ++i) {
      transforms[8 + i] = layer->transform[i];
      transforms[12 + i] = layer->secondTransform[i];
    }
  // Two rows send floats 0 to 7, four rows send all 16. The count has to fit the vertex variant
  // chosen above with 0x10.
  MtlUploadVertex(*vs, kTransparentEnvTransforms, transforms, lightMap ? 4 : 2);
  MtlUploadVertexVector(*vs, kTransparentEnvRepeat, float(m_repeatU), float(m_repeatV), 0.0f, 0.0f);

  CDspGeneratedPixelShader* ps = h->pixelShader;
  ps->Apply(lightMap ? 0x40 : 0, context);
  const CDspEnvironmentSet* set = context ? context->GetEnvironmentSet() : nullptr;
  // The record is fetched only when an environment set exists; otherwise the reflection sampler
  // gets null and shows black.
  const CDspEnvironmentRecord* current = set ? context->GetEnvironmentRecord() : nullptr;
  // One address mode serves both axes, so a repeat of 4 in U and 1 in V wraps in both directions.
  // Clamping is kept for 1 by 1, where coordinates beyond the edge should not bring in the
  // opposite side.
  const int normalsAddress = (m_repeatU > 1 || m_repeatV > 1) ? kMtlWrap : kMtlClamp;
  MtlBindSampler(MtlColumn(*ps, kTransparentEnvDiffuse), m_diffuse, kMtlAnisotropic, kMtlClamp);
  MtlBindSampler(MtlColumn(*ps, kTransparentEnvNormals), m_normals, kMtlAnisotropic, normalsAddress,
                 kMtlNeutralFlatNormal);
  MtlBindSampler(MtlColumn(*ps, kTransparentEnvSpecular), m_specular, kMtlAnisotropic, kMtlClamp);
  MtlBindSampler(MtlColumn(*ps, kTransparentEnvReflection), current ? current->texture : nullptr,
                 kMtlAnisotropic, kMtlClamp, kMtlNeutralBlack);
  if (lightMap && set) {
    // Light map B takes the states of light map A.
    MtlBindSampler(MtlColumn(*ps, kTransparentEnvLightMapA),
                   set->FindLightMap(uint32_t(layer->keyA), nullptr), kMtlAnisotropic, kMtlClamp);
    // Key -1 is "no second light map": black, not the set's grey default.
    MtlBindSampler(MtlColumn(*ps, kTransparentEnvLightMapB),
                   layer->keyB != -1 ? set->FindLightMap(uint32_t(layer->keyB), nullptr) : nullptr,
                   kMtlAnisotropic, kMtlClamp, kMtlNeutralBlack);
  }
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(5, 0, 0.5f);
    rs->SetCullMode(2);
    // Mode 9 tests against the scene without writing depth, as suits a blended surface.
    rs->SetDepthMode(9);
  }
  ps->Unbind();
  // The light map variant needs a vertex format of its own, so the format follows the same flag as
  // the shaders.
  return bits | (lightMap ? kLightMapVertexFormat : kVertexFormat);
}
