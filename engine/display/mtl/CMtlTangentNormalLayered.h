// Lit per pixel with a tangent-space normal map that may repeat across the surface, an optional overlay
// on the second coordinate set, an optional specular map, a self-illumination colour and an optional
// light map on the third set. Read from a stream it owns its textures; built in code it borrows them.
#pragma once

#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialHandler.h"

class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;
class CDspTexture;

class CMtlTangentNormalLayered : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x6D6E;
  enum Texture { kDiffuse, kNormal, kOverlay, kSpecular, kTextureCount };
  // Parameter flags.
  static constexpr uint32_t kUseOverlay = 1;
  static constexpr uint32_t kSupportsLightmap = 2;
  static constexpr uint32_t kUseSpecularMap = 4;

  explicit CMtlTangentNormalLayered(CBaseStreamIn& stream);
  // Built in code: the textures stay the caller's.
  CMtlTangentNormalLayered(CDspTexture* diffuse, CDspTexture* normal, CDspTexture* specular);
  ~CMtlTangentNormalLayered() override;

  bool NextPass(CDspView* view, const CDspContext* context, int pass) override;
  void EndPasses(int viewPass, bool hadExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  CDspTexture* GetTexture(uint32_t code) const override;
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeFamily(CDspMaterialDescription& description);
  static CDspMaterial* CreateFromStream(CBaseStreamIn& stream) {
    return new CMtlTangentNormalLayered(stream);
  }

  // The first call on a material that owns its textures releases them all (every slot is emptied)
  // and leaves the textures to the caller from then on. An index outside 0..3 changes nothing.
  void SetTexture(int index, CDspTexture* texture);
  // Keeps the self-illumination scale.
  void SetSpecularColour(float r, float g, float b);

  CDspTexture* GetLayerTexture(int index) const {
    return index >= 0 && index < kTextureCount ? m_textures[index] : nullptr;
  }
  bool OwnsTextures() const { return m_ownsTextures; }
  const float* GetSpecular() const { return m_specular; }
  const float* GetSelfIllumination() const { return m_selfIllumination; }
  int GetRepeatU() const { return m_repeatU; }
  int GetRepeatV() const { return m_repeatV; }

 private:
  void ReleaseOwnedTextures();

  bool m_ownsTextures = false;
  CDspTexture* m_textures[kTextureCount] = {};
  float m_specular[4] = {0.4f, 0.4f, 0.4f, 0.0f};
  float m_selfIllumination[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int m_repeatU = 1;
  int m_repeatV = 1;
};

class CMtlTangentNormalLayeredHandler : public CDspMaterialHandler {
 public:
  CMtlTangentNormalLayeredHandler();
  ~CMtlTangentNormalLayeredHandler() override;
  static CMtlTangentNormalLayeredHandler* Current();
  static CMtlTangentNormalLayeredHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* plain;
  CDspGeneratedPixelShader* layered;
  CDspGeneratedPixelShader* specular;
  CDspGeneratedPixelShader* specularLayered;
};
