// The shared handlers of the drawing post-effect kinds: each is made on the first Render of its kind,
// owns the kind's generated shaders, serves every effect of the kind and empties its slot when the display
// releases it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/display/CDspMaterialHandler.h"

class CDspGeneratedShader;
class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;
class CDspTexture;

#define DSP_POST_EFFECT_HANDLER(Name)                        \
  class Name : public CDspMaterialHandler {                  \
   public:                                                   \
    Name();                                                  \
    ~Name() override;                                        \
    static Name* Current();                                  \
    static Name* Acquire();                                  \
    std::unique_ptr<CDspGeneratedVertexShader> vertexShader; \
    std::unique_ptr<CDspGeneratedPixelShader> pixelShader;   \
  };

// "PostFX Overlay Effects": the overlay pair; pixel feature 0 refracts, 0x40 is the plain variant.
DSP_POST_EFFECT_HANDLER(CDspPostEffectOverlayHandler)
// "PostFX ColorMatrix": the colour-matrix pair; pixel feature 0x40 is the textured variant.
DSP_POST_EFFECT_HANDLER(CDspPostEffectColorMatrixHandler)
// "PostFX GammaRamp": the gamma-ramp pair.
DSP_POST_EFFECT_HANDLER(CDspPostEffectGammaRampHandler)
// "PostFX SlideShow": the slide pair.
DSP_POST_EFFECT_HANDLER(CDspPostEffectSlideShowHandler)
#undef DSP_POST_EFFECT_HANDLER

// "PostFX Glow": the quad's vertex class, the bright pass, the blur pass and the add-to-screen pass.
class CDspPostEffectGlowHandler : public CDspMaterialHandler {
 public:
  CDspPostEffectGlowHandler();
  ~CDspPostEffectGlowHandler() override;
  static CDspPostEffectGlowHandler* Current();
  static CDspPostEffectGlowHandler* Acquire();
  std::unique_ptr<CDspGeneratedVertexShader> vertexShader;
  std::unique_ptr<CDspGeneratedPixelShader> brightShader;
  std::unique_ptr<CDspGeneratedPixelShader> blurShader;
  std::unique_ptr<CDspGeneratedPixelShader> addShader;
};

// "PostFX Blur": the quad's vertex class, the blur pass and the copy (0x40: with a mask).
class CDspPostEffectBlurHandler : public CDspMaterialHandler {
 public:
  CDspPostEffectBlurHandler();
  ~CDspPostEffectBlurHandler() override;
  static CDspPostEffectBlurHandler* Current();
  static CDspPostEffectBlurHandler* Acquire();
  std::unique_ptr<CDspGeneratedVertexShader> vertexShader;
  std::unique_ptr<CDspGeneratedPixelShader> blurShader;
  std::unique_ptr<CDspGeneratedPixelShader> copyShader;
};

// What the kinds' passes set up alike.
namespace DspPostFxPass {

// The register the current variant of shader gives column, -1 when it has none.
int Register(const CDspGeneratedShader& shader, int column);
// One vector at column's register of the current pixel or vertex variant; nothing without one.
void PixelVector(const CDspGeneratedShader& shader, int column, const float value[4]);
void PixelVectors(const CDspGeneratedShader& shader, int column, const float* values, uint32_t count);
void VertexVector(const CDspGeneratedShader& shader, int column, const float value[4]);
// Binds texture at the sampler of column with filter (0 linear, 1 point) and address (0 wrap, 1 clamp).
void Sampler(const CDspGeneratedShader& shader, int column, CDspTexture* texture, int filter, int address);
// The states every pass starts from: no blending (alpha test as given, reference 0), no culling, depth
// writes off with the test always passing, all four channels written.
void CommonSetUp(int alphaTest);
// Makes texture the render target; and tells the texture manager the rendering into it has ended.
void BeginTarget(CDspTexture* texture);
void EndTarget(CDspTexture* texture);

}  // namespace DspPostFxPass
