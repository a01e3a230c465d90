// 4x3 float transform: three rotation rows followed by a translation row, p' = p x R + t.
// The placement of objects, bones and cameras; a plain record copied by value.
#pragma once

#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatVector3.h"

struct CMatMatrix44;

struct CMatMatrix43 {
  CMatMatrix33 rotation;
  CMatVector3 translation;

  // The identity transform.
  constexpr CMatMatrix43() = default;
  constexpr CMatMatrix43(const CMatMatrix33& r, const CMatVector3& t) : rotation(r), translation(t) {}
  constexpr CMatMatrix43(const CMatMatrix43&) = default;
  constexpr CMatMatrix43& operator=(const CMatMatrix43&) = default;
  constexpr bool operator==(const CMatMatrix43&) const = default;

  constexpr void Set(const CMatMatrix33& r, const CMatVector3& t) {
    rotation = r;
    translation = t;
  }
  constexpr void SetIdentityTransform() {
    rotation = CMatMatrix33();
    translation.Clear();
  }

  constexpr CMatVector3 TransformPoint(const CMatVector3& p) const {
    return rotation.Transform(p) + translation;
  }
  // Inverse of TransformPoint for a rotation with uniform scale.
  constexpr CMatVector3 InverseTransformPoint(const CMatVector3& p) const {
    return rotation.InverseTransform(p - translation);
  }

  // a * b applies b first, then a.
  constexpr CMatMatrix43 operator*(const CMatMatrix43& b) const {
    return {b.rotation * rotation, rotation.Transform(b.translation) + translation};
  }

  // b expressed in this transform's local space: applying the result equals applying b, then the
  // inverse of this.
  CMatMatrix43 Relative(const CMatMatrix43& b) const;
  // The inverse for a rotation with uniform scale.
  CMatMatrix43 Inverse() const;

  // Rows x, y, z with z pointing from position to target, x = up x z, y = z x x; translation = position.
  void LookAt(const CMatVector3& target, const CMatVector3& position, const CMatVector3& up);
  void SetLookAt(const CMatVector3& target, const CMatVector3& position, const CMatVector3& up);

  // Rows (row0, 0), (row1, 0), (row2, 0), (translation, 1).
  CMatMatrix44 ToMatrix44() const;
};

// Point times transform.
constexpr CMatVector3 operator*(const CMatVector3& p, const CMatMatrix43& m) { return m.TransformPoint(p); }
