// The game's material factory: makes the CMtl families' materials from material streams by their
// 16-bit type codes and fills their descriptions. It holds no state; the application registers one.
#pragma once

#include <cstdint>
#include <span>

#include "engine/display/CDspMaterialCallbacks.h"

// One row of the factory's table: a family's type code, its stream constructor and its description
// function (the one the family's Describe calls too).
struct CMtlMaterialFamily {
  uint16_t typeCode;
  CDspMaterial* (*create)(CBaseStreamIn& stream);
  void (*describe)(CDspMaterialDescription& description);
};

class CMtlMaterialCallbacks : public CDspMaterialCallbacks {
 public:
  // The water material answers this code too, but the water scene builds it, never a stream.
  static constexpr uint16_t kWaterTypeCode = 0x776D;

  CDspMaterial* Create(uint32_t typeCode, CBaseStreamIn& stream) override;
  bool ListMaterials(uint32_t typeCode, CDspMaterialDescription& description) override;

  static std::span<const CMtlMaterialFamily> GetFamilies();
  // The row of the code (low 16 bits), or null.
  static const CMtlMaterialFamily* FindFamily(uint32_t typeCode);
};
