// A material factory registered with the display: makes the materials of the type codes the display
// does not know itself, and describes their editable parameters.
#pragma once

#include <cstdint>

class CBaseStreamIn;
class CDspMaterial;
struct CDspMaterialDescription;

class CDspMaterialCallbacks {
 public:
  // A new material of the code (only its low 16 bits count) read from the stream, or null.
  virtual CDspMaterial* Create(uint32_t typeCode, CBaseStreamIn& stream) = 0;
  // Fills the description of the code's family; false (description untouched) for an unknown code.
  virtual bool ListMaterials(uint32_t typeCode, CDspMaterialDescription& description) = 0;
  virtual ~CDspMaterialCallbacks() = default;
};
