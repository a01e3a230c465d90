// Makes volume materials from their 16-bit type codes.
#pragma once

#include <cstdint>
#include <vector>

#include "game/visual/volumefx/CMaterial.h"
#include "game/visual/volumefx/CRef.h"

namespace Visual::VolumeFX {

class CMaterialFactory {
 public:
  virtual ~CMaterialFactory() = default;
  // A material of the kind with its default parameters.
  virtual CRef<CMaterial> CreateMaterial(uint16_t typeCode) = 0;
  // A material of the kind with a copy of the parameters.
  virtual CRef<CMaterial> CreateMaterialFromParameters(uint16_t typeCode,
                                                       const CMaterialParameters& parameters) = 0;
  virtual const std::vector<uint16_t>& GetMaterialTypes() const = 0;
};

}  // namespace Visual::VolumeFX
