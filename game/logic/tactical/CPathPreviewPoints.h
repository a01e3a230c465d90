// A planned move as the planning display shows it: points every 7 units along the navigation path, each
// with its height from the mesh, the heading there and its index along the path, and the path's end point.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

struct CPathPreviewPoint {
  CMatVector3 position;
  float heading = 0.0f;  // radians
  int32_t index = 0;
};

struct CPathPreviewPoints {
  static constexpr float kSpacing = 7.0f;

  std::vector<CPathPreviewPoint> points;
  CMatVector3 end;
};

}  // namespace Logic::BK
