// A modifier that draws the wrapped material as a picture of the mip level its diffuse texture is
// sampled at: the mip-colour texture (its creator's) read at exactly that level over the diffuse colour.
#pragma once

#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/mtl/CMtlMaterialModifier.h"

class CDspGeneratedPixelShader;
class CDspGeneratedVertexShader;
class CDspTexture;

class CMtlMaterialShowMip : public CMtlMaterialModifier {
 public:
  // Loads the wrapped material's dffs texture itself when the material does not answer one.
  CMtlMaterialShowMip(CDspMaterial* wrapped, CDspTexture* mipColors);
  ~CMtlMaterialShowMip() override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  CDspTexture* GetOwnDiffuse() const { return m_ownDiffuse; }

 private:
  CDspTexture* m_mipColors;
  CDspTexture* m_ownDiffuse = nullptr;
};

class CMtlMaterialShowMipHandler : public CDspMaterialHandler {
 public:
  CMtlMaterialShowMipHandler();
  ~CMtlMaterialShowMipHandler() override;
  static CMtlMaterialShowMipHandler* Current();
  static CMtlMaterialShowMipHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
