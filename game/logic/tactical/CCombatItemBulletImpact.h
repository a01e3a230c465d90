// The mark and the noise a bullet leaves where it hits: it lives one second and keeps the surface kind and
// the surface normal for the presentation.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemBulletImpact : public CCombatItem {
 public:
  static constexpr float kLifetime = 1.0f;

  CCombatItemBulletImpact(CCombat& level, int32_t side, int32_t ownerId, const CMatVector3& position,
                          int32_t surfaceKind, const CMatVector3& normal);
  // Enters a new impact into the level; it is heard as loud as a shot, or by the silencer factor.
  static CCombatItemBulletImpact* Create(CCombat& level, int32_t side, int32_t ownerId, bool silenced,
                                         const CMatVector3& position, int32_t surfaceKind,
                                         const CMatVector3& normal);

  bool Update(float dt) override;
  int32_t GetSurfaceKind() const { return m_effectId; }
};

}  // namespace Logic::BK
