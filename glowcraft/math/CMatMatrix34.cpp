/*
 * Applies, composes and inverts transforms made of a 3x3 part and a translation, builds one that
 * faces a target, and widens one to 4x4. The inverse and relative forms transpose the rows and
 * divide by the squared length of row 0, so they hold only for perpendicular rows of equal length.
 */
#include "glowcraft/math/CMatMatrix34.h"

#include "glowcraft/math/CMatMatrix44.h"

namespace glowcraft {

namespace {

CMatVector3 UnitOrZero(const CMatVector3& v) {
  const float lengthSquared = v.LengthSquared();
  // Avoids dividing zero by zero, as when target equals position or the cross product with up
  // vanishes.
  if (lengthSquared == 0.0f) return CMatVector3::Zero;
  return v / std::sqrt(lengthSquared);
}

}  // namespace

CMatVector3& CMatMatrix34::TransformPoint(CMatVector3& out, const CMatVector3& p) const {
  out = r.Apply(p) + t;
  return out;
}

CMatMatrix34& CMatMatrix34::Multiply(CMatMatrix34& out, const CMatMatrix34& b) const {
  CMatMatrix34 product;
  // Row vectors meet the left factor first, so b.r stands on the left to make b act before this
  // transform.
  CMatMatrix33::Product(product.r, b.r, r);
  product.t = r.Apply(b.t) + t;
  out = product;
  return out;
}

CMatMatrix34& CMatMatrix34::Inverse(CMatMatrix34& out) const {
  const float scaleSquared = r.Row(0).LengthSquared();
  CMatMatrix34 inverse;
  for (int i = 0; i < 3; ++i) {
    // With a uniform scale of 2 the rows have squared length 4, so an element of 2 becomes 0.5,
    // the reciprocal scale.
    for (int j = 0; j < 3; ++j) inverse.r.m[i][j] = r.m[j][i] / scaleSquared;
  }
  inverse.t = {-t.Dot(r.Row(0)) / scaleSquared, -t.Dot(r.Row(1)) / scaleSquared,
               -t.Dot(r.Row(2)) / scaleSquared};
  out = inverse;
  return out;
}

CMatMatrix34& CMatMatrix34::Relative(CMatMatrix34& out, const CMatMatrix34& b) const {
  const float scaleSquared = r.Row(0).LengthSquared();
  CMatMatrix34 relative;
  for (int i = 0; i < 3; ++i) {
    // Row i of b.r times the transpose of r: the same result as multiplying b by the inverse,
    // without building that inverse.
    for (int k = 0; k < 3; ++k) relative.r.m[i][k] = b.r.Row(i).Dot(r.Row(k)) / scaleSquared;
  }
  const CMatVector3 offset = b.t - t;
  relative.t = {offset.Dot(r.Row(0)) / scaleSquared, offset.Dot(r.Row(1)) / scaleSquared,
                offset.Dot(r.Row(2)) / scaleSquared};
  out = relative;
  return out;
}

void CMatMatrix34::LookAt(const CMatVector3& position, const CMatVector3& target, const CMatVector3& up) {
  const CMatVector3 forward = UnitOrZero(target - position);
  const CMatVector3 side = UnitOrZero(up.Cross(forward));
  // Needs no normalising, because forward and side are perpendicular and of unit length, or one is
  // zero and so is this.
  const CMatVector3 upright = forward.Cross(side);
  r = {{{side.x, side.y, side.z}, {upright.x, upright.y, upright.z}, {forward.x, forward.y, forward.z}}};
  t = position;
}

CMatMatrix44& CMatMatrix34::ToMatrix44(CMatMatrix44& out, const CMatMatrix34& m) {
  const CMatMatrix33& rows = m.r;
  out = {{{rows.m[0][0], rows.m[0][1], rows.m[0][2], 0.0f},
          {rows.m[1][0], rows.m[1][1], rows.m[1][2], 0.0f},
          {rows.m[2][0], rows.m[2][1], rows.m[2][2], 0.0f},
          {m.t.x, m.t.y, m.t.z, 1.0f}}};
  return out;
}

}  // namespace glowcraft
