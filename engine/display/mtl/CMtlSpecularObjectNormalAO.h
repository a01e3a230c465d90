// Lit, opaque objects with an object-space normal map whose alpha is the specular strength and a diffuse
// map whose alpha is the ambient occlusion; vertices carry a position and one 16-bit coordinate set.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/mtl/CMtlMaterialBase.h"

class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

class CMtlSpecularObjectNormalAO : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x7361;
  static constexpr uint32_t kVertexFormat = 0x4000001;

  explicit CMtlSpecularObjectNormalAO(CBaseStreamIn& stream);
  ~CMtlSpecularObjectNormalAO() override;

  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeSpecularObjectNormalAO(CDspMaterialDescription& description);
  // The leading "Alpha Mode" choice of the three specular normal-mapped families (read by no draw).
  static void DescribeAlphaMode(CDspMaterialDescription& description);
  // Their pixel classes hold only the variants with feature 0x10: any other lighting binds the 0x10
  // variant of the same light code with the same 0x20 and 0x40 bits.
  static bool ApplySpecularPixels(CDspGeneratedPixelShader* shader, uint32_t callerBits,
                                  const CDspContext* context);

 private:
  CDspTexture* m_diffuse = nullptr;
  CDspTexture* m_normals = nullptr;
};

class CMtlSpecularObjectNormalAOHandler : public CDspMaterialHandler {
 public:
  CMtlSpecularObjectNormalAOHandler();
  ~CMtlSpecularObjectNormalAOHandler() override;
  static CMtlSpecularObjectNormalAOHandler* Current();
  static CMtlSpecularObjectNormalAOHandler* Acquire();
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
