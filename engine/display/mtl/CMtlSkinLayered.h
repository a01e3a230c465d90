// Skin lit per pixel with a tangent-space normal map: wrapped, tinted light for translucency, a
// rim-weighted specular term and two optional overlays (dirt, blood) on the second coordinate set.
#pragma once

#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/mtl/CMtlSkinLayeredParameter.h"

class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;

class CMtlSkinLayered : public CDspMaterial, public CMtlSkinLayeredParameter {
 public:
  static constexpr uint16_t kTypeCode = 0x7374;
  // Parameter flags.
  static constexpr uint32_t kUseOverlayA = 1;
  static constexpr uint32_t kUseOverlayB = 2;

  explicit CMtlSkinLayered(CBaseStreamIn& stream);
  // Built in code: the textures stay the caller's.
  CMtlSkinLayered(CDspTexture* diffuse, CDspTexture* normal, CDspTexture* translucencySpecular);

  bool NextPass(CDspView* view, const CDspContext* context, int pass) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  CDspTexture* GetTexture(uint32_t code) const override;
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeFamily(CDspMaterialDescription& description);
  static CDspMaterial* CreateFromStream(CBaseStreamIn& stream) { return new CMtlSkinLayered(stream); }
};

class CMtlSkinLayeredHandler : public CDspMaterialHandler {
 public:
  CMtlSkinLayeredHandler();
  ~CMtlSkinLayeredHandler() override;
  static CMtlSkinLayeredHandler* Current();
  static CMtlSkinLayeredHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* skin;
  CDspGeneratedPixelShader* tinted;
};
