// The lit material of characters and items: a diffuse map with an alpha mask and a second map whose red,
// green and blue say where the dark-to-bright tint, the self-illumination and the specular light apply.
// It can declare that it takes a light map.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialHandler.h"

class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

class CMtlMultiFunctional : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x6D6D;
  static constexpr uint32_t kVertexFormat = 0x20801;
  static constexpr uint32_t kSupportsLightmap = 2;
  static constexpr uint32_t kAnimatedIllumination = 4;
  // The state flag of materials that take a light map.
  static constexpr uint32_t kLightMapState = 0x10;

  explicit CMtlMultiFunctional(CBaseStreamIn& stream);
  ~CMtlMultiFunctional() override;

  bool NextPass(CDspView* view, const CDspContext* context, int pass) override;
  // After extra passes the depth test goes back to less with writes on.
  void EndPasses(int viewPass, bool hadExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeMultiFunctional(CDspMaterialDescription& description);
  // Specular, dark tint, bright tint, self-illumination; white where the stream has none.
  const float* GetColor(int index) const { return m_colors[index & 3]; }

 private:
  CDspTexture* m_diffuse = nullptr;
  CDspTexture* m_tintMask = nullptr;
  CDspTexture* m_animation = nullptr;
  float m_colors[4][4] = {{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
  bool m_opaque = true;
};

class CMtlMultiFunctionalHandler : public CDspMaterialHandler {
 public:
  CMtlMultiFunctionalHandler();
  ~CMtlMultiFunctionalHandler() override;
  static CMtlMultiFunctionalHandler* Current();
  static CMtlMultiFunctionalHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
