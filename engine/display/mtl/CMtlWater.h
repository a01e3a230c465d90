// A level water surface drawn with its template: masks in passes 3 and 5, the surface with refraction,
// reflection, depth colour, specular light and foam in pass 6. Each water node hands its vectors:
// 0 the surface-coordinate transform, 1 the grid (x spacing, y, z spacing, vertices per row; y below 0
// for a mesh with its own positions), 2 and 3 light-map transforms.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialHandler.h"

class CMtlWaterTemplate;
class CDspGeneratedVertexShader;
class CDspGeneratedPixelShader;

class CMtlWater : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x776D;
  static constexpr uint32_t kVertexFormat = 0x801;

  // The template stays the caller's. factor is kept for the level visuals; the draw does not read it.
  CMtlWater(const CMtlWaterTemplate* waterTemplate, float factor);

  bool NextPass(CDspView* view, const CDspContext* context, int pass) override;
  void EndPasses(int, bool) override {}
  uint16_t GetTypeCode() const override { return kTypeCode; }
  CDspTexture* GetTexture(uint32_t) const override { return nullptr; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Apply(CDspView* view, const CDspContext* context, const CDspMaterialDynamicData* data) override;

  static void DescribeWater(CDspMaterialDescription& description);
  // Vector index of the node's data, the zero vector past its count.
  static CMatVector4 GetVector(const CDspMaterialDynamicData* data, int index);

  const CMtlWaterTemplate* GetTemplate() const { return m_template; }
  float GetFactor() const { return m_factor; }

 private:
  const CMtlWaterTemplate* m_template;
  float m_factor;
};

class CMtlWaterHandler : public CDspMaterialHandler {
 public:
  CMtlWaterHandler();
  ~CMtlWaterHandler() override;
  static CMtlWaterHandler* Current();
  static CMtlWaterHandler* Acquire();

  CDspGeneratedPixelShader* surfacePixels;
  CDspGeneratedVertexShader* surfaceGrid;
  CDspGeneratedVertexShader* surfacePositions;
  CDspGeneratedPixelShader* maskPixels;
  CDspGeneratedVertexShader* maskGrid;
  CDspGeneratedVertexShader* maskPositions;
};
