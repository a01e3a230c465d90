/*
 * Replaces the wrapped material's drawing with a shader pair that takes two textures, the diffuse
 * map and the mip-colour map. Apply does not call the wrapped Apply; it asks the wrapped material
 * just for its diffuse texture and falls back to one loaded in the constructor. The shaders live
 * in a handler reached through one global pointer, so instances share them. The inherited
 * EndPasses still runs the wrapped EndPasses and restores the states saved here.
 */
#include "engine/display/mtl/CMtlMaterialShowMip.h"

#include <string>

#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

namespace {
CDspMaterialHandler* g_mtlShowMipHandler = nullptr;
}  // namespace

CMtlMaterialShowMipHandler::CMtlMaterialShowMipHandler()
    : CDspMaterialHandler("Show Mip"),
      vertexShader(new CShdVS_ShowMip()),
      pixelShader(new CShdPS_ShowMip()) {}

CMtlMaterialShowMipHandler::~CMtlMaterialShowMipHandler() {
  delete vertexShader;
  delete pixelShader;
}

CMtlMaterialShowMipHandler* CMtlMaterialShowMipHandler::Current() {
  return static_cast<CMtlMaterialShowMipHandler*>(g_mtlShowMipHandler);
}

CMtlMaterialShowMipHandler* CMtlMaterialShowMipHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CMtlMaterialShowMipHandler>(g_mtlShowMipHandler);
}

CMtlMaterialShowMip::CMtlMaterialShowMip(CDspMaterial* wrapped, CDspTexture* mipColors)
    : CMtlMaterialModifier(wrapped), m_mipColors(mipColors) {
  std::string name;
  uint32_t levelSkip = 0;
  // A texture is loaded when the wrapped material returns none but does have a parameter for it;
  // otherwise m_ownDiffuse stays null.
  if (wrapped && !wrapped->GetTexture(kDspCodeDiffuse) &&
      wrapped->FindTextureParameter(kDspCodeDiffuse, &name, &levelSkip))
    m_ownDiffuse = new CDspStdTexture(name.c_str(), 0, 0, 26);
}

CMtlMaterialShowMip::~CMtlMaterialShowMip() { delete m_ownDiffuse; }

uint32_t CMtlMaterialShowMip::Apply(CDspView*, const CDspContext* context, const CDspMaterialDynamicData*) {
  // This override bypasses the base Apply, so it must save the states itself; otherwise EndPasses
  // would restore old values.
  SaveStates();
  CDspTexture* diffuse = m_wrapped ? m_wrapped->GetTexture(kDspCodeDiffuse) : nullptr;
  if (!diffuse) diffuse = m_ownDiffuse;
  CMtlMaterialShowMipHandler* h = CMtlMaterialShowMipHandler::Acquire();
  const uint32_t bits = h->vertexShader->Apply(context, nullptr, 0, 0);
  h->pixelShader->Apply(0, context);
  float scale[4] = {2.0f, 2.0f, 0.0f, 0.0f};
  if (diffuse) {
    const CDspTextureDescription& d = diffuse->GetDescription();
    if (m_mipColors) {
      const CDspTextureDescription& m = m_mipColors->GetDescription();
      // A mip-colour texture of no size keeps the plain scale rather than dividing by zero.
      if (m.width) scale[0] = 2.0f * float(d.width) / float(m.width);
      if (m.height) scale[1] = 2.0f * float(d.height) / float(m.height);
    }
    MtlBindSampler(MtlColumn(*h->pixelShader, 1), diffuse, 2, 0);
    const float size[4] = {float(d.width), float(d.height), 0.0f, 0.0f};
    MtlUploadPixel(*h->pixelShader, 0, size);
  }
  MtlUploadVertex(*h->vertexShader, 2, scale);
  MtlBindSampler(MtlColumn(*h->pixelShader, 2), m_mipColors, 2, 0);
  ApplyOverrides();
  return bits | 0xC018021;
}
