/*
 * Runs one draw set-up from a table row: both shaders are applied first, since the register
 * columns are looked up in the variant then current. Transform, samplers, constants and blending
 * follow through the Mtl helpers, which skip inputs the variant lacks. The vertex shader is
 * unbound last, and its bits are returned merged with the row's vertex format.
 */
#include "engine/display/mtl/MtlMPFamily.h"

#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspGeneratedShader.h"
#include "engine/display/CDspLayerRecord.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"

uint32_t MtlMPDraw(const MtlMPMember& member, CDspGeneratedVertexShader& vertexShader,
                   CDspGeneratedPixelShader& pixelShader, CDspTexture* const* textures,
                   const float specular[4], const CDspContext* context) {
  static const float kIdentity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  const uint32_t bits = vertexShader.Apply(context, nullptr, 0, 0);
  if (member.lit) MtlUploadVertex(vertexShader, kMtlMPTransformColumn, kIdentity);
  pixelShader.Apply(0, member.lit ? context : nullptr);

  CDspTexture* layer = member.layered ? textures[1] : nullptr;
  if (member.layered) {
    // A null context gives a null record, so the branch below may use context without another
    // check.
    const CDspLayerRecord* record = context ? context->GetLayerRecord() : nullptr;
    if (record) {
      MtlUploadVertex(vertexShader, kMtlMPTransformColumn, record->transform);
      const CDspEnvironmentSet* source = context->GetEnvironmentSet();
      // With a record, its light map replaces textures[1] even when the lookup finds nothing; the
      // null layer then ends up as neutral white.
      layer = source ? source->FindLightMap(uint32_t(record->keyA), nullptr) : nullptr;
    } else {
      MtlUploadVertex(vertexShader, kMtlMPTransformColumn, kIdentity);
    }
  }
  for (int i = 0; i < member.samplerCount; ++i) {
    const MtlMPSampler& s = member.samplers[i];
    // The layer index is -1, so it must be tested before textures is indexed.
    CDspTexture* texture = s.texture == kMtlMPLayer ? layer : textures[s.texture];
    // A missing texture binds the neutral white, never what the previous draw left on the stage.
    MtlBindSampler(MtlColumn(pixelShader, s.column), texture, s.filter, s.address);
  }
  if (member.specularColumn >= 0) {
    // The exponent moves from w to x: (r, g, b, 20) is uploaded as (20, 0, 0, 0).
    const float exponentOnly[4] = {specular[3], 0.0f, 0.0f, 0.0f};
    MtlUploadPixel(pixelShader, member.specularColumn, member.exponentOnly ? exponentOnly : specular);
  }
  if (member.firstLightColumn >= 0) MtlUploadFirstLight(pixelShader, member.firstLightColumn, context);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    switch (member.blend) {
      case MtlMPMember::kByOpacity:
        MtlSetOpaqueBlend(textures[0]);
        break;
      case MtlMPMember::kAlwaysTested:
        rs->SetBlendMode(0, 1, kMtlAlphaReference);
        break;
      case MtlMPMember::kBlended:
        rs->SetBlendMode(5, 1, 0.0f);
        break;
    }
  }
  vertexShader.Unbind();
  return bits | member.vertexFormat;
}
