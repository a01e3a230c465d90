// The MP member 'MP DiffuseSpecAlpha': lit by the context, drawn with an alpha test at 127.
#pragma once

#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/mtl/CMtlMulPlatBase.h"

class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;
class CDspTexture;

class CMtlMPDiffuseSpecularAlpha : public CMtlMulPlatBase {
 public:
  static constexpr uint16_t kTypeCode = 0x6D61;
  static constexpr int kTextureCount = 3;

  explicit CMtlMPDiffuseSpecularAlpha(CBaseStreamIn& stream);
  ~CMtlMPDiffuseSpecularAlpha() override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeFamily(CDspMaterialDescription& description);
  static CDspMaterial* CreateFromStream(CBaseStreamIn& stream) {
    return new CMtlMPDiffuseSpecularAlpha(stream);
  }

  // Texture i in the order the stream's parameters are looked up; null when absent.
  CDspTexture* GetMemberTexture(int i) const { return i >= 0 && i < kTextureCount ? m_textures[i] : nullptr; }
  // (specular r, g, b, exponent).
  const float* GetSpecular() const { return m_specular; }

 private:
  CDspTexture* m_textures[kTextureCount] = {};
  float m_specular[4] = {1.0f, 0.0f, 1.0f, 128.0f};
};

class CMtlMPDiffuseSpecularAlphaHandler : public CDspMaterialHandler {
 public:
  CMtlMPDiffuseSpecularAlphaHandler();
  ~CMtlMPDiffuseSpecularAlphaHandler() override;
  static CMtlMPDiffuseSpecularAlphaHandler* Current();
  static CMtlMPDiffuseSpecularAlphaHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
