// An unlit, transparent surface: a diffuse texture tinted by one colour, faded by an alpha factor and
// at grazing angles, optionally pushed out along the normals; blended in one of three kinds and never
// writing depth.
#pragma once

#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialHandler.h"

class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;
class CDspTexture;

class CMtlTransparentDiffuseMonoColor : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x746D;

  explicit CMtlTransparentDiffuseMonoColor(CBaseStreamIn& stream);
  ~CMtlTransparentDiffuseMonoColor() override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeFamily(CDspMaterialDescription& description);
  static CDspMaterial* CreateFromStream(CBaseStreamIn& stream) {
    return new CMtlTransparentDiffuseMonoColor(stream);
  }

  CDspTexture* GetDiffuse() const { return m_diffuse; }
  // The render-state cache's blend mode: 1 "Add", 2 "Add Smoothly", otherwise 5 (alpha).
  int GetBlendKind() const { return m_blendKind; }

 private:
  CDspTexture* m_diffuse = nullptr;
  float m_color[3] = {1.0f, 1.0f, 1.0f};
  float m_alphaFactor = 1.0f;
  float m_normalFactor = 0.0f;
  int m_blendKind = 5;
};

class CMtlTransparentDiffuseMonoColorHandler : public CDspMaterialHandler {
 public:
  CMtlTransparentDiffuseMonoColorHandler();
  ~CMtlTransparentDiffuseMonoColorHandler() override;
  static CMtlTransparentDiffuseMonoColorHandler* Current();
  static CMtlTransparentDiffuseMonoColorHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
