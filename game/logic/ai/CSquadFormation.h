// The destinations of a group move of the player's soldiers, handed out so that the longest way is as short
// as it can be, then the second longest, and so on.
#pragma once

#include <cstddef>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

// costs[i * destinations.size() + j] is member i's cost to destination j. Reorders the first members
// destinations so that member i goes to the i-th; true when the order changed. Groups of more than six
// members, or with fewer destinations than members, keep the order.
bool AssignSlots(const std::vector<float>& costs, size_t members, std::vector<CMatVector3>& destinations);

}  // namespace Logic::BK
