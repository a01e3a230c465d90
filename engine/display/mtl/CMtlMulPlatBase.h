// Base of the MP families: bit 31 of the parameter flags word ("No Fog") turns fog off for the material.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterial.h"

class CMtlMulPlatBase : public CDspMaterial {
 public:
  static constexpr uint32_t kNoFogBit = 0x80000000u;

  explicit CMtlMulPlatBase(CBaseStreamIn& stream);

  // Appends the "No Fog" flag.
  static void DescribeMulPlatBase(CDspMaterialDescription& description);
};
