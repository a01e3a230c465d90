// A blast: the moment it is made it hurts and stuns the soldiers and damages the vehicles within its
// radius, then it stays a second for the presentation and the ears.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CPlayer;
class CVehicle;

enum EExplosionKind : int32_t {
  EXPLOSION_FRAGMENTATION = 0,
  EXPLOSION_STUN = 1,
  EXPLOSION_MINE = 2,
  EXPLOSION_CHARGE = 3,
  EXPLOSION_ROCKET = 4,
};

class CCombatItemExplosion : public CCombatItem {
 public:
  static constexpr float kLifetime = 1.0f;
  static constexpr float kStunSeconds = 10.0f;
  static constexpr int kVehicleRays = 45;

  CCombatItemExplosion(CCombat& level, int32_t side, int32_t ownerId, const CMatVector3& position,
                       float radius, int32_t damage, int32_t explosionKind);
  static CCombatItemExplosion* Create(CCombat& level, int32_t side, int32_t ownerId,
                                      const CMatVector3& position, float radius, int32_t damage,
                                      int32_t explosionKind);

  bool Update(float dt) override;

  int32_t GetExplosionKind() const { return m_explosionKind; }
  float GetRadius() const { return m_radius; }
  int32_t GetDamage() const { return m_damage; }

 private:
  void Blast();
  void DamagePlayer(CPlayer& soldier, float distance, const CMatVector3& point);
  void DamageVehicle(CVehicle& vehicle);

  int32_t m_explosionKind;
  float m_radius;
  int32_t m_damage;
};

}  // namespace Logic::BK
