// Strikes a soldier (kind 1) or a vehicle (kind 2) with the fist or a melee weapon, once or, with the
// repeat flag, a blow a second until the target is down or the order is replaced.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionMeleeAttack : public CPlayerAction {
 public:
  static constexpr int32_t kTargetSoldier = 1;
  static constexpr int32_t kTargetVehicle = 2;
  static constexpr int32_t kSneakHitFlag = 64;

  CPlayerActionMeleeAttack(CCombat& level, CPlayer& player, int32_t target, int32_t kind, bool repeat);

  int32_t GetTargetId() override { return m_target; }
  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTarget() const { return m_target; }
  int32_t GetKind() const { return m_kind; }
  bool GetRepeat() const { return m_repeat; }

 private:
  // The target as at the start: a soldier up and about, or an attackable vehicle with hit points.
  bool TargetQualifies() const;
  void Strike(CPlayer& target);

  int32_t m_target;
  int32_t m_kind;
  bool m_repeat;
};

// The blow's damage and flags against the target soldier (null for a vehicle).
int32_t GetMeleeDamage(const CPlayer& attacker, const CPlayer* target, uint32_t& flags);

}  // namespace Logic::BK
