// The view frustum of a render view or camera: six planes with inward normals and their box-corner
// selectors, read by the culling tests.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatFrustumPlane.h"
#include "code_shared/base/CMatOrientedBox.h"
#include "code_shared/base/CMatPlane.h"
#include "code_shared/base/CMatSphere.h"

struct CDspViewFrustum {
  // Near, far, right, left, top, bottom; n . p + d >= 0 inside.
  CMatPlane planes[6];
  uint32_t selectors[6] = {7, 7, 7, 7, 7, 7};

  // The six selectors from the plane normals.
  void SetPlaneSelectors() {
    for (int i = 0; i < 6; ++i) selectors[i] = CMatFrustumPlane::SelectorOf(planes[i].normal);
  }
};

inline int ClassifyBoxFrustum(const CMatBox& box, const CDspViewFrustum& f) {
  return ClassifyBoxFrustum(box, f.planes, f.selectors);
}
inline bool BoxInFrustum(const CMatBox& box, const CDspViewFrustum& f) {
  return BoxInFrustum(box, f.planes, f.selectors);
}
inline int ClassifyOrientedBoxFrustum(const CMatOrientedBox& obb, const CDspViewFrustum& f) {
  return ClassifyOrientedBoxFrustum(obb, f.planes);
}
inline int ClassifySphereFrustum(const CMatSphere& sphere, const CDspViewFrustum& f) {
  return ClassifySphereFrustum(sphere, f.planes);
}
