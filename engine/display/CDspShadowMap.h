// A shadow map: the depth of shadow-casting meshes seen from a directional light, looked up by the
// receiving shaders through the projector matrix and softened with a jitter texture of random offsets.
// This part holds what does not depend on the graphics interface: the light direction, the fitted light
// view volume, the frame's casters, the projector and texture-bias matrices, the jitter texture and the
// shadow-caster material. The back end adds the textures and the view that renders into them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspViewFrustum.h"

class CDspMaterial;
class CDspMaterialDynamicData;
class CDspMesh;
class CDspShadowCasterMaterial;
class CDspTexture;
class CDspView;
struct CDspSkinningPalette;

struct CDspShadowCaster {
  CMatMatrix43 world;
  CDspMesh* mesh = nullptr;
  int subMesh = 0;
  const CDspMaterialDynamicData* data = nullptr;
  CDspMaterial* material = nullptr;
  uint32_t spare = 0;
  const CDspSkinningPalette* palette = nullptr;  // skinned casters: the sub-mesh's bone palette
};

class CDspShadowMap {
 public:
  static constexpr uint32_t kJitterSize = 32;
  static constexpr uint32_t kJitterDepth = 4;

  CDspShadowMap(int width, int height);
  // Fits the light's orthographic view around the camera's view volume.
  virtual void Fit(const CDspViewFrustum& cameraVolume);
  virtual CDspTexture* GetRenderTarget() const { return nullptr; }
  virtual CDspTexture* GetDepthTexture() const { return nullptr; }
  virtual ~CDspShadowMap();

  // Appends the caster with this map's caster material.
  void AddCaster(const CDspShadowCaster& caster);
  void ClearCasters() { m_casters.clear(); }
  void SetJitterSize();
  void BuildJitterTexture();
  // The jitter texels (J x J x K, four bytes each: B.y, A.x, A.y, B.x) from the fixed seed.
  static void FillJitter(uint8_t* bits, uint32_t rowPitch, uint32_t slicePitch, uint32_t size,
                         uint32_t depth);
  // 128 + trunc(127 v).
  static uint8_t JitterByte(float v);

  void SetLightDirection(const CMatVector3& direction) { m_lightDirection = direction; }
  const CMatVector3& GetLightDirection() const { return m_lightDirection; }
  // Four vertex registers, ready to upload.
  const float* GetProjectorMatrix() const { return &m_projector.m[0][0]; }
  const CMatMatrix44& GetProjector() const { return m_projector; }
  const CMatMatrix44& GetTextureBias() const { return m_textureBias; }
  const CMatMatrix44& GetLightProjection() const { return m_lightProjection; }
  const CMatMatrix43& GetLightCamera() const { return m_lightCamera; }
  const CDspViewFrustum& GetShadowVolume() const { return m_shadowVolume; }
  const CMatVector4& GetJitterScale() const { return m_jitterScale; }
  CDspTexture* GetJitterTexture() const { return m_jitter.get(); }
  CDspView* GetView() const { return m_view; }
  const std::vector<CDspShadowCaster>& GetCasters() const { return m_casters; }
  CDspShadowCasterMaterial* GetCasterMaterial() const { return m_casterMaterial.get(); }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }

 protected:
  int m_width;
  int m_height;
  uint32_t m_jitterSize = kJitterSize;
  uint32_t m_jitterDepth = kJitterDepth;
  CMatVector4 m_jitterScale;
  CDspView* m_view = nullptr;
  CDspViewFrustum m_shadowVolume;
  std::vector<CDspShadowCaster> m_casters;
  CMatMatrix44 m_projector;
  CMatMatrix44 m_textureBias;
  CMatMatrix43 m_lightCamera;
  CMatMatrix44 m_lightProjection;
  CMatVector3 m_lightDirection{1.0f, 0.0f, 0.0f};
  std::unique_ptr<CDspTexture> m_jitter;
  std::unique_ptr<CDspShadowCasterMaterial> m_casterMaterial;
};
