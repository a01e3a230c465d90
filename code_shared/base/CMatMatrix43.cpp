/*
 * Inverts and compares placements, aims them at a target and widens them to 4x4. Relative and
 * Inverse both divide by the squared length of row 0, so they need orthogonal rows of equal,
 * non-zero length.
 */
#include "code_shared/base/CMatMatrix43.h"

#include "code_shared/base/CMatMatrix44.h"

CMatMatrix43 CMatMatrix43::Relative(const CMatMatrix43& b) const {
  return {{rotation.InverseTransform(b.rotation.row[0]), rotation.InverseTransform(b.rotation.row[1]),
           rotation.InverseTransform(b.rotation.row[2])},
          rotation.InverseTransform(b.translation - translation)};
}

CMatMatrix43 CMatMatrix43::Inverse() const {
  const float scale = rotation.row[0].LengthSquared();
  CMatMatrix33 r = rotation.Transposed();
  // Transposing leaves the scale in, so its square is divided out: a scale of 2 gives 2 / 4 = 0.5.
  for (CMatVector3& v : r.row) v = {v.x / scale, v.y / scale, v.z / scale};
  return {r, -rotation.InverseTransform(translation)};
}

void CMatMatrix43::LookAt(const CMatVector3& target, const CMatVector3& position, const CMatVector3& up) {
  const CMatVector3 z = (target - position).Normalized();
  // The target must differ from the position and up must not be parallel to z, or no direction is
  // left to normalise.
  const CMatVector3 x = CMatVector3::Cross(up, z).Normalized();
  const CMatVector3 y = CMatVector3::Cross(z, x);
  rotation = {x, y, z};
  translation = position;
}

void CMatMatrix43::SetLookAt(const CMatVector3& target, const CMatVector3& position, const CMatVector3& up) {
  SetIdentityTransform();
  LookAt(target, position, up);
}

CMatMatrix44 CMatMatrix43::ToMatrix44() const {
  CMatMatrix44 m;
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = rotation.row[i].x;
    m.m[i][1] = rotation.row[i].y;
    m.m[i][2] = rotation.row[i].z;
    m.m[i][3] = 0.0f;
  }
  m.m[3][0] = translation.x;
  m.m[3][1] = translation.y;
  m.m[3][2] = translation.z;
  m.m[3][3] = 1.0f;
  return m;
}
