// A plane with the selector of the box corner that lies farthest along its normal, for culling boxes
// against lists of planes.
#pragma once

#include <cstdint>

#include "glowcraft/math/CMatPlane.h"

namespace glowcraft {

struct CMatFrustumPlane {
  CMatPlane plane;
  // 4 when normal.x >= 0, plus 2 when normal.y >= 0, plus 1 when normal.z >= 0 (so -0 counts as >= 0).
  uint32_t cornerSelector = 7;

  // The selector of the current normal, also stored.
  uint32_t ComputeCornerSelector();
  // The zero plane and its selector 7.
  void SetCornerSelector();
};

// The point common to three planes: out = -(da (b x c) + db (c x a) + dc (a x b)) / (a . (b x c)). Planes
// whose normals are linearly dependent give an infinite or undefined point.
CMatVector3& IntersectPlanes(CMatVector3& out, const CMatPlane& plane1, const CMatPlane& plane2,
                             const CMatPlane& plane3);

}  // namespace glowcraft
