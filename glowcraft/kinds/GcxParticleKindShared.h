// What the particle kinds share: unused register-map slots, the shape bits of the vertex masks, the
// transposed 3x4 rows the vertex programs read, the vertex family every template of a kind shares by a use
// count, the material's textures, frame vector and samplers, and the bindings every particle program reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "glowcraft/Gcx.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"
#include "glowcraft/runtime/GcxParameterBlocks.h"
#include "glowcraft/shaders/CGcxGeneratedShader.h"

namespace glowcraft {

class CGcxManager;
class CGcxRenderElementTemplate;

// A register map slot no variant input stands behind: never bound.
inline bool IsUnusedRegisterSlot(int32_t slot) { return slot == 255 || slot < 0; }

// Billboard, splint, spark and plate; a shape without a variant draws as a billboard.
inline uint32_t ShapeMaskBits(int32_t shape) {
  static constexpr uint32_t kBits[4] = {0x8, 0x18, 0x38, 0x78};
  return kBits[std::clamp(shape, 0, 3)];
}

// Register r = (R0r, R1r, R2r, Tr).
inline void PutTransposedRows(CMatVector4 out[3], const CMatMatrix34& m) {
  for (int r = 0; r < 3; ++r) out[r] = {m.r.m[0][r], m.r.m[1][r], m.r.m[2][r], m.t[r]};
}

// The register map of the variant a family returned last, or the unused one.
template <typename Map>
const Map& CurrentRegisterMap(const CGcxGeneratedShader* family) {
  const int32_t* words = family && family->currentRegisterMap ? family->currentRegisterMap
                                                              : CGcxGeneratedShader::UnusedRegisterMap();
  return *reinterpret_cast<const Map*>(words);
}

// One vertex family per kind: made with the first user's manager, gone with the last user.
template <typename Family>
class GcxSharedFamily {
 public:
  static void Acquire(CGcxManager* manager) {
    Shared& shared = Get();
    if (shared.uses == 0 && manager) shared.family.reset(new (std::nothrow) Family(*manager));
    ++shared.uses;
  }
  static void Release() {
    Shared& shared = Get();
    if (shared.uses < 2) {
      shared.family.reset();
      shared.uses = 0;
    } else {
      --shared.uses;
    }
  }
  static Family* Current() { return Get().family.get(); }
  static int Uses() { return Get().uses; }

 private:
  struct Shared {
    std::unique_ptr<Family> family;
    int uses = 0;
  };
  static Shared& Get() {
    static Shared shared;
    return shared;
  }
};

// Vertex feature bits every particle family reads the same way.
constexpr uint32_t kParticleMaskLighting = 0x1;
constexpr uint32_t kParticleMaskNormalMapping = 0x2;
constexpr uint32_t kParticleMaskAnimated = 0x4;
constexpr uint32_t kParticleMaskOptimizedVertex = 0x80;
constexpr uint32_t kParticleMaskWrapPhaseVariance = 0x100;
constexpr uint32_t kParticleMaskWorldCoordinates = 0x200;
constexpr uint32_t kManagerFlagOptimizedVertex = 0x1;
constexpr uint32_t kManagerFlagFog = 0x80000;

// The optimised-vertex, animation and lighting bits of a particle program's mask.
uint32_t ParticleBaseMask(uint32_t managerFlags, const GcxMaterialBlock& material,
                          const GcxLightingBlock& lighting, bool lit);

// The colour texture and, for a lit normal-mapped material, the normal texture a template holds.
struct GcxParticleTextures {
  int32_t texture = -1;
  int32_t normal = -1;
  void Acquire(CGcxManager* manager, const GcxMaterialBlock& material, const GcxLightingBlock& lighting);
  void Release(CGcxManager* manager);
};

// (frames - 1.0001, 0, 0, 0) when animated (the last frame blends into the first), else (frames - 0.0001,
// ...).
CMatVector4 ParticleFrameVector(const GcxMaterialBlock& material);

// Chooses the pixel program and fills its samplers in the order texture, second frame, normal texture.
void SelectParticlePixelProgram(CGcxRenderElementTemplate& owner, const GcxMaterialBlock& material,
                                const GcxLightingBlock& lighting, bool extendedFog,
                                const GcxParticleTextures& textures);

// A lit template whose variant has no lighting registers draws unlit; without point-light registers, without
// point lights.
template <typename Map>
void DropUnmappedLighting(CGcxEffectElementTemplate& owner, const Map& map) {
  if (!owner.HasFlag(CGcxEffectElementTemplate::kFlagLit)) return;
  if (IsUnusedRegisterSlot(map.ambientDirectional)) {
    owner.SetFlag(CGcxEffectElementTemplate::kFlagLit, false);
    owner.SetFlag(CGcxEffectElementTemplate::kFlagPointLit, false);
  }
  if (IsUnusedRegisterSlot(map.pointLights)) owner.SetFlag(CGcxEffectElementTemplate::kFlagPointLit, false);
}

// A per-element binding: the register, its count and the first register of the element's constant block
// (kEmitterArray: the cluster's emitter array).
struct GcxElementBinding {
  static constexpr uint8_t kEmitterArray = 255;
  int32_t slot;
  uint8_t registers;
  uint8_t constant;
};

// The per-element bindings of a template in their order, those the variant has no register for left out.
struct GcxElementBindingList {
  static constexpr int kCapacity = 12;
  GcxElementBinding items[kCapacity];
  int count = 0;
  void Add(int32_t slot, uint8_t registers, uint8_t constant) {
    if (IsUnusedRegisterSlot(slot) || registers == 0 || count >= kCapacity) return;
    items[count++] = {slot, registers, constant};
  }
};

// Points an element's bindings, which follow the template's, at its constant block and emitter array.
void AttachElementBindings(GcxRenderData& data, const GcxElementBindingList& list, CMatVector4* block,
                           CMatVector4* emitterArray = nullptr);

// Appends a new element's bindings to its render data, skipping unused slots and never past the storage.
class GcxBindingWriter {
 public:
  explicit GcxBindingWriter(GcxRenderData& data) : m_data(data) { m_data.bindingCount = 0; }

  void Add(int32_t slot, uint8_t registers, const float* values) {
    const int capacity = int(sizeof(m_data.bindingStorage) / sizeof(m_data.bindingStorage[0]));
    if (IsUnusedRegisterSlot(slot) || registers == 0 || m_data.bindingCount >= capacity) return;
    m_data.bindings[m_data.bindingCount++] = {slot, registers, values};
  }

  // The literal registers of the variant for the mask.
  template <typename Family>
  void AddLiterals(Family* family, uint32_t mask) {
    if (!family) return;
    uint32_t count = 0;
    const GcxShaderConstant* constants = nullptr;
    family->GetShaderWithConstants(mask, count, constants);
    for (uint32_t i = 0; constants && i < count; ++i) Add(constants[i].registerIndex, 1, &constants[i].x);
  }

  // Frames, colour mix, frame count, colour keys and life fade, which every particle program reads.
  template <typename Map>
  void AddMaterial(const Map& map, const GcxMaterialBlock& material, const GcxCurvesBlock& curves,
                   const CMatVector4& frameVector) {
    // Animated particles read the frame after theirs too: the copy of frame 0 behind the last.
    const uint32_t frames = std::min(material.frameCount, GcxMaterialBlock::kMaxFrames);
    Add(map.textureFrames, uint8_t(material.animated ? frames + 1 : frames), &material.frames[0].uOffset);
    Add(map.colorMix, 1, &material.variation.x);
    Add(map.frameCount, 1, &frameVector.x);
    Add(map.colorKeys, GcxCurvesBlock::kTableEntries, &curves.table[0].x);
    Add(map.lifeFade, 1, &curves.fade.x);
  }

  // The bindings so far never change.
  void EndTemplateBindings() { m_data.templateBindingCount = m_data.bindingCount; }

  // The element's bindings, whose values the element points at its own block.
  void AddElementBindings(const GcxElementBindingList& list) {
    for (int i = 0; i < list.count; ++i) Add(list.items[i].slot, list.items[i].registers, nullptr);
  }

 private:
  GcxRenderData& m_data;
};

// The first `streams` shared vertex buffers and the shared quad index buffer.
void UseSharedParticleBuffers(GcxRenderData& data, const CGcxManager* manager, int streams);

}  // namespace glowcraft
