/*
 * Draws a lit mesh from three textures: a diffuse, a specular and a separate one for the alpha.
 * Construction runs from the stream through the base to the parameter lookups, which fill
 * m_textures and m_specular. Each Apply then acquires the shared handler and leaves the drawing to
 * MtlMPDraw, steered by the constant member table. Describe offers the same parameters to callers
 * that have an instance, DescribeFamily to those that have none.
 */
#include "engine/display/mtl/CMtlMPDiffuseSpecularAlpha.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMPFamily.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlMPDiffuseSpecularAlphaHandler = nullptr;
// kAlwaysTested makes the alpha test part of the member itself, so the constructor does not check
// the diffuse for opacity. The rows take m_textures in order: kDspCodeConstant1 is third in
// kCodes, so the alpha texture has index 2 and the row {6, 2, 2, 1}.
const MtlMPMember kMPDiffuseSpecularAlphaMember = {0x20801,
                                                   true,
                                                   false,
                                                   0,
                                                   false,
                                                   -1,
                                                   MtlMPMember::kAlwaysTested,
                                                   3,
                                                   {{4, 0, 2, 1}, {5, 1, 2, 1}, {6, 2, 2, 1}}};
}  // namespace

CMtlMPDiffuseSpecularAlphaHandler::CMtlMPDiffuseSpecularAlphaHandler()
    : CDspMaterialHandler("MP DiffuseSpecularAlpha"),
      vertexShader(new CShdVS_MPDiffuseSpecular()),
      pixelShader(new CShdPS_MPDiffuseSpecularAlpha()) {}
CMtlMPDiffuseSpecularAlphaHandler::~CMtlMPDiffuseSpecularAlphaHandler() {
  delete vertexShader;
  delete pixelShader;
}
CMtlMPDiffuseSpecularAlphaHandler* CMtlMPDiffuseSpecularAlphaHandler::Current() {
  // The downcast is valid only while the pointer holds this handler type, so no other handler may
  // be stored in it.
  return static_cast<CMtlMPDiffuseSpecularAlphaHandler*>(g_mtlMPDiffuseSpecularAlphaHandler);
}
CMtlMPDiffuseSpecularAlphaHandler* CMtlMPDiffuseSpecularAlphaHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMPDiffuseSpecularAlphaHandler>(g_mtlMPDiffuseSpecularAlphaHandler);
}

CMtlMPDiffuseSpecularAlpha::CMtlMPDiffuseSpecularAlpha(CBaseStreamIn& stream) : CMtlMulPlatBase(stream, 0) {
  static const uint32_t kCodes[kTextureCount] = {kDspCodeDiffuse, kDspCodeSpecular, kDspCodeConstant1};
  for (int i = 0; i < kTextureCount; ++i) m_textures[i] = MtlLoadTexture(*this, kCodes[i]);
  // Until these two lookups m_specular holds the header's (1, 0, 1, 128). The exponent comes
  // second, so index 3 is written last by the lookup meant for it.
  FindColorParameter(kDspCodeSpecular, m_specular);
  FindScalarParameter(kDspCodeSpecular, &m_specular[3]);
}

CMtlMPDiffuseSpecularAlpha::~CMtlMPDiffuseSpecularAlpha() {
  // Deleting null does nothing, so an absent texture needs no check. The header only
  // forward-declares CDspTexture; its full definition must stay included here for the destructor
  // to run.
  for (CDspTexture* texture : m_textures) delete texture;
}

void CMtlMPDiffuseSpecularAlpha::DescribeFamily(CDspMaterialDescription& d) {
  DescribeMulPlatBase(d);
  // Shorter than the name given to the handler, so a search for one string does not find the
  // other.
  d.name = "MP DiffuseSpecAlpha";
  DspAddColorEntry(d, "Specular", kDspCodeSpecular);
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Spec(R)", kDspCodeSpecular});
  DspAddTextureEntry(d.textures, {"Alpha(A)", kDspCodeConstant1});
  DspAddScalarEntry(d, {"Specular Exponent", kDspCodeSpecular, 0.5f, 1024.0f, 32.0f});
  d.vertexFormat = 0x20801;
}

void CMtlMPDiffuseSpecularAlpha::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlMPDiffuseSpecularAlpha::Apply(CDspView*, const CDspContext* context,
                                           const CDspMaterialDynamicData*) {
  CMtlMPDiffuseSpecularAlphaHandler* h = CMtlMPDiffuseSpecularAlphaHandler::Acquire();
  return MtlMPDraw(kMPDiffuseSpecularAlphaMember, *h->vertexShader, *h->pixelShader, m_textures, m_specular,
                   context);
}
