/*
 * Holds one shared handler per kind of drawing effect, along with the small helpers their passes
 * use to reach the device. An effect acquires its handler, selects the shader variants, and then
 * sets constants and textures by column number. The helpers turn a column into a register through
 * the shader's current row, so the variant has to be chosen before they are called. Where the
 * variant has no such register, or the device state object is absent, they do nothing.
 */
#include "engine/display/postfx/CDspPostEffectHandlers.h"

#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace DspPostFxHandlerSlots {
// Each slot must serve a single handler class: Current casts the base pointer without a check, so
// two classes on one slot would give a pointer of the wrong type. A slot is null until its handler
// is first acquired.
CDspMaterialHandler* g_overlay = nullptr;
CDspMaterialHandler* g_colorMatrix = nullptr;
CDspMaterialHandler* g_gammaRamp = nullptr;
CDspMaterialHandler* g_slideShow = nullptr;
CDspMaterialHandler* g_glow = nullptr;
CDspMaterialHandler* g_blur = nullptr;
}  // namespace DspPostFxHandlerSlots

// The slot argument is a bare name, since the macro puts the namespace in front of it. The
// destructors are defined in this file because unique_ptr needs the complete shader classes to
// delete them, and the header only declares those.
#define DSP_DEFINE_POST_EFFECT_HANDLER(Name, slot, label, Vertex, Pixel)                             \
  Name::Name() : CDspMaterialHandler(label), vertexShader(new Vertex()), pixelShader(new Pixel()) {} \
  Name::~Name() = default;                                                                           \
  Name* Name::Current() { return static_cast<Name*>(DspPostFxHandlerSlots::slot); }                  \
  Name* Name::Acquire() { return CDspMaterialHandler::Acquire<Name>(DspPostFxHandlerSlots::slot); }

DSP_DEFINE_POST_EFFECT_HANDLER(CDspPostEffectOverlayHandler, g_overlay, "PostFX Overlay Effects",
                               CShdVS_OverlayFX, CShdPS_OverlayFX)
DSP_DEFINE_POST_EFFECT_HANDLER(CDspPostEffectColorMatrixHandler, g_colorMatrix, "PostFX ColorMatrix",
                               CShdVS_ColorMatrix, CShdPS_ColorMatrix)
DSP_DEFINE_POST_EFFECT_HANDLER(CDspPostEffectGammaRampHandler, g_gammaRamp, "PostFX GammaRamp",
                               CShdVS_GammaRamp, CShdPS_GammaRamp)
DSP_DEFINE_POST_EFFECT_HANDLER(CDspPostEffectSlideShowHandler, g_slideShow, "PostFX SlideShow", CShdVS_Slide,
                               CShdPS_Slide)
#undef DSP_DEFINE_POST_EFFECT_HANDLER

CDspPostEffectGlowHandler::CDspPostEffectGlowHandler()
    : CDspMaterialHandler("PostFX Glow"),
      vertexShader(new CShdVS_Glow()),
      brightShader(new CShdPS_Glow()),
      blurShader(new CShdPS_GlowBlur()),
      addShader(new CShdPS_AddToScreen()) {}
CDspPostEffectGlowHandler::~CDspPostEffectGlowHandler() = default;
CDspPostEffectGlowHandler* CDspPostEffectGlowHandler::Current() {
  return static_cast<CDspPostEffectGlowHandler*>(DspPostFxHandlerSlots::g_glow);
}
// Unlike Current, which just reads the slot and may return null, this makes the handler when the
// slot is empty.
CDspPostEffectGlowHandler* CDspPostEffectGlowHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CDspPostEffectGlowHandler>(DspPostFxHandlerSlots::g_glow);
}

CDspPostEffectBlurHandler::CDspPostEffectBlurHandler()
    : CDspMaterialHandler("PostFX Blur"),
      vertexShader(new CShdVS_Blur()),
      blurShader(new CShdPS_Blur()),
      copyShader(new CShdPS_BlurCopy()) {}
CDspPostEffectBlurHandler::~CDspPostEffectBlurHandler() = default;
CDspPostEffectBlurHandler* CDspPostEffectBlurHandler::Current() {
  return static_cast<CDspPostEffectBlurHandler*>(DspPostFxHandlerSlots::g_blur);
}
CDspPostEffectBlurHandler* CDspPostEffectBlurHandler::Acquire() {
  return CDspMaterialHandler::Acquire<CDspPostEffectBlurHandler>(DspPostFxHandlerSlots::g_blur);
}

namespace DspPostFxPass {

// A null row means no variant is current and counts as no register. The column is used as an index
// unchecked, so it must be one the shader's row has.
int Register(const CDspGeneratedShader& shader, int column) {
  const int32_t* row = shader.GetCurrentRow();
  return row ? row[column] : -1;
}

// The count is in vectors of four floats, so values must hold 4 * count of them; the glow kernels
// pass 9 vectors, which is 36 floats.
void PixelVectors(const CDspGeneratedShader& shader, int column, const float* values, uint32_t count) {
  const int reg = Register(shader, column);
  if (reg >= 0)
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get())
      rs->SetPixelConstants(values, uint32_t(reg), count);
}

void PixelVector(const CDspGeneratedShader& shader, int column, const float value[4]) {
  PixelVectors(shader, column, value, 1);
}

void VertexVector(const CDspGeneratedShader& shader, int column, const float value[4]) {
  const int reg = Register(shader, column);
  if (reg >= 0)
    if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(value, uint32_t(reg), 1);
}

// Filter and address mode are set on every bind, because device sampler states persist and another
// pass may have left different ones on the stage. A null texture is passed on as it is.
void Sampler(const CDspGeneratedShader& shader, int column, CDspTexture* texture, int filter, int address) {
  const int stage = Register(shader, column);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs || stage < 0) return;
  rs->SetTexture(stage, texture);
  rs->SetFilter(stage, filter);
  rs->SetAddressMode(stage, address);
}

// Device states carry over from earlier draws, so a pass that draws into its own target calls this
// first; passes that blend onto the frame then set their own mask and blend mode.
void CommonSetUp(int alphaTest) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs) return;
  rs->SetBlendMode(0, alphaTest, 0.0f);
  rs->SetCullMode(0);
  rs->SetDepthMode(6);
  rs->SetColorWriteMask(0xF);
}

void BeginTarget(CDspTexture* texture) {
  if (CDspTextures* textures = CDspTextures::Get())
    if (texture) textures->SetRenderTarget(texture->GetHandle(), 0);
}

// Takes the same texture as the BeginTarget before it, and is called before a later pass samples
// that texture.
void EndTarget(CDspTexture* texture) {
  if (CDspTextures* textures = CDspTextures::Get())
    if (texture) textures->ReservedOperationB(texture->GetHandle(), 0);
}

}  // namespace DspPostFxPass
