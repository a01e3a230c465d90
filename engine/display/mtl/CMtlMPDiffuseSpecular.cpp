/*
 * Draws a lit mesh with a diffuse texture, whose alpha is a mask, and a specular texture with its
 * own colour and exponent. The constructor gathers all of these from the parameters the base has
 * read, and Apply passes them to MtlMPDraw with the handler's shaders and the member table.
 * DescribeFamily lists the same parameters under the same codes, so a parameter added in one place
 * must be added in the other.
 */
#include "engine/display/mtl/CMtlMPDiffuseSpecular.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMPFamily.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlMPDiffuseSpecularHandler = nullptr;
// The 0 after the two flags stands where members without a specular have -1. Of the rows, {4, 0,
// 2, 1} is for the diffuse at index 0 and {5, 1, 2, 1} for the specular texture at index 1.
const MtlMPMember kMPDiffuseSpecularMember = {
    0x20801, true, false, 0, false, -1, MtlMPMember::kByOpacity, 2, {{4, 0, 2, 1}, {5, 1, 2, 1}}};
}  // namespace

CMtlMPDiffuseSpecularHandler::CMtlMPDiffuseSpecularHandler()
    : CDspMaterialHandler("MP DiffuseSpecular"),
      vertexShader(new CShdVS_MPDiffuseSpecular()),
      pixelShader(new CShdPS_MPDiffuseSpecular()) {}
// The handler made both shaders with new and is their owner; materials only borrow them during
// Apply.
CMtlMPDiffuseSpecularHandler::~CMtlMPDiffuseSpecularHandler() {
  delete vertexShader;
  delete pixelShader;
}
CMtlMPDiffuseSpecularHandler* CMtlMPDiffuseSpecularHandler::Current() {
  return static_cast<CMtlMPDiffuseSpecularHandler*>(g_mtlMPDiffuseSpecularHandler);
}
CMtlMPDiffuseSpecularHandler* CMtlMPDiffuseSpecularHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMPDiffuseSpecularHandler>(g_mtlMPDiffuseSpecularHandler);
}

CMtlMPDiffuseSpecular::CMtlMPDiffuseSpecular(CBaseStreamIn& stream) : CMtlMulPlatBase(stream, 0) {
  static const uint32_t kCodes[kTextureCount] = {kDspCodeDiffuse, kDspCodeSpecular};
  for (int i = 0; i < kTextureCount; ++i) m_textures[i] = MtlLoadTexture(*this, kCodes[i]);
  MtlTestNotOpaque(m_textures[0]);
  // One code serves three lookups of different kinds: a texture above, a colour here and a scalar
  // below. The colour goes to the start of m_specular and the exponent to index 3, the order (r,
  // g, b, exponent).
  FindColorParameter(kDspCodeSpecular, m_specular);
  FindScalarParameter(kDspCodeSpecular, &m_specular[3]);
}

CMtlMPDiffuseSpecular::~CMtlMPDiffuseSpecular() {
  for (CDspTexture* texture : m_textures) delete texture;
}

void CMtlMPDiffuseSpecular::DescribeFamily(CDspMaterialDescription& d) {
  DescribeMulPlatBase(d);
  d.name = "MP DiffuseSpecular";
  DspAddColorEntry(d, "Specular", kDspCodeSpecular);
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Mask(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Spec(RGB)", kDspCodeSpecular});
  DspAddScalarEntry(d, {"Specular Exponent", kDspCodeSpecular, 0.5f, 1024.0f, 32.0f});
  d.vertexFormat = 0x20801;
}

void CMtlMPDiffuseSpecular::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlMPDiffuseSpecular::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CMtlMPDiffuseSpecularHandler* h = CMtlMPDiffuseSpecularHandler::Acquire();
  return MtlMPDraw(kMPDiffuseSpecularMember, *h->vertexShader, *h->pixelShader, m_textures, m_specular,
                   context);
}
