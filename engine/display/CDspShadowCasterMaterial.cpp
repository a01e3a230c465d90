// The shadow caster's material and handler.
#include "engine/display/CDspShadowCasterMaterial.h"

#include "engine/display/CDspShaders.h"

namespace DspShadowCasterDetail {
// Shared slot: Apply hands it to Acquire and Current reads it.
CDspMaterialHandler* g_handler = nullptr;
}

CDspShadowCasterMaterialHandler::CDspShadowCasterMaterialHandler()
    : CDspMaterialHandler("shadow_caster"),
      vertexShader(new CShdVS_ShadowCaster()),
      pixelShader(new CShdPS_ShadowCaster()) {}

CDspShadowCasterMaterialHandler::~CDspShadowCasterMaterialHandler() {
  delete vertexShader;
  delete pixelShader;
}

// Creates nothing, so it returns null while the slot is empty.
CDspShadowCasterMaterialHandler* CDspShadowCasterMaterialHandler::Current() {
  return static_cast<CDspShadowCasterMaterialHandler*>(DspShadowCasterDetail::g_handler);
}

// The vertex shader is applied first because its result supplies the format bits to return. The
// pixel shader is unbound straight after its own apply, and swapping those two calls would leave
// it bound.
uint32_t CDspShadowCasterMaterial::Apply(CDspView*, const CDspContext* context,
                                         const CDspMaterialDynamicData*) {
  auto* h = CDspMaterialHandler::Acquire<CDspShadowCasterMaterialHandler>(DspShadowCasterDetail::g_handler);
  const uint32_t bits = h->vertexShader->Apply(context, nullptr, 0, 0);
  h->pixelShader->Apply(0, nullptr);
  h->pixelShader->Unbind();
  // Bit 0 is forced on, whatever the vertex shader reported.
  return bits | 0x1;
}
