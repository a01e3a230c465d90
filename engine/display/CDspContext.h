// The record every draw carries besides the view: the lights that reach the object, packed as the
// generated pixel shaders upload them (one directional light and up to eight point or spot lights), two
// context colours, the fog volume the object stands in, the skinning palette, the shadow-map projector,
// the render mode and the scene's environment records. Filled per drawn object by the render list.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"

struct CDspLight;
struct CDspSpotLight;
struct CDspDirectionalLight;
struct CDspLayerRecord;
struct CDspEnvironmentRecord;
struct FogVolume;
class CDspEnvironmentSet;
class CDspShadowMapDX9;

// The animation code's palette: bone indices, their count, the bone matrices (3 x 4 floats each,
// indexed by the bone index) and whether it is soft skinning.
struct CDspSkinningPalette {
  const uint16_t* indices = nullptr;
  uint32_t count = 0;
  const float* matrices = nullptr;
  int soft = 0;
};

class CDspContext {
 public:
  static constexpr int kMaxLights = 8;
  // The narrowest soft edge of a spot, in radians.
  static constexpr float kMinSpotSoftEdge = 1e-4f;

  CDspContext() = default;
  CDspContext(const CDspContext&) = default;
  CDspContext& operator=(const CDspContext&) = default;
  virtual ~CDspContext() = default;

  void SetDirectionalLight(const CDspDirectionalLight& light);
  // The object is drawn without the sun.
  void ClearDirectionalLight() { m_hasDirectionalLight = false; }
  const CMatVector3& GetLightDirection() const { return m_lightDirection; }
  // Both drop a light beyond the eighth and a light whose range is not above 0.
  void AddPointLight(const CDspLight& light);
  void AddLight(const CDspSpotLight& light);
  void SetColor(const float color[3], int index);
  void SetMode(int mode) { m_mode = mode; }
  // Only the first fog volume is kept.
  void AddFogVolume(const FogVolume& volume);
  // Empty the light slots (both counters) or the fog-volume slot for a new selection.
  void ClearLights() { m_lightCount = m_pointLightCount = 0; }
  // For a pass that draws only part of the lights: keeps count point or spot lights from slot first on;
  // without keepShared also drops the directional light and the two context colours, which an added pass
  // must not add again.
  void KeepLights(int first, int count, bool keepShared);
  void ClearFogVolumes() { m_fogVolumeCount = 0; }
  void UploadSkinningPalette(uint32_t firstRegister) const;
  void UploadFogVolumes(uint32_t firstRegister) const;

  int GetMode() const { return m_mode; }
  float GetAnimationTime() const { return m_animationTime; }
  void SetAnimationTime(float time) { m_animationTime = time; }
  CDspShadowMapDX9* GetProjector() const { return m_projector; }
  void SetProjector(CDspShadowMapDX9* projector) { m_projector = projector; }
  const CMatVector4& GetColor(int index) const { return m_colors[index & 1]; }
  const CMatVector4& GetLightColor() const { return m_lightColor; }
  bool HasDirectionalLight() const { return m_hasDirectionalLight; }
  // Slot i: (position, 1 / range^2), (colour, intensity).
  const CMatVector4* GetLightsA() const { return &m_lightsA[0][0]; }
  // Slot i: (direction, 0), (cos(cone / 2), 1 / (cos(cone / 2) - cos(cone / 2 + soft edge)), falloff, 0).
  const CMatVector4* GetLightsB() const { return &m_lightsB[0][0]; }
  int GetLightCount() const { return m_lightCount; }
  int GetPointLightCount() const { return m_pointLightCount; }
  float GetLightRange(int slot) const { return m_ranges[slot & 7]; }
  const CMatVector4* GetFogVolumeRegisters() const { return m_fogVolume; }
  int GetFogVolumeCount() const { return m_fogVolumeCount; }
  const CDspSkinningPalette* GetSkinningPalette() const { return m_palette; }
  void SetSkinningPalette(const CDspSkinningPalette* palette) { m_palette = palette; }
  uint32_t GetReservedWord() const { return m_reservedWord; }
  void SetReservedWord(uint32_t word) { m_reservedWord = word; }
  const CDspLayerRecord* GetLayerRecord() const { return m_layer; }
  void SetLayerRecord(const CDspLayerRecord* layer) { m_layer = layer; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  CDspEnvironmentSet* GetEnvironmentSet() const { return m_environment; }
  void SetEnvironmentSet(CDspEnvironmentSet* set) { m_environment = set; }
  // The record numbered by the render mode, or null.
  const CDspEnvironmentRecord* GetEnvironmentRecord() const;
  // What a running effect takes from its surroundings: its velocity and the volume it emits into.
  const CMatVector3& GetEffectVelocity() const { return m_effectVelocity; }
  const CMatVector3& GetEmitterCenter() const { return m_emitterCenter; }
  const CMatVector3& GetEmitterHalfSize() const { return m_emitterHalfSize; }
  void SetEffectMotion(const CMatVector3& velocity, const CMatVector3& emitterCenter,
                       const CMatVector3& emitterHalfSize) {
    m_effectVelocity = velocity;
    m_emitterCenter = emitterCenter;
    m_emitterHalfSize = emitterHalfSize;
  }
  uint32_t GetOwnerWord() const { return m_ownerWord; }
  void SetOwnerWord(uint32_t word) { m_ownerWord = word; }

 private:
  uint32_t m_ownerWord = 0;
  CDspShadowMapDX9* m_projector = nullptr;
  int m_mode = 4;
  float m_animationTime = 0.0f;
  uint32_t m_spareWord = 0;
  CMatVector4 m_colors[2];
  CMatVector3 m_lightDirection;
  CMatVector4 m_lightColor;
  bool m_hasDirectionalLight = false;
  CMatVector4 m_lightsA[kMaxLights][2];
  CMatVector4 m_lightsB[kMaxLights][2];
  uint8_t m_lightCount = 0;
  uint8_t m_pointLightCount = 0;
  uint8_t m_spotSlots = 0;  // bit i: slot i holds a spot light
  float m_ranges[kMaxLights] = {};
  CMatVector4 m_fogVolume[3];
  uint8_t m_fogVolumeCount = 0;
  const CDspSkinningPalette* m_palette = nullptr;
  uint32_t m_reservedWord = 0;
  const CDspLayerRecord* m_layer = nullptr;
  // Bit 0 asks the generated pixel shaders for their feature 0x20.
  uint32_t m_flags = 0;
  CDspEnvironmentSet* m_environment = nullptr;
  CMatVector3 m_effectVelocity;
  CMatVector3 m_emitterCenter;
  CMatVector3 m_emitterHalfSize;
};
