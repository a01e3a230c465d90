/*
 * Keeps a brief item where a shot landed, carrying a noise and the surface data for its effect.
 * The inherited parameter serves as its remaining lifetime, and Update returns false once that has
 * run out.
 */
#include "game/logic/tactical/CCombatItemBulletImpact.h"

#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/tactical/CCombat.h"

namespace Logic::BK {

namespace BulletImpactDetail {
constexpr int32_t kImpactNoiseKind = 0;
}  // namespace BulletImpactDetail

CCombatItemBulletImpact::CCombatItemBulletImpact(CCombat& level, int32_t side, int32_t ownerId,
                                                 const CMatVector3& position, int32_t surfaceKind,
                                                 const CMatVector3& normal)
    : CCombatItem(level, ITEMKIND_BULLET_IMPACT, position, nullptr, ownerId, side, 0.0f, kLifetime) {
  m_effectId = surfaceKind;
  m_effectVector = normal;
}

CCombatItemBulletImpact* CCombatItemBulletImpact::Create(CCombat& level, int32_t side, int32_t ownerId,
                                                         bool silenced, const CMatVector3& position,
                                                         int32_t surfaceKind, const CMatVector3& normal) {
  auto* impact = new CCombatItemBulletImpact(level, side, ownerId, position, surfaceKind, normal);
  const float amount =
      silenced ? GetPerceptionSetting(level.GetPerceptionConfig(), PERC_SILENCER_FACTOR) : 1.0f;
  // The noise is added before the item enters the level, so it is there when the listeners hear of
  // the creation.
  AddNoise(*impact, BulletImpactDetail::kImpactNoiseKind, amount);
  level.AddCombatItem(impact);
  return impact;
}

bool CCombatItemBulletImpact::Update(float dt) {
  CCombatItem::Update(dt);
  // Tested before the subtraction, so the update that uses up the time still keeps the item: with
  // 0.1 left and a step of 0.25 it drops to -0.15, and the next update removes it.
  if (m_parameter <= 0.0f) return false;
  m_parameter -= dt;
  return true;
}

}  // namespace Logic::BK
