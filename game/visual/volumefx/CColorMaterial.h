// The "Single color" volume material: slices of one colour whose opacity per metre fills the volume.
#pragma once

#include "game/visual/volumefx/CMaterial.h"

class CShdPS_VolumeFXColorMaterialPS;
class CShdVS_VolumeFXColorMaterialVS;

namespace Visual::VolumeFX {

class CColorMaterial : public CMaterial {
 public:
  static constexpr uint32_t kColor = 0;    // vector
  static constexpr uint32_t kOpacity = 0;  // scalar, per metre

  explicit CColorMaterial(const CMaterialParameters& parameters);
  ~CColorMaterial() override;
  // Vector 0 (0, 0, 0), scalar 0 0.1.
  static CMaterialParameters Defaults();

  bool BeginDraw(CDspView& view, const CDspContext* context, const CVolumeRecord& record, float thickness,
                 uint32_t slices, const CMatVector3& sliceFactors) override;
  void EndDraw() override;
  void Describe(CMaterialDescription& description) const override;

  CShdVS_VolumeFXColorMaterialVS* GetVertexShader() const { return m_vertexShader; }
  CShdPS_VolumeFXColorMaterialPS* GetPixelShader() const { return m_pixelShader; }

 private:
  CShdPS_VolumeFXColorMaterialPS* m_pixelShader;
  CShdVS_VolumeFXColorMaterialVS* m_vertexShader;
};

}  // namespace Visual::VolumeFX
