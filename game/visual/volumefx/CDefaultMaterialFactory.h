// The factory of the three volume-material kinds: "Single color", "2D Texture" and "Fog". Any other code
// gives a colour material.
#pragma once

#include "game/visual/volumefx/CMaterialFactory.h"

namespace Visual::VolumeFX {

class CDefaultMaterialFactory : public CMaterialFactory {
 public:
  CDefaultMaterialFactory();
  CRef<CMaterial> CreateMaterial(uint16_t typeCode) override;
  CRef<CMaterial> CreateMaterialFromParameters(uint16_t typeCode,
                                               const CMaterialParameters& parameters) override;
  const std::vector<uint16_t>& GetMaterialTypes() const override { return m_types; }

 private:
  std::vector<uint16_t> m_types;
};

}  // namespace Visual::VolumeFX
