// Transparent, normal-mapped surfaces with an environment reflection and an optional light map: the
// diffuse alpha sets the opacity, the tangent-space normal map may repeat over the surface and the
// specular map's alpha sets the reflection strength. Blended, without depth writes.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialHandler.h"

class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

class CMtlTransparentNormalEnv : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x6D74;
  static constexpr uint32_t kVertexFormat = 0xC018021;
  static constexpr uint32_t kLightMapVertexFormat = 0xC098021;
  static constexpr uint32_t kSupportsReflection = 1;
  static constexpr uint32_t kSupportsLightmap = 2;
  static constexpr uint32_t kLightMapState = 0x10;

  explicit CMtlTransparentNormalEnv(CBaseStreamIn& stream);
  ~CMtlTransparentNormalEnv() override;

  bool NextPass(CDspView* view, const CDspContext* context, int pass) override;
  void EndPasses(int viewPass, bool hadExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeTransparentNormalEnv(CDspMaterialDescription& description);
  int32_t GetRepeatU() const { return m_repeatU; }
  int32_t GetRepeatV() const { return m_repeatV; }

 private:
  CDspTexture* m_diffuse = nullptr;
  CDspTexture* m_normals = nullptr;
  CDspTexture* m_specular = nullptr;
  int32_t m_repeatU = 1;
  int32_t m_repeatV = 1;
};

class CMtlTransparentNormalEnvHandler : public CDspMaterialHandler {
 public:
  CMtlTransparentNormalEnvHandler();
  ~CMtlTransparentNormalEnvHandler() override;
  static CMtlTransparentNormalEnvHandler* Current();
  static CMtlTransparentNormalEnvHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
