// Lacquered objects: the object-space specular material with a specific map (paint mask, reflection,
// specular strength and exponent), a paint colour a scene node can override and an environment
// reflection; more point and spot lights draw the mesh again, each pass adding lights of its own.
#pragma once

#include <cstdint>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/mtl/CMtlMaterialBase.h"

class CDspDynamicTexture;
class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

class CMtlSpecularObjectNormalLacquer : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x736C;
  static constexpr uint32_t kVertexFormat = 0x4000001;

  explicit CMtlSpecularObjectNormalLacquer(CBaseStreamIn& stream);
  ~CMtlSpecularObjectNormalLacquer() override;

  // Pass k (from 1) draws again, added where the first drew, while 2 k does not pass the context's point
  // and spot lights. The lights are split between the passes (see PassLights).
  bool NextPass(CDspView* view, const CDspContext* context, int pass) override;
  // The lights pass number pass draws with.
  static CDspContext PassLights(const CDspContext& context, int pass);
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeSpecularObjectNormalLacquer(CDspMaterialDescription& description);

 private:
  CDspTexture* m_diffuse = nullptr;
  CDspTexture* m_normals = nullptr;
  CDspTexture* m_specific = nullptr;
  float m_paint[3] = {1, 0, 1};
};

class CMtlSpecularObjectNormalLacquerHandler : public CDspMaterialHandler {
 public:
  CMtlSpecularObjectNormalLacquerHandler();
  ~CMtlSpecularObjectNormalLacquerHandler() override;
  static CMtlSpecularObjectNormalLacquerHandler* Current();
  static CMtlSpecularObjectNormalLacquerHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
  // Kept with the handler; the draw does not use it.
  CDspDynamicTexture* scratch;
};
