/*
 * Draws a lit diffuse texture blended over the scene, with the alpha held in a second texture.
 * Loading turns two parameter codes into m_textures, and Apply hands that array, the handler's
 * shaders and the member table to MtlMPDraw. Blending is fixed by the class and does not depend on
 * what the textures contain. The handler is shared through one file-level pointer and owns its two
 * shaders, while each material owns its own textures.
 */
#include "engine/display/mtl/CMtlMPDiffuseBlended.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMPFamily.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlMPDiffuseBlendedHandler = nullptr;
// The second number in each row is an index into m_textures: 0 is the diffuse and 1 the alpha
// texture. The 2 before the rows is their count, so a new texture needs a new row and a higher
// count.
const MtlMPMember kMPDiffuseBlendedMember = {
    0x20801, true, false, -1, false, -1, MtlMPMember::kBlended, 2, {{3, 0, 2, 1}, {4, 1, 2, 1}}};
}  // namespace

CMtlMPDiffuseBlendedHandler::CMtlMPDiffuseBlendedHandler()
    : CDspMaterialHandler("MP DiffuseBlended"),
      vertexShader(new CShdVS_MPDiffuseSpecular()),
      pixelShader(new CShdPS_MPDiffuseBlended()) {}
CMtlMPDiffuseBlendedHandler::~CMtlMPDiffuseBlendedHandler() {
  delete vertexShader;
  delete pixelShader;
}
CMtlMPDiffuseBlendedHandler* CMtlMPDiffuseBlendedHandler::Current() {
  return static_cast<CMtlMPDiffuseBlendedHandler*>(g_mtlMPDiffuseBlendedHandler);
}
CMtlMPDiffuseBlendedHandler* CMtlMPDiffuseBlendedHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMPDiffuseBlendedHandler>(g_mtlMPDiffuseBlendedHandler);
}

// The base gets 3 here, where the members that are not blended pass 0; it belongs with kBlended in
// the table. No opacity check follows the loading, since the mode is already settled.
CMtlMPDiffuseBlended::CMtlMPDiffuseBlended(CBaseStreamIn& stream) : CMtlMulPlatBase(stream, 3) {
  static const uint32_t kCodes[kTextureCount] = {kDspCodeDiffuse, kDspCodeConstant1};
  for (int i = 0; i < kTextureCount; ++i) m_textures[i] = MtlLoadTexture(*this, kCodes[i]);
}

CMtlMPDiffuseBlended::~CMtlMPDiffuseBlended() {
  for (CDspTexture* texture : m_textures) delete texture;
}

void CMtlMPDiffuseBlended::DescribeFamily(CDspMaterialDescription& d) {
  DescribeMulPlatBase(d);
  d.name = "MP DiffuseBlended";
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Mask(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Alpha(A)", kDspCodeConstant1});
  // Same value as the first number of kMPDiffuseBlendedMember; keep the two equal.
  d.vertexFormat = 0x20801;
}

void CMtlMPDiffuseBlended::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlMPDiffuseBlended::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CMtlMPDiffuseBlendedHandler* h = CMtlMPDiffuseBlendedHandler::Acquire();
  return MtlMPDraw(kMPDiffuseBlendedMember, *h->vertexShader, *h->pixelShader, m_textures, m_specular,
                   context);
}
