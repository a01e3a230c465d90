// The shared handlers of the drawing post-effect kinds: each is made on the first Render of its kind,
// owns the kind's generated shaders, serves every effect of the kind and empties its slot when the display
// releases it.
#pragma once

#include <memory>

#include "engine/display/CDspMaterialHandler.h"

class CDspGeneratedShader;
class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;
class CDspTexture;

#define DSP_POST_EFFECT_HANDLER(Name)                          \
  class Name : public CDspMaterialHandler {                    \
   public:                                                     \
    Name();                                                    \
    ~Name() override;                                          \
    static Name* Current();                                    \
    static Name* Acquire();                                    \
    std::unique_ptr<CDspGeneratedVertexShader> vertexShader;   \
    std::unique_ptr<CDspGeneratedPixelShader> pixelShader;     \
  };

// "PostFX ColorMatrix": the colour-matrix pair; pixel feature 0x40 is the textured variant.
DSP_POST_EFFECT_HANDLER(CDspPostEffectColorMatrixHandler)
// "PostFX GammaRamp": the gamma-ramp pair.
DSP_POST_EFFECT_HANDLER(CDspPostEffectGammaRampHandler)
// "PostFX SlideShow": the slide pair.
DSP_POST_EFFECT_HANDLER(CDspPostEffectSlideShowHandler)
#undef DSP_POST_EFFECT_HANDLER

// What the kinds' passes set up alike.
namespace DspPostFxPass {

// The register the current variant of shader gives column, -1 when it has none.
int Register(const CDspGeneratedShader& shader, int column);
// One vector at column's register of the current pixel or vertex variant; nothing without one.
void PixelVector(const CDspGeneratedShader& shader, int column, const float value[4]);
void VertexVector(const CDspGeneratedShader& shader, int column, const float value[4]);
// Binds texture at the sampler of column with filter (0 linear, 1 point) and address (0 wrap, 1 clamp).
void Sampler(const CDspGeneratedShader& shader, int column, CDspTexture* texture, int filter, int address);

}  // namespace DspPostFxPass
