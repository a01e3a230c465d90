// A box in any orientation: the image of the cube [-1, 1]^3 under a transform laid out as CMatMatrix34,
// its corners centre +- axis0 +- axis1 +- axis2.
#pragma once

#include <vector>

#include "glowcraft/math/CMatFrustumPlane.h"
#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatVector3.h"

namespace glowcraft {

struct CMatBox;
struct CMatRay;

// A segment against one oriented box: the parameters entry / den and exit / den bound the box's extent
// along the segment.
struct CMatOrientedBoxHit {
  bool hit = false;
  float entry = 0.0f;
  float exit = 0.0f;
  float den = 0.0f;
};

struct CMatOrientedBox {
  // Each the box's local direction scaled by its half extent.
  CMatVector3 axis0, axis1, axis2;
  CMatVector3 centre;

  CMatOrientedBox() = default;
  constexpr CMatOrientedBox(const CMatVector3& a0, const CMatVector3& a1, const CMatVector3& a2,
                            const CMatVector3& c)
      : axis0(a0), axis1(a1), axis2(a2), centre(c) {}
  // The box that m makes of the axis-aligned box.
  CMatOrientedBox(const CMatBox& box, const CMatMatrix34& m);

  const CMatVector3& Axis(int i) const { return i == 0 ? axis0 : (i == 1 ? axis1 : axis2); }

  // Overlap of the segment origin .. origin + direction with the box (separating axes). On a miss the
  // extents are left as they were; the axes are expected to be perpendicular.
  CMatOrientedBoxHit& IntersectSegment(CMatOrientedBoxHit& out, const CMatRay& segment) const;
};

// Resizes planes to six entries and fills them with the faces of the cube [-1, 1]^3 mapped by m, in the
// order y = -1, y = +1, x = -1, x = +1, z = -1, z = +1; without a reflection the normals point inwards.
void BuildBoxPlanes(const CMatMatrix34& m, std::vector<CMatFrustumPlane>& planes);

}  // namespace glowcraft
