/*
 * Draws an unlit diffuse texture with a mask in its alpha, a layer texture and a specular texture
 * with an exponent. Loading fills m_textures and the exponent and sets the light map flag; Apply
 * passes them with the context to MtlMPDraw, which follows the member table. Being unlit means
 * only that the first flag is false: the table still has a specular part, and the vertex format
 * includes the 0x800 bit that the other layered members lack.
 */
#include "engine/display/mtl/CMtlMPDiffuseUnshadedSpecularLayered.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMPFamily.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlMPDiffuseUnshadedSpecularLayeredHandler = nullptr;
// Where the layered members without specular have -1, false, -1, this one has 0, true, 4. The
// specular row uses index 2, because index 1 belongs to the layer, which is bound through
// kMtlMPLayer.
const MtlMPMember kMPDiffuseUnshadedSpecularLayeredMember = {
    0x60801,
    false,
    true,
    0,
    true,
    4,
    MtlMPMember::kByOpacity,
    3,
    {{2, 0, 2, 0}, {3, 2, 2, 0}, {1, kMtlMPLayer, 2, 1}}};
}  // namespace

CMtlMPDiffuseUnshadedSpecularLayeredHandler::CMtlMPDiffuseUnshadedSpecularLayeredHandler()
    : CDspMaterialHandler("MP Diffuse Specular Unshaded Layered"),
      vertexShader(new CShdVS_MPDiffuseUnshadedSpecularLayered()),
      pixelShader(new CShdPS_MPDiffuseUnshadedSpecularLayered()) {}
CMtlMPDiffuseUnshadedSpecularLayeredHandler::~CMtlMPDiffuseUnshadedSpecularLayeredHandler() {
  delete vertexShader;
  delete pixelShader;
}
CMtlMPDiffuseUnshadedSpecularLayeredHandler* CMtlMPDiffuseUnshadedSpecularLayeredHandler::Current() {
  return static_cast<CMtlMPDiffuseUnshadedSpecularLayeredHandler*>(
      g_mtlMPDiffuseUnshadedSpecularLayeredHandler);
}
CMtlMPDiffuseUnshadedSpecularLayeredHandler* CMtlMPDiffuseUnshadedSpecularLayeredHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMPDiffuseUnshadedSpecularLayeredHandler>(
      g_mtlMPDiffuseUnshadedSpecularLayeredHandler);
}

CMtlMPDiffuseUnshadedSpecularLayered::CMtlMPDiffuseUnshadedSpecularLayered(CBaseStreamIn& stream)
    : CMtlMulPlatBase(stream, 0) {
  // This order, not the one in DescribeFamily, decides the indices. The description lists the
  // specular before the layer, yet the specular is m_textures[2].
  static const uint32_t kCodes[kTextureCount] = {kDspCodeDiffuse, kDspCodeConstant1, kDspCodeSpecular};
  for (int i = 0; i < kTextureCount; ++i) m_textures[i] = MtlLoadTexture(*this, kCodes[i]);
  MtlTestNotOpaque(m_textures[0]);
  // Takes a light map.
  m_stateFlags |= 0x10;
  // Only the exponent is looked up. There is no specular colour parameter, in the description
  // either, so the first three floats keep their initial values.
  FindScalarParameter(kDspCodeSpecular, &m_specular[3]);
}

CMtlMPDiffuseUnshadedSpecularLayered::~CMtlMPDiffuseUnshadedSpecularLayered() {
  for (CDspTexture* texture : m_textures) delete texture;
}

void CMtlMPDiffuseUnshadedSpecularLayered::DescribeFamily(CDspMaterialDescription& d) {
  DescribeMulPlatBase(d);
  d.name = "MP DiffuseUnshadedSpecLayered";
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Mask(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Specular(RGB)", kDspCodeSpecular});
  DspAddTextureEntry(d.textures, {"Layer(RGB)", kDspCodeConstant1});
  DspAddScalarEntry(d, {"Specular Exponent", kDspCodeSpecular, 0.5f, 1024.0f, 32.0f});
  // 0x60001 plus 0x800, equal to the first number of the member table; change both together.
  d.vertexFormat = 0x60801;
}

void CMtlMPDiffuseUnshadedSpecularLayered::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlMPDiffuseUnshadedSpecularLayered::Apply(CDspView*, const CDspContext* context,
                                                     const CDspMaterialDynamicData*) {
  CMtlMPDiffuseUnshadedSpecularLayeredHandler* h = CMtlMPDiffuseUnshadedSpecularLayeredHandler::Acquire();
  // The result of MtlMPDraw is returned unchanged, so its meaning to the caller is set there and
  // not here.
  return MtlMPDraw(kMPDiffuseUnshadedSpecularLayeredMember, *h->vertexShader, *h->pixelShader, m_textures,
                   m_specular, context);
}
