// What the CMtl families share in their constructors and draw set-ups: textures loaded from the
// material's texture parameters, the opacity test kept in the texture's flags, and samplers and
// constants set through the caches at the registers the current shader variant names.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector4.h"

class CDspContext;
class CDspGeneratedShader;
class CDspMaterial;
class CDspTexture;
class CDspView;

// Parameter codes of the CMtl families beyond the display's own.
constexpr uint32_t kMtlCodeNormals = 0x6E726D73;    // "nrms"
constexpr uint32_t kMtlCodeConstant5 = 0x63737435;  // "cst5"
constexpr uint32_t kMtlCodeConstant6 = 0x63737436;
constexpr uint32_t kMtlCodeConstant7 = 0x63737437;
constexpr uint32_t kMtlCodeConstant8 = 0x63737438;
constexpr uint32_t kMtlCodeConstant9 = 0x63737439;
constexpr uint32_t kMtlCodeConstant10 = 0x63733130;  // "cs10"

// Sampler filters and addressing of the render-state cache.
constexpr int kMtlLinear = 0;
constexpr int kMtlPoint = 1;
constexpr int kMtlAnisotropic = 2;
constexpr int kMtlWrap = 0;
constexpr int kMtlClamp = 1;

// Opacity bits of a texture's flags.
constexpr uint32_t kMtlOpacityKnown = 0x4;
constexpr uint32_t kMtlNotOpaque = 0x2;
// The alpha test's reference for textures with holes: 0.5 x 255 = 127.5, floored to 127.
constexpr float kMtlAlphaReference = 0.5f;

// A standard texture from the parameter's file name, with its value as level skip; null without one.
CDspTexture* MtlLoadTexture(const CDspMaterial& material, uint32_t code);
// Whether the texture has pixels that are not opaque; asked once, the answer stays in its flags.
// A missing texture counts as opaque.
bool MtlTestNotOpaque(CDspTexture* texture);
// Whether every texel of the texture is opaque, asked of the texture manager each time; a missing texture
// counts as opaque.
bool MtlIsOpaque(const CDspTexture* texture);
// The alpha test by opacity: on (greater, 127) for a texture with holes, off otherwise.
void MtlSetOpaqueBlend(CDspTexture* diffuse);

// The normal-map repeats a "Normal U/V Wrap" choice offers: 1 (clamp), 2, 4, 6, 8, 12 and 20.
constexpr uint32_t kMtlRepeatChoices[] = {1, 2, 4, 6, 8, 12, 20};
// The repeat a choice value names; a value the choice does not offer (0 included) is refused and gives 1.
int32_t MtlRepeatFromChoice(uint32_t value);

// Column c of the shader's current register row, -1 without one.
int MtlColumn(const CDspGeneratedShader& shader, int column);
// What a texture role shows when its material has no texture for it: a 1 x 1 texture (a cube of 1 x 1 faces
// for the cube role), so that no role ever shows the texture another draw left on the stage.
enum EMtlNeutral {
  kMtlNeutralWhite,       // colour maps: the colour is what the constants make it
  kMtlNeutralFlatNormal,  // normal maps: (0.5, 0.5, 1) with alpha 0.5, flat whichever channels are read
  kMtlNeutralBlack,       // light maps, added light, reflections: nothing, alpha 0 (transparent)
  kMtlNeutralBlackCube,   // environment cubes: the black of kMtlNeutralBlack on all six faces, for cube
                          // samplers
};
// The neutral texture of a role; made on first use, released with the display. Null without a display.
CDspTexture* MtlNeutralTexture(EMtlNeutral which);
// Binds texture, or the role's neutral texture when it is null, and sets the sampler states, at a stage of 0
// or more.
void MtlBindSampler(int stage, CDspTexture* texture, int filter, int address,
                    EMtlNeutral role = kMtlNeutralWhite);
// Uploads count vectors to the register of the column, when the variant has it.
void MtlUploadPixel(const CDspGeneratedShader& shader, int column, const float* vectors, uint32_t count = 1);
void MtlUploadVertex(const CDspGeneratedShader& shader, int column, const float* vectors, uint32_t count = 1);
void MtlUploadPixelVector(const CDspGeneratedShader& shader, int column, float x, float y, float z, float w);
void MtlUploadVertexVector(const CDspGeneratedShader& shader, int column, float x, float y, float z, float w);
// The view's camera position with w 1, as the vertex classes take the eye; noView without a view.
CMatVector4 MtlEyePosition(const CDspView* view, const CMatVector4& noView = CMatVector4());
// Uploads the context's first light (or the neutral slot without one) as one light slot.
void MtlUploadFirstLight(const CDspGeneratedShader& shader, int column, const CDspContext* context);
