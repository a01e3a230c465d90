/*
 * Draws an unlit diffuse texture, with a mask in its alpha, combined with a second layer texture.
 * The constructor loads both textures and marks the material as one that takes a light map; Apply
 * passes the textures and the context to MtlMPDraw under the member table. The layer is the one
 * input that the table does not name by its index, so it is resolved inside MtlMPDraw.
 */
#include "engine/display/mtl/CMtlMPDiffuseUnshadedLayered.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMPFamily.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlMPDiffuseUnshadedLayeredHandler = nullptr;
// The second flag is true for the layered members. The first row binds index 0, the diffuse; the
// other has kMtlMPLayer where an index would stand, although the layer texture itself is loaded at
// index 1.
const MtlMPMember kMPDiffuseUnshadedLayeredMember = {
    0x60001, false, true, -1, false, -1, MtlMPMember::kByOpacity, 2, {{1, 0, 2, 0}, {0, kMtlMPLayer, 2, 1}}};
}  // namespace

CMtlMPDiffuseUnshadedLayeredHandler::CMtlMPDiffuseUnshadedLayeredHandler()
    : CDspMaterialHandler("MP Diffuse Unshaded Layered"),
      vertexShader(new CShdVS_MPDiffuseUnshadedLayered()),
      pixelShader(new CShdPS_MPDiffuseUnshadedLayered()) {}
CMtlMPDiffuseUnshadedLayeredHandler::~CMtlMPDiffuseUnshadedLayeredHandler() {
  delete vertexShader;
  delete pixelShader;
}
CMtlMPDiffuseUnshadedLayeredHandler* CMtlMPDiffuseUnshadedLayeredHandler::Current() {
  return static_cast<CMtlMPDiffuseUnshadedLayeredHandler*>(g_mtlMPDiffuseUnshadedLayeredHandler);
}
CMtlMPDiffuseUnshadedLayeredHandler* CMtlMPDiffuseUnshadedLayeredHandler::Acquire() {
  // Takes the file's pointer as its argument, so this and Current work on the same handler.
  return CDspMaterialHandler::Acquire<CMtlMPDiffuseUnshadedLayeredHandler>(
      g_mtlMPDiffuseUnshadedLayeredHandler);
}

CMtlMPDiffuseUnshadedLayered::CMtlMPDiffuseUnshadedLayered(CBaseStreamIn& stream)
    : CMtlMulPlatBase(stream, 0) {
  static const uint32_t kCodes[kTextureCount] = {kDspCodeDiffuse, kDspCodeConstant1};
  for (int i = 0; i < kTextureCount; ++i) m_textures[i] = MtlLoadTexture(*this, kCodes[i]);
  // Only the diffuse is checked, since the mask is in its alpha; the layer supplies colour alone.
  // The flag below is added with OR, so bits set earlier in m_stateFlags remain: 0x02 would become
  // 0x12.
  MtlTestNotOpaque(m_textures[0]);
  // Takes a light map.
  m_stateFlags |= 0x10;
}

CMtlMPDiffuseUnshadedLayered::~CMtlMPDiffuseUnshadedLayered() {
  for (CDspTexture* texture : m_textures) delete texture;
}

void CMtlMPDiffuseUnshadedLayered::DescribeFamily(CDspMaterialDescription& d) {
  DescribeMulPlatBase(d);
  d.name = "MP DiffuseUnshadedLayered";
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Mask(A)", kDspCodeDiffuse});
  DspAddTextureEntry(d.textures, {"Layer(RGB)", kDspCodeConstant1});
  // 0x20001, the format of the unlayered unlit member, plus 0x40000.
  d.vertexFormat = 0x60001;
}

void CMtlMPDiffuseUnshadedLayered::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlMPDiffuseUnshadedLayered::Apply(CDspView*, const CDspContext* context,
                                             const CDspMaterialDynamicData*) {
  CMtlMPDiffuseUnshadedLayeredHandler* h = CMtlMPDiffuseUnshadedLayeredHandler::Acquire();
  return MtlMPDraw(kMPDiffuseUnshadedLayeredMember, *h->vertexShader, *h->pixelShader, m_textures, m_specular,
                   context);
}
