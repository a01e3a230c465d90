// A designer's marker of a level: a box or sphere with a type, a name and lists of ids of the level data,
// which the rules turn into doors, containers, ladders, spawn points and the like.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CBaseSmallObject.h"
#include "code_shared/base/CMatMatrix33.h"
#include "code_shared/base/CMatVector3.h"

class CBaseStreamIn;

namespace Logic {

class CObject : public CBaseSmallObject {
 public:
  static constexpr int kIdListCount = 6;
  static constexpr uint32_t kShapeBox = 0;
  static constexpr uint32_t kShapeSphere = 1;

  CObject() = default;
  // Reads one record; a bad record marks the stream failed (see Read).
  explicit CObject(CBaseStreamIn& stream) { Read(stream); }
  ~CObject() override = default;

  // Reads the record: a version byte, then (version 7 and later) the marker. False, with the stream
  // marked failed, when the record is cut short or an id list claims more ids than the data holds.
  bool Read(CBaseStreamIn& stream);

  // With rotation elements m0..m8 row by row: atan2(m2, m8) when |m3| > 0.999, else atan2(-m6, m0).
  float GetYaw() const;
  // Box: 0 <= local <= 2 x halfExtent on every axis (ends included). Sphere: distance below the radius.
  bool ContainsPoint(const CMatVector3& point) const;
  // The box's base centre (mode 0), centre (1 and others), base front edge middle (2), base back edge
  // middle (3); the position for any shape but a box.
  CMatVector3 GetAnchorPoint(int32_t mode) const;

  uint32_t m_id = 0;
  uint16_t m_type = 0;
  uint16_t m_subtype = 0;
  uint16_t m_value = 0;
  uint32_t m_shape = kShapeBox;
  CMatVector3 m_position;  // sphere: centre; box: the corner the box extends from
  CMatMatrix33 m_rotation;
  CMatVector3 m_halfExtent;  // sphere: x is the radius
  std::string m_name;
  std::string m_tag;
  // List 1 (index 0): static visual entities the marker stands for; list 6 (index 5): objects an
  // activator switches.
  std::vector<uint32_t> m_idLists[kIdListCount];
};

}  // namespace Logic
