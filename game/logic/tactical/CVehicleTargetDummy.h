// A target for shooting practice that cannot be destroyed.
#pragma once

#include "game/logic/tactical/CVehicle.h"

namespace Logic::BK {

class CVehicleTargetDummy : public CVehicle {
 public:
  static constexpr int32_t kKind = 2;

  CVehicleTargetDummy(int32_t id, const CMatVector3& position) : CVehicle(id, 2, 2147483647.0f, position) {}
  int32_t GetKind() const override { return kKind; }
};

}  // namespace Logic::BK
