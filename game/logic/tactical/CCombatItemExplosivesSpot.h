// A wall the level lets soldiers blow open: it blocks the way (flag 16) until a charge planted on it goes
// off, timed 3 s after planting or by a remote trigger; then the wall, its flags and its linked items go.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

enum EExplosivesSpotState : int32_t { SPOT_IN_PLACE = 0, SPOT_PLANTED = 4, SPOT_BLOWN = 5 };

class CCombatItemExplosivesSpot : public CCombatItem {
 public:
  static constexpr float kTimedDelay = 3.0f;

  CCombatItemExplosivesSpot(CCombat& level, const CMatVector3& position, int32_t linkedId,
                            const Logic::CObject* placement);
  // One of a wall's pair of spots, turned as given; the pair number is its linked id.
  CCombatItemExplosivesSpot(CCombat& level, const CMatVector3& position, const CMatMatrix33& rotation,
                            const Logic::CObject* layout, int32_t pairNumber);
  static CCombatItemExplosivesSpot* Create(CCombat& level, const CMatVector3& position, int32_t linkedId,
                                           const Logic::CObject* placement);

  bool Update(float dt) override;
  int32_t GetLinkedId() override { return m_linkedId; }
  // 4 plants (argument: the planter's character id), 5 blows; nothing else is taken.
  void SetState(int32_t state, int32_t argument) override;
  void GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) override;
  // 1 timed, 2 remote: also the "SubType" of the charge that blows.
  void SetMode(int32_t mode) override { m_mode = mode; }

  int32_t GetMode() const { return m_mode; }
  int32_t GetPairNumber() const { return m_linkedId; }
  const CMatMatrix33& GetRotation() const { return m_pose.rotation; }
  float GetTimer() const { return m_timer; }
  int32_t GetPlanterId() const { return m_effectId; }

 private:
  int32_t m_linkedId;
  int32_t m_mode = 0;
  float m_timer = 0.0f;
};

}  // namespace Logic::BK
