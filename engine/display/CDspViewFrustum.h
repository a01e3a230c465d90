// The view volume of a render view or camera, built from its view-projection matrix: the matrix, the
// eye point and camera axes, the six planes with inward normals, the eight corners and the planes'
// box-corner selectors, read by the culling tests. Clip space has depth 0 at the near plane, 1 at the far.
#pragma once

#include <cmath>
#include <cstdint>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatFrustumPlane.h"
#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatOrientedBox.h"
#include "code_shared/base/CMatPlane.h"
#include "code_shared/base/CMatSphere.h"

struct CDspViewFrustum {
  CMatMatrix44 matrix;
  // Half width and half height of the near rectangle; read by no operation of the display core.
  float extents[2] = {0.0f, 0.0f};
  CMatVector3 eye;
  CMatVector3 forward;
  CMatVector3 up;
  CMatVector3 right;
  // Near, far, right, left, top, bottom; n . p + d >= 0 inside.
  CMatPlane planes[6];
  // 0-3 on the near plane at clip (x, y) = (-1, -1), (-1, 1), (1, 1), (1, -1); 4-7 on the far plane.
  CMatVector3 corners[8];
  uint32_t selectors[6] = {7, 7, 7, 7, 7, 7};

  CDspViewFrustum() { Compute(); }
  CDspViewFrustum(const CDspViewFrustum&) = default;
  CDspViewFrustum& operator=(const CDspViewFrustum&) = default;

  void FromMatrix(const CMatMatrix44& m) {
    matrix = m;
    Compute();
  }

  // Rescales the matrix's depth column so that the far clip distance becomes distance.
  void SetFarDistance(float distance) {
    float(&m)[4][4] = matrix.m;
    const CMatVector3 v(m[0][3], m[1][3], m[2][3]);
    const float c = m[3][3];
    const float x = 1.0f / (distance - c);
    const float scale = (v.Dot(v) + x * c) / (CMatVector3(m[0][2], m[1][2], m[2][2]).Dot(v) + m[3][2] * x);
    if (!std::isfinite(scale)) return;  // a distance the matrix cannot reach leaves it as it is
    m[0][2] *= scale;
    m[1][2] *= scale;
    m[2][2] *= scale;
    m[3][2] *= scale;
    Compute();
  }

  // The six selectors from the plane normals.
  void SetPlaneSelectors() {
    for (int i = 0; i < 6; ++i) selectors[i] = CMatFrustumPlane::SelectorOf(planes[i].normal);
  }

 private:
  static CMatVector3 Dehomogenise(const CMatVector4& p) {
    if (std::fabs(p.w) < 1e-30f) return {p.x, p.y, p.z};
    return {p.x / p.w, p.y / p.w, p.z / p.w};
  }
  static CMatVector4 Row(const CMatMatrix44& m, int i) {
    return {m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]};
  }
  static CMatVector4 Column(const CMatMatrix44& m, int j) {
    return {m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]};
  }
  static CMatPlane PlaneOf(const CMatVector4& p) {
    const CMatVector3 n(p.x, p.y, p.z);
    const float length = n.Length();
    if (!(length > 0.0f)) return CMatPlane(n, p.w);
    return CMatPlane(n * (1.0f / length), p.w / length);
  }

  void Compute() {
    const CMatVector4 c0 = Column(matrix, 0), c1 = Column(matrix, 1), c2 = Column(matrix, 2),
                      c3 = Column(matrix, 3);
    planes[0] = PlaneOf(c2);
    planes[1] = PlaneOf(c3 - c2);
    planes[2] = PlaneOf(c3 - c0);
    planes[3] = PlaneOf(c3 + c0);
    planes[4] = PlaneOf(c3 - c1);
    planes[5] = PlaneOf(c3 + c1);

    const CMatMatrix44 inverse = matrix.Inverse();
    const CMatVector4 r0 = Row(inverse, 0), r1 = Row(inverse, 1), r2 = Row(inverse, 2), r3 = Row(inverse, 3);
    auto at = [&](float x, float y, float z) { return Dehomogenise(r0 * x + r1 * y + r2 * z + r3); };
    static constexpr float kXY[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 8; ++i) corners[i] = at(kXY[i & 3][0], kXY[i & 3][1], i < 4 ? 0.0f : 1.0f);

    const CMatVector3 nearCentre = at(0, 0, 0), farCentre = at(0, 0, 1);
    const CMatVector3 nearRight = at(1, 0, 0), nearTop = at(0, 1, 0);
    if (std::fabs(r2.w) < 1e-6f)
      eye = (nearCentre + farCentre) * 0.5f;  // orthographic
    else
      eye = Dehomogenise(r2 * -1.0f);  // the centre of projection
    forward = (farCentre - nearCentre).Normalized();
    up = (nearTop - nearCentre).Normalized();
    right = (nearRight - nearCentre).Normalized();
    extents[0] = (nearRight - nearCentre).Length();
    extents[1] = (nearTop - nearCentre).Length();
    SetPlaneSelectors();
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
