/*
 * Turns material and lighting blocks into what particle templates draw with: vertex mask bits,
 * texture handles, the frame vector, and a pixel program with its samplers. It also points render
 * data at shared buffers and at an element's own constants. Texture handles must be acquired
 * before SelectParticlePixelProgram copies them into the samplers.
 */
#include "glowcraft/kinds/GcxParticleKindShared.h"

#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"

namespace glowcraft {

// With all four conditions met the mask is 0x80 + 0x4 + 0x1 + 0x2 = 0x87. The normal mapping bit
// depends on the lit argument, not on lighting.lit.
uint32_t ParticleBaseMask(uint32_t managerFlags, const GcxMaterialBlock& material,
                          const GcxLightingBlock& lighting, bool lit) {
  uint32_t mask = 0;
  if (managerFlags & kManagerFlagOptimizedVertex) mask |= kParticleMaskOptimizedVertex;
  if (material.animated) mask |= kParticleMaskAnimated;
  if (lit) {
    mask |= kParticleMaskLighting;
    if (lighting.useNormalTexture) mask |= kParticleMaskNormalMapping;
  }
  return mask;
}

// Held handles are overwritten, so call Release before acquiring again.
void GcxParticleTextures::Acquire(CGcxManager* manager, const GcxMaterialBlock& material,
                                  const GcxLightingBlock& lighting) {
  if (!manager) return;
  texture = manager->AcquireTexture(material.textureName, 1);
  normal = lighting.lit && lighting.useNormalTexture
               ? manager->AcquireTexture(lighting.normalTextureName.c_str(), 1)
               : -1;
}

void GcxParticleTextures::Release(CGcxManager* manager) {
  for (int32_t* handle : {&texture, &normal}) {
    if (*handle != -1 && manager) manager->ReleaseTexture(*handle);
    *handle = -1;
  }
}

// Four frames give 2.9999 animated and 3.9999 still. A single animated frame takes the second
// form, 0.9999, because the first would fall below zero.
CMatVector4 ParticleFrameVector(const GcxMaterialBlock& material) {
  const float n = float(material.frameCount);
  return {material.animated && n > 1.0f ? n - 1.0001f : n - 0.0001f, 0, 0, 0};
}

void SelectParticlePixelProgram(CGcxRenderElementTemplate& owner, const GcxMaterialBlock& material,
                                const GcxLightingBlock& lighting, bool extendedFog,
                                const GcxParticleTextures& textures) {
  const bool normalMapped = lighting.lit && lighting.useNormalTexture;
  uint32_t pixelMask = 0;
  if (material.animated) pixelMask |= CGcxRenderElementTemplate::kPixelAnimated;
  if (extendedFog) pixelMask |= CGcxRenderElementTemplate::kPixelExtendedFog;
  if (normalMapped) pixelMask |= CGcxRenderElementTemplate::kPixelNormalMapping;
  owner.SelectPixelShader(pixelMask, false);
  // The normal texture's place depends on animation: sampler 2 behind the doubled colour texture,
  // otherwise sampler 1.
  int32_t handles[3];
  int count = 0;
  handles[count++] = textures.texture;
  if (material.animated) handles[count++] = textures.texture;
  if (normalMapped) handles[count++] = textures.normal;
  GcxRenderSetup& setup = owner.RenderSetup();
  for (int i = 0; i < setup.samplerCount && i < count; ++i) setup.samplerStorage[i].texture = handles[i];
}

// Matches by position: item i belongs to binding templateBindingCount + i. The list must therefore
// be the one added right after EndTemplateBindings, in the same order. An item with constant 3
// reads from block + 3.
void AttachElementBindings(GcxRenderData& data, const GcxElementBindingList& list, CMatVector4* block,
                           CMatVector4* emitterArray) {
  for (int i = 0; i < list.count && data.templateBindingCount + i < data.bindingCount; ++i) {
    const GcxElementBinding& binding = list.items[i];
    CMatVector4* values =
        binding.constant == GcxElementBinding::kEmitterArray ? emitterArray : block + binding.constant;
    data.bindings[data.templateBindingCount + i].data = values ? &values->x : nullptr;
  }
}

// Buffers 0 to streams - 1 are used in order; without a manager each handle is -1.
void UseSharedParticleBuffers(GcxRenderData& data, const CGcxManager* manager, int streams) {
  data.streamCount = streams;
  for (int i = 0; i < streams; ++i) data.streams[i] = manager ? manager->GetSharedVertexBuffers()[i] : -1;
  data.indexBuffer = manager ? manager->GetSharedIndexBuffers()[0] : -1;
}

}  // namespace glowcraft
