// A target for shooting practice that cannot be destroyed.
#pragma once

#include "game/logic/tactical/CVehicle.h"

namespace Logic::BK {

class CVehicleTargetDummy : public CVehicle {
 public:
  CVehicleTargetDummy(int32_t id, const CMatVector3& position)
      : CVehicle(id, position, 0.0f, VEHICLE_TARGET_DUMMY, 2147483647) {}
};

}  // namespace Logic::BK
