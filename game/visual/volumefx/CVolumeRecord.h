// What a volume template and its material are given of one placed volume: its transform and its box
// extent along the local axes (the box runs from the origin to the size).
#pragma once

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

namespace Visual::VolumeFX {

struct CVolumeRecord {
  CMatMatrix43 transform;
  CMatVector3 size;
};

}  // namespace Visual::VolumeFX
