// Puts a point on the physical ground beneath it.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"

class CPskMain;

namespace Logic::BK {

// Five rays straight down from 5 above the point and its four diagonal neighbours 1.5 away; the point gets
// the median hit height (the lower middle of an even count), or stays as it is when nothing is hit or no
// physics is there.
CMatVector3 ProjectToGround(const CMatVector3& point);

// What the last projection through it found, so that a point projected again, unchanged, onto ground that
// has not changed since gets the same answer without its five rays.
struct SGroundMemo {
  CMatVector3 point;
  const CPskMain* physics = nullptr;
  uint64_t revision = 0;
  float height = 0.0f;
  bool valid = false;
  bool hit = false;
};
CMatVector3 ProjectToGround(const CMatVector3& point, SGroundMemo& memo);

}  // namespace Logic::BK
