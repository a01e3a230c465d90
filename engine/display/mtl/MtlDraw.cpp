/*
 * Helpers that materials use to load textures, bind samplers and upload shader constants.
 * Constants are addressed by a column of the shader's current row, which Input turns into a
 * register, so the row must be selected before uploading.
 */
#include "engine/display/mtl/MtlDraw.h"

#include <string>

#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace MtlDraw {

// Returns a new texture that the caller must delete, or null when the material lacks the
// parameter.
CDspTexture* LoadTexture(const CDspMaterial& material, uint32_t code) {
  std::string name;
  uint32_t levelSkip = 0;
  if (!material.FindTextureParameter(code, &name, &levelSkip)) return nullptr;
  return new CDspStdTexture(name.c_str(), int(levelSkip), 0, 26);
}

// A missing texture, manager or handle counts as opaque.
bool IsOpaque(const CDspTexture* texture) {
  CDspTextures* textures = CDspTextures::Get();
  if (!texture || !textures || texture->GetHandle() < 0) return true;
  return textures->IsOpaque(texture->GetHandle());
}

// Gives -1 for no row or a negative column. There is no upper check, so the column must lie within
// the row.
int Input(const CDspGeneratedShader& shader, int column) {
  const int32_t* row = shader.GetCurrentRow();
  return row && column >= 0 ? row[column] : -1;
}

// A null texture leaves the stage's present texture bound, yet filter and address mode still
// change.
void BindSampler(int stage, CDspTexture* texture, int filter, int address) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!rs || stage < 0) return;
  if (texture) rs->SetTexture(stage, texture);
  rs->SetFilter(stage, filter);
  rs->SetAddressMode(stage, address);
}

void UnbindSampler(int stage) {
  if (stage < 0) return;
  if (CDspTextures* textures = CDspTextures::Get()) textures->SetTexture(stage, -1);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetTexture(stage, nullptr);
}

// A negative register skips the upload silently. count is in registers of four floats, so a count
// of 2 reads eight values.
void PixelConstants(const CDspGeneratedShader& shader, int column, const float* values, uint32_t count) {
  const int reg = Input(shader, column);
  if (reg < 0) return;
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetPixelConstants(values, uint32_t(reg), count);
}

void VertexConstants(const CDspGeneratedShader& shader, int column, const float* values, uint32_t count) {
  const int reg = Input(shader, column);
  if (reg < 0) return;
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(values, uint32_t(reg), count);
}

void PixelVector(const CDspGeneratedShader& shader, int column, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  PixelConstants(shader, column, v, 1);
}

void VertexVector(const CDspGeneratedShader& shader, int column, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  VertexConstants(shader, column, v, 1);
}

}  // namespace MtlDraw
