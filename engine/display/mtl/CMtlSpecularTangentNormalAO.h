// Lit objects with tangent-space normals on the packed 32-byte vertex, a specific map whose alpha is the
// ambient occlusion, an optional overlay blended over the diffuse map and optional tiled coordinates.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterialHandler.h"
#include "engine/display/mtl/CMtlMaterialBase.h"

class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

class CMtlSpecularTangentNormalAO : public CMtlMaterialBase {
 public:
  static constexpr uint16_t kTypeCode = 0x746E;
  // Apply merges these bits into its result, and the description declares the same value.
  static constexpr uint32_t kVertexFormat = 0xC018021;
  // Parameter flags tested by the constructor; changing a bit changes how stored materials are
  // read.
  static constexpr uint32_t kUseOverlay = 1;
  static constexpr uint32_t kWrapUV = 2;

  explicit CMtlSpecularTangentNormalAO(CBaseStreamIn& stream);
  ~CMtlSpecularTangentNormalAO() override;

  bool NextPass(CDspView* view, const CDspContext* context, int pass) override;
  void EndPasses(int viewPass, bool hadExtraPasses) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeSpecularTangentNormalAO(CDspMaterialDescription& description);
  // True only if the flag was set and the load gave a texture.
  bool HasOverlay() const { return m_overlay != nullptr; }

 private:
  // All four are loaded by the constructor and deleted by the destructor; the overlay may be null.
  CDspTexture* m_diffuse = nullptr;
  CDspTexture* m_normals = nullptr;
  CDspTexture* m_specific = nullptr;
  CDspTexture* m_overlay = nullptr;
  // Changes only the coordinate scale in Apply: the samplers use wrap addressing either way.
  bool m_wrapUV = false;
};

class CMtlSpecularTangentNormalAOHandler : public CDspMaterialHandler {
 public:
  CMtlSpecularTangentNormalAOHandler();
  ~CMtlSpecularTangentNormalAOHandler() override;
  static CMtlSpecularTangentNormalAOHandler* Current();
  static CMtlSpecularTangentNormalAOHandler* Acquire();
  // Owned by the handler and shared by the materials that acquire it, so each draw has to apply
  // its own variant and constants.
  CDspGeneratedVertexShader* vertexShader;
  CDspGeneratedPixelShader* pixelShader;
};
