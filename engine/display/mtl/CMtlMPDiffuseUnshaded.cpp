/*
 * Draws a mesh with one diffuse texture and no lighting, the texture's alpha being a mask. Its
 * path is that of the other MP members: the base reads the stream, a code lookup loads the
 * texture, and Apply joins it with the handler's shaders and the constant member table in a call
 * to MtlMPDraw. Unlike the lit diffuse member, it has a vertex shader class without specular and a
 * vertex format without the 0x800 bit.
 */
#include "engine/display/mtl/CMtlMPDiffuseUnshaded.h"

#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMPFamily.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlMPDiffuseUnshadedHandler = nullptr;
// The first flag is false because the member is unlit. One row is enough: it binds index 0, the
// diffuse.
const MtlMPMember kMPDiffuseUnshadedMember = {
    0x20001, false, false, -1, false, -1, MtlMPMember::kByOpacity, 1, {{0, 0, 2, 0}}};
}  // namespace

CMtlMPDiffuseUnshadedHandler::CMtlMPDiffuseUnshadedHandler()
    : CDspMaterialHandler("MP Diffuse"),
      vertexShader(new CShdVS_MPDiffuseUnshaded()),
      pixelShader(new CShdPS_MPDiffuseUnshaded()) {}
CMtlMPDiffuseUnshadedHandler::~CMtlMPDiffuseUnshadedHandler() {
  delete vertexShader;
  delete pixelShader;
}
CMtlMPDiffuseUnshadedHandler* CMtlMPDiffuseUnshadedHandler::Current() {
  return static_cast<CMtlMPDiffuseUnshadedHandler*>(g_mtlMPDiffuseUnshadedHandler);
}
CMtlMPDiffuseUnshadedHandler* CMtlMPDiffuseUnshadedHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMPDiffuseUnshadedHandler>(g_mtlMPDiffuseUnshadedHandler);
}

CMtlMPDiffuseUnshaded::CMtlMPDiffuseUnshaded(CBaseStreamIn& stream) : CMtlMulPlatBase(stream, 0) {
  static const uint32_t kCodes[kTextureCount] = {kDspCodeDiffuse};
  for (int i = 0; i < kTextureCount; ++i) m_textures[i] = MtlLoadTexture(*this, kCodes[i]);
  // Needs the texture from the loop above, so it cannot move ahead of it.
  MtlTestNotOpaque(m_textures[0]);
}

CMtlMPDiffuseUnshaded::~CMtlMPDiffuseUnshaded() {
  for (CDspTexture* texture : m_textures) delete texture;
}

void CMtlMPDiffuseUnshaded::DescribeFamily(CDspMaterialDescription& d) {
  DescribeMulPlatBase(d);
  d.name = "MP DiffuseUnshaded";
  DspAddTextureEntry(d.textures, {"Diffuse(RGB)Mask(A)", kDspCodeDiffuse});
  // 0x20801 less 0x800 gives 0x20001. The table above starts with the same number, and the two
  // must agree.
  d.vertexFormat = 0x20001;
}

void CMtlMPDiffuseUnshaded::Describe(CDspMaterialDescription& description) const {
  DescribeFamily(description);
}

uint32_t CMtlMPDiffuseUnshaded::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  CMtlMPDiffuseUnshadedHandler* h = CMtlMPDiffuseUnshadedHandler::Acquire();
  // Nothing in this file fills m_specular; it is passed because MtlMPDraw takes the same arguments
  // for each member, and the -1 in the table marks that there is no specular.
  return MtlMPDraw(kMPDiffuseUnshadedMember, *h->vertexShader, *h->pixelShader, m_textures, m_specular,
                   context);
}
