// The MP member 'MP DiffuseSpecularFade': lit by the context, drawn with an alpha test at 127.
#pragma once

#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/mtl/CMtlMulPlatBase.h"

class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;
class CDspTexture;

class CMtlMPDiffuseSpecularFade : public CMtlMulPlatBase {
 public:
  static constexpr uint16_t kTypeCode = 0x6D66;
  static constexpr int kTextureCount = 4;

  explicit CMtlMPDiffuseSpecularFade(CBaseStreamIn& stream);
  ~CMtlMPDiffuseSpecularFade() override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeFamily(CDspMaterialDescription& description);
  static CDspMaterial* CreateFromStream(CBaseStreamIn& stream) {
    return new CMtlMPDiffuseSpecularFade(stream);
  }

  // Texture i in the order the stream's parameters are looked up; null when absent.
  CDspTexture* GetMemberTexture(int i) const { return i >= 0 && i < kTextureCount ? m_textures[i] : nullptr; }
  // (specular r, g, b, exponent).
  const float* GetSpecular() const { return m_specular; }

 private:
  CDspTexture* m_textures[kTextureCount] = {};
  float m_specular[4] = {1.0f, 0.0f, 1.0f, 128.0f};
};

class CMtlMPDiffuseSpecularFadeHandler : public CDspMaterialHandler {
 public:
  CMtlMPDiffuseSpecularFadeHandler();
  ~CMtlMPDiffuseSpecularFadeHandler() override;
  static CMtlMPDiffuseSpecularFadeHandler* Current();
  static CMtlMPDiffuseSpecularFadeHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
