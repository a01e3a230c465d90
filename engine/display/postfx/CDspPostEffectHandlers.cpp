#include "engine/display/postfx/CDspPostEffectHandlers.h"

#include "engine/display/CDspShaders.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace DspPostFxHandlerSlots {
CDspMaterialHandler* g_colorMatrix = nullptr;
CDspMaterialHandler* g_gammaRamp = nullptr;
CDspMaterialHandler* g_slideShow = nullptr;
}  // namespace DspPostFxHandlerSlots

#define DSP_DEFINE_POST_EFFECT_HANDLER(Name, slot, label, Vertex, Pixel)                          \
  Name::Name() : CDspMaterialHandler(label), vertexShader(new Vertex()), pixelShader(new Pixel()) {} \
  Name::~Name() = default;                                                                          \
  Name* Name::Current() { return static_cast<Name*>(DspPostFxHandlerSlots::slot); }                \
  Name* Name::Acquire() { return CDspMaterialHandler::Acquire<Name>(DspPostFxHandlerSlots::slot); }

DSP_DEFINE_POST_EFFECT_HANDLER(CDspPostEffectColorMatrixHandler, g_colorMatrix, "PostFX ColorMatrix",
                               CShdVS_ColorMatrix, CShdPS_ColorMatrix)
DSP_DEFINE_POST_EFFECT_HANDLER(CDspPostEffectGammaRampHandler, g_gammaRamp, "PostFX GammaRamp", CShdVS_GammaRamp,
                               CShdPS_GammaRamp)
DSP_DEFINE_POST_EFFECT_HANDLER(CDspPostEffectSlideShowHandler, g_slideShow, "PostFX SlideShow", CShdVS_Slide,
                               CShdPS_Slide)
#undef DSP_DEFINE_POST_EFFECT_HANDLER

namespace DspPostFxPass {

int Register(const CDspGeneratedShader& shader, int column) {
  const int32_t* row = shader.GetCurrentRow();
  return row ? row[column] : -1;
}

void PixelVector(const CDspGeneratedShader& shader, int column, const float value[4]) {
  const int reg = Register(shader, column);
  if (reg >= 0)
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetPixelConstants(value, uint32_t(reg), 1);
}

void VertexVector(const CDspGeneratedShader& shader, int column, const float value[4]) {
  const int reg = Register(shader, column);
  if (reg >= 0)
    if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(value, uint32_t(reg), 1);
}

void Sampler(const CDspGeneratedShader& shader, int column, CDspTexture* texture, int filter, int address) {
  const int stage = Register(shader, column);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs || stage < 0) return;
  rs->SetTexture(stage, texture);
  rs->SetFilter(stage, filter);
  rs->SetAddressMode(stage, address);
}

}  // namespace DspPostFxPass
