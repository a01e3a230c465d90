/*
 * Draws a lit mesh from two diffuse textures, a specular texture and a fade texture whose alpha
 * channel is used. The constructor resolves four codes into m_textures and reads the specular
 * colour and exponent; Apply sends them to MtlMPDraw with the shaders of the shared handler. The
 * pixel shader class is particular to this member, while the vertex shader class also serves other
 * MP members, so a change to that class reaches them too. The view and the dynamic data are not
 * used.
 */
#include "engine/display/mtl/CMtlMPDiffuseSpecularFade.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMPFamily.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlMPDiffuseSpecularFadeHandler = nullptr;
// The rows are not in step with their first numbers: the specular texture, index 2, has 7 and the
// fade texture, index 3, has 6. Reordering kCodes without these rows would swap what the pixel
// shader receives. Both rows also have 0 as their third number, where the two diffuse rows have 2.
const MtlMPMember kMPDiffuseSpecularFadeMember = {0x20801,
                                                  true,
                                                  false,
                                                  0,
                                                  false,
                                                  -1,
                                                  MtlMPMember::kAlwaysTested,
                                                  4,
                                                  {{4, 0, 2, 1}, {5, 1, 2, 1}, {7, 2, 0, 1}, {6, 3, 0, 1}}};
}  // namespace

CMtlMPDiffuseSpecularFadeHandler::CMtlMPDiffuseSpecularFadeHandler()
    : CDspMaterialHandler("MP DiffuseSpecularFade"),
      vertexShader(new CShdVS_MPDiffuseSpecular()),
      pixelShader(new CShdPS_MPDiffuseSpecularFade()) {}
CMtlMPDiffuseSpecularFadeHandler::~CMtlMPDiffuseSpecularFadeHandler() {
  delete vertexShader;
  delete pixelShader;
}
CMtlMPDiffuseSpecularFadeHandler* CMtlMPDiffuseSpecularFadeHandler::Current() {
  return static_cast<CMtlMPDiffuseSpecularFadeHandler*>(g_mtlMPDiffuseSpecularFadeHandler);
}
CMtlMPDiffuseSpecularFadeHandler* CMtlMPDiffuseSpecularFadeHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMPDiffuseSpecularFadeHandler>(g_mtlMPDiffuseSpecularFadeHandler);
}

CMtlMPDiffuseSpecularFade::CMtlMPDiffuseSpecularFade(CBaseStreamIn& stream) : CMtlMulPlatBase(stream, 0) {
  // Sets the indices that GetMemberTexture exposes: 0 and 1 are the diffuse textures, 2 the
  // specular, 3 the fade. An index of 4 gives null there.
  static const uint32_t kCodes[kTextureCount] = {kDspCodeDiffuse, kDspCodeConstant1, kDspCodeSpecular,
                                                 kDspCodeConstant2};
  for (int i = 0; i < kTextureCount; ++i) m_textures[i] = MtlLoadTexture(*this, kCodes[i]);
  FindColorParameter(kDspCodeSpecular, m_specular);
  // Writes only the fourth float, leaving the colour found just before as it is.
  FindScalarParameter(kDspCodeSpecular, &m_specular[3]);
}

CMtlMPDiffuseSpecularFade::~CMtlMPDiffuseSpecularFade() {
  for (CDspTexture* texture : m_textures) delete texture;
}

void CMtlMPDiffuseSpecularFade::DescribeFamily(CDspMaterialDescription& d) {
  // Runs before the entries below, so what the base adds comes ahead of this member's own
  // textures.
  DescribeMulPlatBase(d);
  d.name = "MP DiffuseSpecularFade";
  DspAddColorEntry(d, "Specular", kDspCodeSpecular);
  DspAddTextureEntry(d.textures, {"Diffuse1(RGB)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Diffuse2(RGB)", kDspCodeConstant1});
  DspAddTextureEntry(d.textures, {"Spec(RGB)", kDspCodeSpecular});
  DspAddTextureEntry(d.textures, {"Fade(A)", kDspCodeConstant2});
  DspAddScalarEntry(d, {"Specular Exponent", kDspCodeSpecular, 0.5f, 1024.0f, 32.0f});
  d.vertexFormat = 0x20801;
}

void CMtlMPDiffuseSpecularFade::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlMPDiffuseSpecularFade::Apply(CDspView*, const CDspContext* context,
                                          const CDspMaterialDynamicData*) {
  // Fetched on each call and not kept in the material, so materials of this type share one pair of
  // shaders.
  CMtlMPDiffuseSpecularFadeHandler* h = CMtlMPDiffuseSpecularFadeHandler::Acquire();
  return MtlMPDraw(kMPDiffuseSpecularFadeMember, *h->vertexShader, *h->pixelShader, m_textures, m_specular,
                   context);
}
