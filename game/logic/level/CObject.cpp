/*
 * Loads a marker from its record and answers where it lies and which way it faces. The geometry
 * rests on one convention: the rotation's rows are the box's axes and the position is its corner.
 * ContainsPoint goes from world to box and GetAnchorPoint from box to world, so a change of
 * convention must reach both.
 */
#include "game/logic/level/CObject.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CMatMatrix43.h"

namespace Logic {

// A version below 7 reads nothing more, keeps the fields as they were and still succeeds.
bool CObject::Read(CBaseStreamIn& stream) {
  uint8_t version = 0;
  stream >> version;
  if (version >= 7) {
    uint8_t shape = 0;
    stream >> m_id >> m_tag >> shape;
    m_shape = shape;
    stream >> m_position.x >> m_position.y >> m_position.z >> m_rotation;
    stream >> m_halfExtent.x >> m_halfExtent.y >> m_halfExtent.z >> m_name;
    stream >> m_type >> m_subtype >> m_value;
    for (std::vector<uint32_t>& list : m_idLists) {
      uint16_t count = 0;
      stream >> count;
      if (stream.HasFailed()) break;
      // Checked before the resize, so a false count cannot allocate up to 65535 ids.
      if (!stream.CanHold(count, sizeof(uint32_t))) {
        stream.MarkFailed();
        break;
      }
      list.resize(count);
      for (uint32_t& id : list) stream >> id;
    }
  }
  return !stream.HasFailed();
}

float CObject::GetYaw() const {
  const CMatVector3* r = m_rotation.row;
  // Here r[0].x and r[2].x are both near zero, and their angle would be mostly rounding noise.
  if (std::fabs(r[1].x) > 0.999f) return std::atan2(r[0].z, r[2].z);
  return std::atan2(-r[2].x, r[0].x);
}

bool CObject::ContainsPoint(const CMatVector3& point) const {
  if (m_shape == kShapeBox) {
    const CMatVector3 local = CMatMatrix43(m_rotation, m_position).InverseTransformPoint(point);
    return local.x >= 0 && local.x <= 2 * m_halfExtent.x && local.y >= 0 && local.y <= 2 * m_halfExtent.y &&
           local.z >= 0 && local.z <= 2 * m_halfExtent.z;
  }
  if (m_shape == kShapeSphere) return CMatVector3::Distance(point, m_position) < m_halfExtent.x;
  return false;
}

CMatVector3 CObject::GetAnchorPoint(int32_t mode) const {
  if (m_shape != kShapeBox) return m_position;
  // For half extents (1, 2, 3), mode 0 gives (1, 0, 3), mode 2 (1, 0, 0) and mode 3 (1, 0, 6).
  CMatVector3 offset = m_halfExtent;
  if (mode == 0) {
    offset.y = 0;
  } else if (mode == 2) {
    offset.y = 0;
    offset.z = 0;
  } else if (mode == 3) {
    offset.y = 0;
    offset.z = 2 * m_halfExtent.z;
  }
  return m_position + m_rotation.row[0] * offset.x + m_rotation.row[1] * offset.y +
         m_rotation.row[2] * offset.z;
}

}  // namespace Logic
