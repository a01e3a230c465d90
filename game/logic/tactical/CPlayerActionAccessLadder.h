// Gets onto or off a ladder: phase 0 mount at the top, 1 at the bottom, 2 dismount at the top, 3 at the
// bottom. Mounting waits for the ladder, puts the weapon away and moves onto it in 0.5 s; at the top the
// soldier then swings over the edge. The agent is held off the mesh until the dismount.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CCombatItemLadder;

enum ELadderAccessState : int32_t { LADDER_WAITING = 0, LADDER_MOVING = 1, LADDER_SWINGING = 2 };

// The lift of the swing over the top edge at fraction f: 5 x sqrt(1 - (2f - 1)^2).
float GetLadderSwingLift(float f);

class CPlayerActionAccessLadder : public CPlayerAction {
 public:
  static constexpr float kMountTime = 0.5f;
  static constexpr float kSwingTime = 1.67f;
  static constexpr float kBusyWait = 0.3f;

  CPlayerActionAccessLadder(CCombat& level, CPlayer& player, int32_t ladderId, int32_t phase);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Cancel(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetInterruptProtection() override;
  int32_t GetLadderId() const { return m_ladderId; }
  int32_t GetPhase() const { return m_phase; }
  int32_t GetState() const { return m_state; }

 private:
  CCombatItemLadder* GetLadder() const;
  int32_t UpdateMount(CCombatItemLadder& ladder, const CListeners& listeners);
  // Places the agent on the swing between the two points at fraction f.
  void PlaceOnSwing(const CMatVector3& from, const CMatVector3& to, float f);

  int32_t m_ladderId;
  int32_t m_phase;
  CMatVector3 m_startPosition;
  float m_startYaw = 0.0f;
  float m_targetYaw = 0.0f;
  int32_t m_state = LADDER_WAITING;
};

}  // namespace Logic::BK
