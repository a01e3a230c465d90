// Oriented box: a centre and three half-axis vectors (a box axis scaled by half the box's extent along
// it), for culling transformed bounds without growing them to an axis-aligned box.
#pragma once

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

struct CMatOrientedBox {
  CMatVector3 axis[3];
  CMatVector3 centre;

  constexpr CMatOrientedBox() = default;
  // The box placed by m: axis i = rotation row i x half extent i; centre = m applied to the box centre.
  constexpr CMatOrientedBox(const CMatBox& box, const CMatMatrix43& m)
      : axis{m.rotation.row[0] * ((box.max.x - box.min.x) * 0.5f),
             m.rotation.row[1] * ((box.max.y - box.min.y) * 0.5f),
             m.rotation.row[2] * ((box.max.z - box.min.z) * 0.5f)},
        centre(m.TransformPoint(box.GetCenter())) {}
};
