/*
 * Draws lit meshes with tangent-space normals in a single pass. The constructor reads the
 * parameter flags once to decide whether an overlay is loaded and whether coordinates tile, and
 * Apply follows those stored results on each draw: the overlay pointer selects the pixel shader
 * variant and the tiling flag the coordinate scale. Shaders come from a handler shared through one
 * file-level pointer. The alpha-mode list and the pixel shader call are borrowed from the
 * object-space AO material.
 */
#include "engine/display/mtl/CMtlSpecularTangentNormalAO.h"

#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/CMtlSpecularObjectNormalAO.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {

CDspMaterialHandler* g_specularTangentHandler = nullptr;

constexpr int kTangentTransforms = 0;
// Starts at 2 for the ambient colour, which is uploaded as a constant; the four columns after it,
// 3 to 6, are samplers.
enum TangentPixelColumn {
  kTangentAmbient = 2,
  kTangentDiffuse,
  kTangentNormals,
  kTangentSpecific,
  kTangentOverlay
};

}  // namespace

CMtlSpecularTangentNormalAOHandler::CMtlSpecularTangentNormalAOHandler()
    : CDspMaterialHandler("Specular Tangent Normals"),
      vertexShader(new CShdVS_SpecularTangentNormals()),
      pixelShader(new CShdPS_SpecularTangentNormalsAO()) {}

CMtlSpecularTangentNormalAOHandler::~CMtlSpecularTangentNormalAOHandler() {
  delete vertexShader;
  delete pixelShader;
}

CMtlSpecularTangentNormalAOHandler* CMtlSpecularTangentNormalAOHandler::Current() {
  return static_cast<CMtlSpecularTangentNormalAOHandler*>(g_specularTangentHandler);
}
CMtlSpecularTangentNormalAOHandler* CMtlSpecularTangentNormalAOHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlSpecularTangentNormalAOHandler>(g_specularTangentHandler);
}

CMtlSpecularTangentNormalAO::CMtlSpecularTangentNormalAO(CBaseStreamIn& stream)
    : CMtlMaterialBase(stream, 1) {
  m_diffuse = MtlLoadTexture(*this, kDspCodeDiffuse);
  m_normals = MtlLoadTexture(*this, kMtlCodeNormals);
  m_specific = MtlLoadTexture(*this, kDspCodeSpecular);
  // Without the flag m_overlay stays null. Apply tests that pointer rather than the flag, so a
  // null result here is drawn like an overlay that was never asked for.
  if (GetParameterFlags() & kUseOverlay) m_overlay = MtlLoadTexture(*this, kDspCodeConstant1);
  m_wrapUV = (GetParameterFlags() & kWrapUV) != 0;
}

CMtlSpecularTangentNormalAO::~CMtlSpecularTangentNormalAO() {
  delete m_diffuse;
  delete m_normals;
  delete m_specific;
  delete m_overlay;
}

// Asks for no further pass whatever the lights: Apply has already handed the whole context to the
// pixel shader.
bool CMtlSpecularTangentNormalAO::NextPass(CDspView*, const CDspContext*, int) {
  CMtlSpecularTangentNormalAOHandler::Acquire();
  return false;
}

// Resets blending and depth only when extra passes were drawn; NextPass above never grants one
// itself.
void CMtlSpecularTangentNormalAO::EndPasses(int, bool hadExtraPasses) {
  if (!hadExtraPasses) return;
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    rs->SetBlendMode(0, 0, 0.5f);
    rs->SetDepthMode(2);
  }
}

void CMtlSpecularTangentNormalAO::DescribeSpecularTangentNormalAO(CDspMaterialDescription& d) {
  CMtlSpecularObjectNormalAO::DescribeAlphaMode(d);
  DescribeMaterialBase(d);
  d.name = "SpecularTngNrmlAO";
  d.vertexPacking = 1;
  d.vertexFormat = kVertexFormat;
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Alpha(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Normals(RG)", kMtlCodeNormals});
  DspAddTextureEntry(d.textures, {"Specific(RGB)AO(A)", kDspCodeSpecular});
  // Listed whether or not the overlay is in use; the constructor loads it only with the flag
  // declared below.
  DspAddTextureEntry(d.textures, {"DiffuseOverlay(RGBA)", kDspCodeConstant1});
  DspAddFlagEntry(d, {"Use overlay", kUseOverlay, false});
  DspAddFlagEntry(d, {"Wrap UV", kWrapUV, false});
  for (const char* line : {"Compressed [Normals](RG) are in tangent space.\n",
                           "The alpha channel of the [Specular] determinates the ambient occlusion factor\n",
                           "where white means 100% and Black no ambient lighting.\n",
                           "The [DiffuseOverlay] is blended over with the factor of its alpha channel.\nThis "
                           "map is only active if "
                           "[Use overlay] has been enabled.\n",
                           "Normals/tangents/binormals are beeing packed into four bytes,\nUV channels are "
                           "written as two signed "
                           "16bits to reduce vertex size."})
    d.help += line;
}

void CMtlSpecularTangentNormalAO::Describe(CDspMaterialDescription& description) const {
  DescribeSpecularTangentNormalAO(description);
}

uint32_t CMtlSpecularTangentNormalAO::Apply(CDspView* view, const CDspContext* context,
                                            const CDspMaterialDynamicData*) {
  CMtlSpecularTangentNormalAOHandler* h = CMtlSpecularTangentNormalAOHandler::Acquire();
  const CMatVector4 eye = MtlEyePosition(view);
  CDspGeneratedVertexShader* vs = h->vertexShader;
  const uint32_t bits = vs->Apply(context, &eye, 0, 0);
  CDspGeneratedPixelShader* ps = h->pixelShader;
  // With an overlay the variant asked for is 0x50, from 0x40 here and 0x10 in the helper; without
  // one it is 0x10. The overlay sampler is bound only in the first case.
  CMtlSpecularObjectNormalAO::ApplySpecularPixels(ps, m_overlay ? 0x40 : 0, context);
  if (m_overlay) MtlBindSampler(MtlColumn(*ps, kTangentOverlay), m_overlay, kMtlAnisotropic, kMtlWrap);
  MtlBindSampler(MtlColumn(*ps, kTangentDiffuse), m_diffuse, kMtlAnisotropic, kMtlWrap);
  MtlBindSampler(MtlColumn(*ps, kTangentNormals), m_normals, kMtlAnisotropic, kMtlWrap,
                 kMtlNeutralFlatNormal);
  MtlBindSampler(MtlColumn(*ps, kTangentSpecific), m_specific, kMtlAnisotropic, kMtlWrap);
  const CMatVector4 ambient = context ? context->GetColor(0) : CMatVector4();
  MtlUploadPixel(*ps, kTangentAmbient, &ambient.x);
  // Coordinates in -1..1 become 0..1, or 0..30 to tile with wrap addressing.
  const float w = m_wrapUV ? 15.0f : 0.5f;
  // Scale and offset are the same number: a coordinate of 0.2 becomes 0.6 with 0.5 and 18 with 15.
  // The second register keeps 0.5 whatever the flag says, so tiling changes the first one only.
  const float transforms[8] = {w, w, w, w, 0.5f, 0.5f, 0.5f, 0.5f};
  MtlUploadVertex(*vs, kTangentTransforms, transforms, 2);
  ps->Unbind();
  return bits | kVertexFormat;
}
