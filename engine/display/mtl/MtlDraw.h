// What the CMtl families' draw set-ups share: their textures made from the stream's texture
// parameters, the inputs of the variant a generated shader has just selected, and sampler binding
// through the render-state cache.
#pragma once

#include <cstdint>

class CDspMaterial;
class CDspGeneratedShader;
class CDspTexture;

namespace MtlDraw {

// Sampler filters and addressing of the render-state cache.
constexpr int kLinear = 0;
constexpr int kPoint = 1;
constexpr int kAnisotropic = 2;
constexpr int kWrap = 0;
constexpr int kClamp = 1;

// The texture of the material's parameter code (level skip from the parameter, load option 26), or null
// when the stream names none. The caller owns it.
CDspTexture* LoadTexture(const CDspMaterial& material, uint32_t code);
// Whether every texel of the texture is opaque; a null texture counts as opaque.
bool IsOpaque(const CDspTexture* texture);

// Column of the shader's current variant, -1 without a variant or without that input.
int Input(const CDspGeneratedShader& shader, int column);
// Binds texture (a null one is not bound) and sets the sampler states; nothing for a missing sampler.
void BindSampler(int stage, CDspTexture* texture, int filter, int address);
// Unbinds the sampler on the device whatever the cache holds, and the cache forgets its texture.
void UnbindSampler(int stage);
// count registers from the pixel (vertex) input column; nothing when the variant lacks it.
void PixelConstants(const CDspGeneratedShader& shader, int column, const float* values, uint32_t count = 1);
void VertexConstants(const CDspGeneratedShader& shader, int column, const float* values, uint32_t count = 1);
void PixelVector(const CDspGeneratedShader& shader, int column, float x, float y, float z, float w);
void VertexVector(const CDspGeneratedShader& shader, int column, float x, float y, float z, float w);

}  // namespace MtlDraw

// Parameter codes of the CMtl families beyond the display's own.
constexpr uint32_t kMtlCodeNormals = 0x6E726D73;    // "nrms"
constexpr uint32_t kMtlCodeConstant5 = 0x63737435;  // "cst5"
constexpr uint32_t kMtlCodeConstant6 = 0x63737436;
constexpr uint32_t kMtlCodeConstant7 = 0x63737437;
constexpr uint32_t kMtlCodeConstant8 = 0x63737438;
constexpr uint32_t kMtlCodeConstant9 = 0x63737439;
constexpr uint32_t kMtlCodeConstant10 = 0x63733130;  // "cs10"
