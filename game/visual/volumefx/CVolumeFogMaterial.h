// The "Fog" volume material: draws nothing itself; it hands the render list a fog volume, which thickens
// the fog of whatever is drawn inside the box.
#pragma once

#include "engine/display/FogVolume.h"
#include "game/visual/volumefx/CMaterial.h"

namespace Visual::VolumeFX {

class CVolumeFogMaterial : public CMaterial {
 public:
  static constexpr uint32_t kColor = 0;     // vector
  static constexpr uint32_t kDistance = 0;  // scalar: depth inside the box where the fog starts to thicken
  static constexpr uint32_t kScale = 1;     // scalar: depth over which it ramps up to full

  using CMaterial::CMaterial;
  static CMaterialParameters Defaults();

  void AddToRenderList(CScnList& list, CDspContext* context, const CVolumeRecord& record) override;
  bool BeginDraw(CDspView&, const CDspContext*, const CVolumeRecord&, float, uint32_t,
                 const CMatVector3&) override {
    return false;
  }
  void EndDraw() override {}
  void Describe(CMaterialDescription& description) const override;

  // The turn of the volume about y that the fog volume takes: from the first row, or from the third when
  // the first points almost straight up or down.
  static float YawOf(const CMatMatrix43& transform);
  // The fog volume of the record: corner at the translation, the record's size.
  FogVolume MakeFogVolume(const CVolumeRecord& record) const;
  // How clear the fog leaves a point at depth (world units inside the box, negative outside): the
  // ordinary fog's visibility f (1 clear) lowered by the volume, and the colour it fogs towards
  // (fogColor the ordinary fog's). What the vertex programs compute.
  static float Visibility(float depth, float distance, float scale, float f);
  static CMatVector3 FogColor(float depth, float distance, float scale, float f, const CMatVector3& fogColor,
                              const CMatVector3& volumeColor);
};

}  // namespace Visual::VolumeFX
