/*
 * Passes INT32_MAX as health, so ordinary hits only mark the dummy as damaged.
 */
#include "game/logic/tactical/CVehicleTargetDummy.h"

#include <cstdint>

namespace Logic::BK {

CVehicleTargetDummy::CVehicleTargetDummy(int32_t id, const CMatVector3& position, float yaw)
    : CVehicle(id, position, yaw, VEHICLE_TARGET_DUMMY, INT32_MAX, 0, 0) {}

}  // namespace Logic::BK
