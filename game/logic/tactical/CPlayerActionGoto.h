// Walks the soldier to a point on its crowd agent: asks the agent for the target every step, faces the
// way it walks, makes the noise of its stance and pace, gives up when blocked too long, puts a ladder
// climb or a door's opening (and, unalerted, its closing behind) before the walk goes on, and decides
// when the soldier has arrived.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

// The noise kind of a walk by stance and move mode.
int32_t GetGotoNoiseKind(int32_t stance, int32_t moveMode);

class CPlayerActionGoto : public CPlayerAction {
 public:
  static constexpr float kFacingSpeed = 3.0f;
  static constexpr float kBlockedLimitOwnSide = 3.5f;
  static constexpr float kBlockedLimitOthers = 1.3f;

  CPlayerActionGoto(CCombat& level, CPlayer& player, const CMatVector3& destination, int32_t moveMode,
                    float tolerance);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Cancel(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  const CMatVector3& GetDestination() const { return m_destination; }
  int32_t GetMoveMode() const { return m_moveMode; }
  float GetTolerance() const { return m_tolerance; }

 protected:
  CMatVector3 m_destination;
  int32_t m_moveMode;
  float m_tolerance;

 private:
  bool QueueLadderAhead();
  bool QueueDoorAhead();
};

}  // namespace Logic::BK
