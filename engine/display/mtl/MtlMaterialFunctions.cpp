/*
 * Loads material textures, decides whether they need an alpha test, and sends samplers and
 * constants to the render-state and vertex-state caches. Uploads go through MtlColumn, which turns
 * a column into a register of the shader's current variant, so a variant must be selected before
 * them. Empty sampler roles are filled from a shared set of 1 x 1 textures that one handler
 * creates and owns.
 */
#include "engine/display/mtl/MtlMaterialFunctions.h"

#include <cstring>
#include <string>

#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

CDspTexture* MtlLoadTexture(const CDspMaterial& material, uint32_t code) {
  std::string name;
  uint32_t levelSkip = 0;
  if (!material.FindTextureParameter(code, &name, &levelSkip)) return nullptr;
  return new CDspStdTexture(name.c_str(), int(levelSkip), 0, 26);
}

// Without a texture manager, or with a negative handle, there is nothing to ask and the answer is
// opaque.
bool MtlIsOpaque(const CDspTexture* texture) {
  CDspTextures* textures = CDspTextures::Get();
  return !texture || !textures || texture->GetHandle() < 0 || textures->IsOpaque(texture->GetHandle());
}

bool MtlTestNotOpaque(CDspTexture* texture) {
  if (!texture) return false;
  uint32_t flags = texture->GetFlags();
  if (!(flags & kMtlOpacityKnown)) {
    const bool opaque = MtlIsOpaque(texture);
    // The stale opacity bit is cleared before the new answer goes in: flags 0 become 0x4 for an
    // opaque texture and 0x6 for one with holes. Other bits are kept, and later calls skip the
    // manager while 0x4 stays set.
    flags = (flags & ~kMtlNotOpaque) | kMtlOpacityKnown | (opaque ? 0u : kMtlNotOpaque);
    texture->SetFlags(flags);
  }
  return (flags & kMtlNotOpaque) != 0;
}

void MtlSetOpaqueBlend(CDspTexture* diffuse) {
  // Reads the stored bit and never asks the manager, so MtlTestNotOpaque has to have run on the
  // texture before; with the bit unset the alpha test stays off.
  const bool holes = diffuse && (diffuse->GetFlags() & kMtlNotOpaque);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get())
    rs->SetBlendMode(0, holes ? 1 : 0, kMtlAlphaReference);
}

// An exact match is needed, with no rounding to a neighbour: 6 gives 6, while 5 and 0 give 1.
int32_t MtlRepeatFromChoice(uint32_t value) {
  for (uint32_t offered : kMtlRepeatChoices)
    if (value == offered) return int32_t(value);
  return 1;
}

int MtlColumn(const CDspGeneratedShader& shader, int column) {
  // The row is null while no variant is current; a negative column marks an input the caller does
  // not have.
  const int32_t* row = shader.GetCurrentRow();
  return row && column >= 0 ? row[column] : -1;
}

namespace {

// The neutral textures, kept like a family's handler: made on first use and released with the display.
class CMtlNeutralTextures : public CDspMaterialHandler {
 public:
  CMtlNeutralTextures() : CDspMaterialHandler("neutral textures") {
    // A8R8G8B8 texels: white, the flat normal, black with alpha 0.
    static const uint32_t kTexels[3] = {0xFFFFFFFFu, 0x808080FFu, 0x00000000u};
    for (int i = 0; i < 3; ++i) {
      textures[i] = new CDspStdTexture(1, 1, 0, 0);
      CDspTextureLock lock;
      // If the lock fails, the texture object stays in its slot with its texel unwritten.
      if (textures[i]->Lock(&lock, false)) {
        // Four bytes are the whole 1 x 1 image. 0x808080FF is alpha, red and green 128 and blue
        // 255, so about (0.5, 0.5, 1) with alpha 0.5.
        std::memcpy(lock.bits, &kTexels[i], 4);
        textures[i]->Unlock();
      }
    }
    // The cube's faces are written one by one: the texture manager's lock reaches the first face only.
    CDspTexture* cube = new CDspTexture();
    // Stored before InitEmpty can fail, so the destructor frees the cube on the early return too.
    textures[kMtlNeutralBlackCube] = cube;
    auto* manager = static_cast<CDspTexturesDX9*>(CDspTextures::Get());
    if (!cube->InitEmpty(0, 1, 1, 0, 3, 1) || !manager) return;
    for (int face = 0; face < 6; ++face)
      if (IDirect3DSurface9* surface = manager->GetSurface(cube->GetHandle(), face)) {
        D3DLOCKED_RECT rect;
        if (SUCCEEDED(surface->LockRect(&rect, nullptr, 0))) {
          std::memcpy(rect.pBits, &kTexels[kMtlNeutralBlack], 4);
          surface->UnlockRect();
        }
        // The surface reference is given back whether or not the lock succeeded; otherwise it
        // would leak.
        surface->Release();
      }
  }
  ~CMtlNeutralTextures() override {
    // Slots that were never filled are null, which delete accepts.
    for (CDspTexture* texture : textures) delete texture;
  }
  static CMtlNeutralTextures* Acquire() { return CDspMaterialHandler::Acquire<CMtlNeutralTextures>(s_slot); }

  CDspTexture* textures[4] = {};
  static CDspMaterialHandler* s_slot;
};

CDspMaterialHandler* CMtlNeutralTextures::s_slot = nullptr;

}  // namespace

CDspTexture* MtlNeutralTexture(EMtlNeutral which) {
  // The range check protects the four-entry array, and the manager check keeps the handler from
  // being made while there is no texture manager.
  if (!CDspTextures::Get() || which < kMtlNeutralWhite || which > kMtlNeutralBlackCube) return nullptr;
  return CMtlNeutralTextures::Acquire()->textures[which];
}

void MtlBindSampler(int stage, CDspTexture* texture, int filter, int address, EMtlNeutral role) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  // A stage of -1 is how MtlColumn reports a sampler the variant lacks, so callers pass its result
  // straight in.
  if (!rs || stage < 0) return;
  if (!texture) texture = MtlNeutralTexture(role);
  // If even the neutral texture is null, the stage keeps its texture and only the filter and
  // address change.
  if (texture) rs->SetTexture(stage, texture);
  rs->SetFilter(stage, filter);
  rs->SetAddressMode(stage, address);
}

void MtlUploadPixel(const CDspGeneratedShader& shader, int column, const float* vectors, uint32_t count) {
  const int reg = MtlColumn(shader, column);
  // Register 0 is valid, so only negative values are skipped. The count is in vectors of four
  // floats, and vectors must hold 4 x count of them.
  if (reg >= 0)
    if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get())
      rs->SetPixelConstants(vectors, uint32_t(reg), count);
}

void MtlUploadVertex(const CDspGeneratedShader& shader, int column, const float* vectors, uint32_t count) {
  const int reg = MtlColumn(shader, column);
  if (reg >= 0)
    if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(vectors, uint32_t(reg), count);
}

void MtlUploadPixelVector(const CDspGeneratedShader& shader, int column, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  MtlUploadPixel(shader, column, v, 1);
}

void MtlUploadVertexVector(const CDspGeneratedShader& shader, int column, float x, float y, float z,
                           float w) {
  const float v[4] = {x, y, z, w};
  MtlUploadVertex(shader, column, v, 1);
}

CMatVector4 MtlEyePosition(const CDspView* view, const CMatVector4& noView) {
  if (!view) return noView;
  const CMatVector3& p = view->GetParameters().camera.translation;
  return CMatVector4(p.x, p.y, p.z, 1.0f);
}

void MtlUploadFirstLight(const CDspGeneratedShader& shader, int column, const CDspContext* context) {
  CMatVector4 lights[2], spots[2];
  // An empty context shared by all calls stands in for a null one, so the shader still gets
  // defined light values instead of those of an earlier draw.
  static const CDspContext kMtlNoLights;
  CDspGeneratedPixelShader::BuildLightArrays(context ? *context : kMtlNoLights, 1, lights, spots);
  // One light slot takes two registers, so both elements of lights are sent as eight consecutive
  // floats; spots is filled but not uploaded.
  MtlUploadPixel(shader, column, &lights[0].x, 2);
}
