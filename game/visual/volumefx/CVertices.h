// The slice positions of a volume template: one float (x, y, z) position per vertex, in the unit cube.
#pragma once

#include "engine/display/CDspVertices.h"

namespace Visual::VolumeFX {

class CVertices : public CDspVerticesOf<DspVertexFormat::kSimple> {
 public:
  CVertices(uint32_t count, uint32_t usage) : CDspVerticesOf(count, usage) {}
};

}  // namespace Visual::VolumeFX
