// A grenade, thrown or launched: its type, the item it was made from and its fuse. It flies as a physics
// body, hears its own bounces, and when the fuse runs out (a launcher grenade: at its first bounce) it
// makes smoke, gas or a blast by its type.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

enum EGrenadeType : int32_t {
  GRENADE_SMOKE = 1,
  GRENADE_STUN = 2,
  GRENADE_FRAGMENTATION = 3,
  GRENADE_TEAR_GAS = 4,
  GRENADE_LAUNCHER = 5,
};

class CCombatItemGrenade : public CCombatItem {
 public:
  static constexpr float kDefaultFuse = 6.0f;

  CCombatItemGrenade(CCombat& level, int32_t grenadeType, int32_t side, int32_t ownerId, int32_t itemId,
                     const CMatVector3& position);
  static CCombatItemGrenade* Create(CCombat& level, int32_t grenadeType, int32_t side, int32_t ownerId,
                                    int32_t itemId, const CMatVector3& position);

  void SetFuse(float seconds) { m_parameter = seconds; }
  float GetFuse() const { return m_parameter; }
  int32_t GetGrenadeType() const { return m_grenadeType; }
  int32_t GetItemId() const { return m_effectId; }

  bool Update(float dt) override;
  // True when the body's velocity changed unlike the last step's change (never in the first three samples).
  bool DetectBounce();
  // From its first bounce on: the grenade is down and no longer flies.
  bool HasLanded() const { return m_landed; }

 private:
  void GoOff();

  int32_t m_grenadeType;
  CMatVector3 m_lastVelocity;
  CMatVector3 m_lastVelocityChange;
  int32_t m_sampleCount = 0;
  bool m_landed = false;
};

}  // namespace Logic::BK
