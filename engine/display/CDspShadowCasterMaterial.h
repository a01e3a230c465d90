// The material every shadow caster is drawn with into a shadow map: depth only, through the caster
// shaders; the shadow view's pass states govern the draw.
#pragma once

#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialHandler.h"

class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;

class CDspShadowCasterMaterial : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0xF8F4;
  CDspShadowCasterMaterial() : CDspMaterial(0) {}
  uint16_t GetTypeCode() const override { return kTypeCode; }
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;
};

class CDspShadowCasterMaterialHandler : public CDspMaterialHandler {
 public:
  CDspShadowCasterMaterialHandler();
  ~CDspShadowCasterMaterialHandler() override;
  static CDspShadowCasterMaterialHandler* Current();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
