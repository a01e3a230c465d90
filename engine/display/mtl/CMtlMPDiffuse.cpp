/*
 * Draws a mesh with one lit diffuse texture whose alpha serves as a mask. The constructor lets the
 * base read the stream, then fills m_textures by parameter code; Apply takes the shaders from the
 * shared handler and passes them to MtlMPDraw with the textures and kMPDiffuseMember. The order of
 * kCodes fixes the texture indices used in that table, so the two must change together.
 */
#include "engine/display/mtl/CMtlMPDiffuse.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMPFamily.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
// Starts null. Current only casts this pointer and creates nothing, so it can return null, which
// is why Apply goes through Acquire.
CDspMaterialHandler* g_mtlMPDiffuseHandler = nullptr;
const MtlMPMember kMPDiffuseMember = {0x20801, true,          false, -1, false, -1, MtlMPMember::kByOpacity,
                                      1,       {{3, 0, 2, 1}}};
}  // namespace

CMtlMPDiffuseHandler::CMtlMPDiffuseHandler()
    : CDspMaterialHandler("MP Diffuse"),
      vertexShader(new CShdVS_MPDiffuseSpecular()),
      pixelShader(new CShdPS_MPDiffuse()) {}
CMtlMPDiffuseHandler::~CMtlMPDiffuseHandler() {
  delete vertexShader;
  delete pixelShader;
}
CMtlMPDiffuseHandler* CMtlMPDiffuseHandler::Current() {
  return static_cast<CMtlMPDiffuseHandler*>(g_mtlMPDiffuseHandler);
}
CMtlMPDiffuseHandler* CMtlMPDiffuseHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMPDiffuseHandler>(g_mtlMPDiffuseHandler);
}

CMtlMPDiffuse::CMtlMPDiffuse(CBaseStreamIn& stream) : CMtlMulPlatBase(stream, 0) {
  static const uint32_t kCodes[kTextureCount] = {kDspCodeDiffuse};
  for (int i = 0; i < kTextureCount; ++i) m_textures[i] = MtlLoadTexture(*this, kCodes[i]);
  // Has to follow the loop, because it takes the diffuse loaded at index 0, the texture that
  // carries the mask.
  MtlTestNotOpaque(m_textures[0]);
}

CMtlMPDiffuse::~CMtlMPDiffuse() {
  for (CDspTexture* texture : m_textures) delete texture;
}

void CMtlMPDiffuse::DescribeFamily(CDspMaterialDescription& d) {
  // The base part goes first, so that the name and vertex format set below are the ones that stay.
  DescribeMulPlatBase(d);
  d.name = "MP Diffuse";
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Mask(A)", kDspCodeDiffuse});
  d.vertexFormat = 0x20801;
}

void CMtlMPDiffuse::Describe(CDspMaterialDescription& description) const { DescribeFamily(description); }

uint32_t CMtlMPDiffuse::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CMtlMPDiffuseHandler* h = CMtlMPDiffuseHandler::Acquire();
  return MtlMPDraw(kMPDiffuseMember, *h->vertexShader, *h->pixelShader, m_textures, m_specular, context);
}
