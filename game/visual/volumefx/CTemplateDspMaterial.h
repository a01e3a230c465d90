// The stand-in material of a volume's render item: it sorts the item into the blended list, where the
// list asks the volume to draw itself; it never draws a mesh.
#pragma once

#include "engine/display/CDspMaterial.h"

namespace Visual::VolumeFX {

class CTemplateDspMaterial : public CDspMaterial {
 public:
  CTemplateDspMaterial() : CDspMaterial(3) {}
  uint16_t GetTypeCode() const override { return 0x5646; }
  uint32_t Apply(CDspView*, const CDspContext*, const CDspMaterialDynamicData*) override { return 0; }
};

}  // namespace Visual::VolumeFX
