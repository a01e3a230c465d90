/*
 * Burns a grenade's fuse down and turns it into its effect. While m_parameter lasts, Update
 * watches the body's velocity for bounces, which make noise and cut the fuse of a launcher
 * grenade. When it has run out, GoOff creates a smoke plume or an explosion by grenade type, and
 * the grenade ends.
 */
#include "game/logic/tactical/CCombatItemGrenade.h"

#include "engine/physics/CPskActor.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemExplosion.h"
#include "game/logic/tactical/CCombatItemSmokePlume.h"

namespace Logic::BK {

CCombatItemGrenade::CCombatItemGrenade(CCombat& level, int32_t grenadeType, int32_t side, int32_t ownerId,
                                       int32_t itemId, const CMatVector3& position)
    : CCombatItem(level, ITEMKIND_GRENADE, position, nullptr, ownerId, side, 0.0f, kDefaultFuse),
      m_grenadeType(grenadeType) {
  // GoOff looks up the strength of the blast by this id.
  m_effectId = itemId;
}

CCombatItemGrenade* CCombatItemGrenade::Create(CCombat& level, int32_t grenadeType, int32_t side,
                                               int32_t ownerId, int32_t itemId, const CMatVector3& position) {
  auto* grenade = new CCombatItemGrenade(level, grenadeType, side, ownerId, itemId, position);
  level.AddCombatItem(grenade);
  return grenade;
}

bool CCombatItemGrenade::DetectBounce() {
  if (!m_body) return false;
  const CMatVector3 v = m_body->GetLinearVelocity();
  const CMatVector3 dv = v - m_lastVelocity;
  // In free fall the velocity changes by the same amount each step, so the difference of two
  // changes is near zero. Falling by 0.3 a step and then going from -6 to +3 gives 9 against -0.3,
  // a difference of 9.3 and so a bounce. The sample count holds the test back until earlier values
  // exist.
  const float change = (dv - m_lastVelocityChange).Length();
  const bool bounced = m_sampleCount > 2 && change > 2.0f;
  if (bounced) AddNoise(*this, 2, change);
  m_landed = m_landed || bounced;
  m_lastVelocity = v;
  m_lastVelocityChange = dv;
  ++m_sampleCount;
  return bounced;
}

bool CCombatItemGrenade::Update(float dt) {
  CCombatItem::Update(dt);
  if (m_parameter > 0.0f) {
    m_parameter -= dt;
    // DetectBounce stands first so that it runs for every type and keeps its samples and noise
    // going. A launcher grenade goes off on the next call, not on this one.
    if (DetectBounce() && m_grenadeType == GRENADE_LAUNCHER) m_parameter = 0.0f;
    return true;
  }
  GoOff();
  return false;
}

void CCombatItemGrenade::GoOff() {
  // Without a body the grenade goes off where it was made.
  const CMatVector3 at = GetPosition();
  // Explosions start one unit above the grenade, plumes at the grenade itself.
  const CMatVector3 raised = at + CMatVector3(0.0f, 1.0f, 0.0f);
  switch (m_grenadeType) {
    case GRENADE_SMOKE:
    case GRENADE_TEAR_GAS:
      CCombatItemSmokePlume::Create(m_level, m_grenadeType == GRENADE_SMOKE ? 0 : 1, m_ownerSide, m_ownerId,
                                    at);
      return;
    case GRENADE_STUN:
    case GRENADE_FRAGMENTATION: {
      const CItemDescription* item = FindItemOfItemKind(m_level, m_effectId, 1);
      // Without its item data the grenade ends with no blast.
      if (!item) return;
      CCombatItemExplosion::Create(m_level, m_ownerSide, m_ownerId, raised, item->GetItem().range,
                                   item->GetItem().efficiency,
                                   m_grenadeType == GRENADE_STUN ? EXPLOSION_STUN : EXPLOSION_FRAGMENTATION);
      return;
    }
    case GRENADE_LAUNCHER: {
      const CConfigDatabase* database = m_level.GetConfigDatabase();
      const CItemDescription* item = database ? database->FindItemDescription(m_effectId) : nullptr;
      // Here the id is looked up as a weapon, which supplies only the damage; the radius is fixed
      // at 60. If no weapon is found the damage is 100.
      const int32_t damage = item && item->GetKind() == ITEM_KIND_WEAPON ? item->GetWeapon().damage : 100;
      CCombatItemExplosion::Create(m_level, m_ownerSide, m_ownerId, raised, 60.0f, damage,
                                   EXPLOSION_FRAGMENTATION);
      return;
    }
    default:
      return;
  }
}

}  // namespace Logic::BK
