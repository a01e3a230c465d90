// Glass, ice and the like, drawn opaque: a diffuse map lit by the context's lights, with reflection and
// refraction looked up in the environment cube or the 2D background copy of what lies behind, mixed by
// a Fresnel term; the specific map says per texel how specular, reflective, translucent and glowing it is.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/mtl/CMtlMaterialBase.h"

class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

class CMtlTranslucent : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x746C;
  static constexpr uint32_t kVertexFormat = 0xC018021;
  // Environment records of the render context: the cube, and the 2D background with its projection.
  static constexpr int kCubeRecord = 4;
  static constexpr int kBackgroundRecord = 8;

  explicit CMtlTranslucent(CBaseStreamIn& stream);
  ~CMtlTranslucent() override;

  bool NextPass(CDspView* view, const CDspContext* context, int pass) override;
  void EndPasses(int viewPass, bool hadExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeTranslucent(CDspMaterialDescription& description);

  const float* GetSpecularColor() const { return m_specular; }
  const float* GetGlowColor() const { return m_glow; }
  float GetSpecularExponent() const { return m_specularExponent; }
  float GetTranslucency() const { return m_translucency; }
  const float* GetFresnel() const { return m_fresnel; }
  float GetRefractionIndex() const { return m_refractionIndex; }
  float GetRefractionDistance() const { return m_refractionDistance; }
  float GetReflectionDistance() const { return m_reflectionDistance; }
  uint32_t GetModel() const { return m_model; }
  uint32_t GetNormalMode() const { return m_normalMode; }

 private:
  CDspTexture* m_diffuse = nullptr;
  CDspTexture* m_normals = nullptr;
  CDspTexture* m_specific = nullptr;
  CDspTexture* m_effect = nullptr;
  float m_specular[3] = {1, 0, 1};
  float m_glow[3] = {0, 0, 0};
  float m_effectColor[3] = {1, 0, 1};
  float m_effectSpeed = 0.5f;
  float m_effectBehind = 0.05f;
  float m_effectFront = 0.025f;
  float m_specularExponent = 1.0f;
  float m_translucency = 1.0f;
  float m_fresnel[3] = {0.02f, 0.97f, 5.0f};  // base, scale, exponent
  float m_refractionIndex = 1.0f;
  float m_refractionDistance = 0.18f;
  float m_reflectionDistance = 0.25f;
  uint32_t m_model = 0;
  uint32_t m_normalMode = 0;
};

class CMtlTranslucentHandler : public CDspMaterialHandler {
 public:
  CMtlTranslucentHandler();
  ~CMtlTranslucentHandler() override;
  static CMtlTranslucentHandler* Current();
  static CMtlTranslucentHandler* Acquire();

  // By normal map mode (object, tangent), and by model for the pixel classes.
  CDspGeneratedVertexShader* vertexShaders[2];
  CDspGeneratedPixelShader* pixelShaders[2][3];
  // The model of the last draw.
  uint32_t model = 0;
};
