/*
 * Keeps the settings shared by the element templates and turns the stored placement into a local
 * transform. Position and angles arrive through ReadCommonBlock or SetPlacement, and ApplyScale
 * must run afterwards, since neither of them touches the transform.
 */
#include "glowcraft/runtime/CGcxEffectElementTemplate.h"

#include "glowcraft/base/CBaseStream.h"
#include "glowcraft/math/CMatMatrix33.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"

namespace glowcraft {

CGcxEffectElementTemplate::CGcxEffectElementTemplate(uint32_t typeCode, CGcxEffectTemplate* owner,
                                                     const std::string& name)
    : m_owner(owner), m_name(name), m_typeCode(typeCode) {}

// The finished local transform is copied too, so the copy is placed without another ApplyScale.
CGcxEffectElementTemplate::CGcxEffectElementTemplate(uint32_t typeCode,
                                                     const CGcxEffectElementTemplate& source,
                                                     CGcxEffectTemplate* owner)
    : m_owner(owner),
      m_duration(source.m_duration),
      m_startDelay(source.m_startDelay),
      m_name(source.m_name),
      m_flags(source.m_flags),
      m_angles(source.m_angles),
      m_position(source.m_position),
      m_localTransform(source.m_localTransform),
      m_typeCode(typeCode) {}

CGcxManager* CGcxEffectElementTemplate::GetManager() const {
  return m_owner ? m_owner->GetManager() : nullptr;
}

void CGcxEffectElementTemplate::ReadCommonBlock(CBaseStreamIn& in) {
  int32_t version = 0;
  in >> version;
  // An older block carries nothing more, so the placement, flags and delay keep their values.
  if (version < 2) return;
  in >> m_angles.x >> m_angles.y >> m_angles.z;
  in >> m_position.x >> m_position.y >> m_position.z;
  in >> m_flags >> m_startDelay;
}

void CGcxEffectElementTemplate::SetPlacement(const CMatVector3& position, const CMatVector3& angles) {
  m_position = position;
  m_angles = angles;
}

void CGcxEffectElementTemplate::SetFlag(uint32_t bit, bool on) {
  if (on)
    m_flags |= bit;
  else
    m_flags &= ~bit;
}

// Works on copies, so calling it again with another scale does not compound. Without a manager
// only the element scale applies, and a coordinate of 3 at scale 2 becomes 6; with one, the angles
// are converted as well.
void CGcxEffectElementTemplate::ApplyScale(float elementScale) {
  CMatVector3 p = m_position;
  CMatVector3 a = m_angles;
  if (const CGcxManager* manager = GetManager()) {
    p = p * manager->GetScale();
    manager->ConvertVector(p, elementScale);
    manager->ConvertAngles(a);
  } else {
    p = p * elementScale;
  }
  CMatMatrix33 rotation;
  CMatMatrix33::FromEulerAngles(rotation, a);
  m_localTransform = CMatMatrix34(rotation, p);
}

}  // namespace glowcraft
