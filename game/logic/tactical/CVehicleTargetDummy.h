// A practice target soldiers may shoot and strike: practically endless health, no armour, no reward.
#pragma once

#include "game/logic/tactical/CVehicle.h"

namespace Logic::BK {

class CVehicleTargetDummy : public CVehicle {
 public:
  CVehicleTargetDummy(int32_t id, const CMatVector3& position, float yaw = 0.0f);

  CMatVector3 GetTargetPoint() const override { return m_position + CMatVector3(0.0f, 15.0f, 0.0f); }
  void Update(float, CCombat&) override {}
};

}  // namespace Logic::BK
