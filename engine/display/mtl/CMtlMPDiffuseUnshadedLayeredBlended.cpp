/*
 * Draws an unlit diffuse texture and a layer texture, blended by the alpha of a third texture. The
 * constructor loads the three by code and sets the light map flag; Apply adds the shared handler's
 * shaders and the member table and leaves the drawing to MtlMPDraw. It has the vertex shader class
 * and vertex format of the layered member that is not blended, and differs from it in the pixel
 * shader, the blend mode and the extra texture.
 */
#include "engine/display/mtl/CMtlMPDiffuseUnshadedLayeredBlended.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMPFamily.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlMPDiffuseUnshadedLayeredBlendedHandler = nullptr;
// The first numbers run 2, 1, 0 while the textures run diffuse, layer, alpha. The alpha texture is
// third in kCodes, hence index 2 in the last row; index 1 does not appear because the layer goes
// through kMtlMPLayer.
const MtlMPMember kMPDiffuseUnshadedLayeredBlendedMember = {
    0x60001,
    false,
    true,
    -1,
    false,
    -1,
    MtlMPMember::kBlended,
    3,
    {{2, 0, 2, 0}, {1, kMtlMPLayer, 2, 1}, {0, 2, 2, 1}}};
}  // namespace

CMtlMPDiffuseUnshadedLayeredBlendedHandler::CMtlMPDiffuseUnshadedLayeredBlendedHandler()
    : CDspMaterialHandler("MP Diffuse Unshaded Layered Blended"),
      vertexShader(new CShdVS_MPDiffuseUnshadedLayered()),
      pixelShader(new CShdPS_MPDiffuseUnshadedLayeredBlended()) {}
CMtlMPDiffuseUnshadedLayeredBlendedHandler::~CMtlMPDiffuseUnshadedLayeredBlendedHandler() {
  delete vertexShader;
  delete pixelShader;
}
CMtlMPDiffuseUnshadedLayeredBlendedHandler* CMtlMPDiffuseUnshadedLayeredBlendedHandler::Current() {
  // A plain cast with no check or creation: a null pointer stays null.
  return static_cast<CMtlMPDiffuseUnshadedLayeredBlendedHandler*>(
      g_mtlMPDiffuseUnshadedLayeredBlendedHandler);
}
CMtlMPDiffuseUnshadedLayeredBlendedHandler* CMtlMPDiffuseUnshadedLayeredBlendedHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMPDiffuseUnshadedLayeredBlendedHandler>(
      g_mtlMPDiffuseUnshadedLayeredBlendedHandler);
}

// The 3 for the base and kBlended in the table are a pair; changing one alone would leave the
// material's own state at odds with how it is drawn.
CMtlMPDiffuseUnshadedLayeredBlended::CMtlMPDiffuseUnshadedLayeredBlended(CBaseStreamIn& stream)
    : CMtlMulPlatBase(stream, 3) {
  static const uint32_t kCodes[kTextureCount] = {kDspCodeDiffuse, kDspCodeConstant1, kDspCodeConstant2};
  // No opacity check follows, since the blend mode does not depend on the diffuse, whose alpha is
  // not listed as a mask here.
  for (int i = 0; i < kTextureCount; ++i) m_textures[i] = MtlLoadTexture(*this, kCodes[i]);
  // Takes a light map.
  m_stateFlags |= 0x10;
}

CMtlMPDiffuseUnshadedLayeredBlended::~CMtlMPDiffuseUnshadedLayeredBlended() {
  // The layer texture loaded at index 1 is owned and freed here like the others, even though the
  // table does not name that index.
  for (CDspTexture* texture : m_textures) delete texture;
}

void CMtlMPDiffuseUnshadedLayeredBlended::DescribeFamily(CDspMaterialDescription& d) {
  DescribeMulPlatBase(d);
  d.name = "MP DiffuseUnshadedLayeredBlended";
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Layer(RGB)", kDspCodeConstant1});
  DspAddTextureEntry(d.textures, {"Alpha (A)", kDspCodeConstant2});
  d.vertexFormat = 0x60001;
}

void CMtlMPDiffuseUnshadedLayeredBlended::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlMPDiffuseUnshadedLayeredBlended::Apply(CDspView*, const CDspContext* context,
                                                    const CDspMaterialDynamicData*) {
  CMtlMPDiffuseUnshadedLayeredBlendedHandler* h = CMtlMPDiffuseUnshadedLayeredBlendedHandler::Acquire();
  return MtlMPDraw(kMPDiffuseUnshadedLayeredBlendedMember, *h->vertexShader, *h->pixelShader, m_textures,
                   m_specular, context);
}
