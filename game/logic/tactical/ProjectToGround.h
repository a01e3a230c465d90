// Puts a point on the physical ground beneath it.
#pragma once

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

// Five rays straight down from 5 above the point and its four diagonal neighbours 1.5 away; the point gets
// the median hit height (the lower middle of an even count), or stays as it is when nothing is hit or no
// physics is there.
CMatVector3 ProjectToGround(const CMatVector3& point);

}  // namespace Logic::BK
