// The "2D Texture" volume material: slices showing a main and a detail texture mapped along world
// directions turned with the volume, moved and waved over time.
#pragma once

#include "game/visual/volumefx/CMaterial.h"

class CDspTexture;
class CShdPS_VolumeFXTexture2DMaterialPS;
class CShdVS_VolumeFXTexture2DMaterialVS;

namespace Visual::VolumeFX {

class CTexture2DMaterial : public CMaterial {
 public:
  // Vector parameters.
  enum : uint32_t {
    kColor = 0,
    kMainU,
    kMainV,
    kDetailU,
    kDetailV,
    kMainDepth,
    kDetailDepth,
    kMainMove,
    kDetailMove,
    kMainPhase,
    kDetailPhase,
    kMainScale,
    kDetailScale,
  };
  // Scalar parameters.
  enum : uint32_t {
    kOpacity = 0,
    kDetailInfluence,
    kContrast,
    kMainSpeed,
    kDetailSpeed,
    kMainPhaseInfluence,
    kDetailPhaseInfluence,
  };
  // Texture names.
  static constexpr uint32_t kMainTexture = 0;
  static constexpr uint32_t kDetailTexture = 1;

  explicit CTexture2DMaterial(const CMaterialParameters& parameters);
  ~CTexture2DMaterial() override;
  static CMaterialParameters Defaults();

  bool BeginDraw(CDspView& view, const CDspContext* context, const CVolumeRecord& record, float thickness,
                 uint32_t slices, const CMatVector3& sliceFactors) override;
  void EndDraw() override;
  void Describe(CMaterialDescription& description) const override;

  // The three registers mapping a world position p to (u, v, d) with p = u U + v V + d W, W = U x V, the
  // directions turned by the rotation. Directions that span no volume (zero, parallel, not finite) map
  // with the identity.
  static void BuildTextureMatrix(const CMatVector3& u, const CMatVector3& v, const CMatMatrix33& rotation,
                                 float out[3][4]);

  CShdVS_VolumeFXTexture2DMaterialVS* GetVertexShader() const { return m_vertexShader; }
  CShdPS_VolumeFXTexture2DMaterialPS* GetPixelShader() const { return m_pixelShader; }
  CDspTexture* GetMainTexture() const { return m_main; }
  CDspTexture* GetDetailTexture() const { return m_detail; }

 private:
  CShdPS_VolumeFXTexture2DMaterialPS* m_pixelShader;
  CShdVS_VolumeFXTexture2DMaterialVS* m_vertexShader;
  CDspTexture* m_main;
  CDspTexture* m_detail;
};

}  // namespace Visual::VolumeFX
