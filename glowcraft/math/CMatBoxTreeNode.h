// A node of the triangle box tree: its oriented bounds, two children (0 = none), the node visited after
// its subtree, and a leaf's run of triangle entries.
#pragma once

#include <cstdint>

#include "glowcraft/math/CMatOrientedBox.h"

namespace glowcraft {

struct CMatBoxTreeNode {
  CMatOrientedBox box{CMatVector3::Zero, CMatVector3::Zero, CMatVector3::Zero, CMatVector3::Zero};
  uint32_t firstChild = 0;
  uint32_t secondChild = 0;
  uint32_t skip = 0;
  uint32_t reserved = 0;
  uint32_t firstTriangle = 0;
  uint32_t triangleCount = 0;
};
static_assert(sizeof(CMatBoxTreeNode) == 72);

}  // namespace glowcraft
