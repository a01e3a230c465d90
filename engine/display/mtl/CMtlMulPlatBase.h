// Base of the MP families: bit 31 of the parameter flags word ("No Fog") turns fog off for the material.
#pragma once

#include <cstdint>

#include "engine/display/CDspMaterial.h"

class CMtlMulPlatBase : public CDspMaterial {
 public:
  static constexpr uint32_t kNoFogBit = 0x80000000u;

  // blendMode picks the render list (3 for the blended members).
  explicit CMtlMulPlatBase(CBaseStreamIn& stream, uint32_t blendMode = 0);

  // Appends the "No Fog" flag.
  static void DescribeMulPlatBase(CDspMaterialDescription& description);
};
