// Walks to the throwing position, turns to the target and releases the hand grenade on its arc, its fuse
// set to land it and then burn what the thrower's skill leaves.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

// A throw from 100 or more away from the target.
bool IsFarThrow(const CMatVector3& throwPosition, const CMatVector3& target);
// Seconds of the whole throw and until the release, by stance and distance.
float GetThrowDuration(int32_t stance, bool far);
float GetThrowReleaseDelay(int32_t stance, bool far);

class CPlayerActionThrowGrenade : public CPlayerAction {
 public:
  CPlayerActionThrowGrenade(CCombat& level, CPlayer& player, const CMatVector3& throwerPosition,
                            const CMatVector3& target, float elevation);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Reset(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;

  const CMatVector3& GetThrowerPosition() const { return m_throwerPosition; }
  const CMatVector3& GetTarget() const { return m_target; }
  float GetValue() const { return m_elevation; }
  float GetElevation() const { return m_elevation; }
  bool IsFar() const { return m_far != 0; }
  bool IsReleased() const { return m_released; }
  float GetReleaseTimer() const { return m_releaseTimer; }

 private:
  // Takes the charge and lets the grenade go; false when the throw cannot happen.
  bool Release();

  int32_t m_far;
  CMatVector3 m_throwerPosition;
  CMatVector3 m_target;
  float m_elevation;
  CMatVector3 m_reserved;
  float m_releaseTimer;
  bool m_released = false;
};

}  // namespace Logic::BK
