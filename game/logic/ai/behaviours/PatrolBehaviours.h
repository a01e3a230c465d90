// The flight route of the civilians and the patrol helpers behind it: polygons around the soldier scored by
// how far they lead away for what they cost to reach.
#pragma once

#include <vector>

#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/ai/behaviours/MovementBlocks.h"

namespace Logic::BK {

class CBrain;

// TakeStance(2) and a Goto near the polygon chosen among the last ten within the radius; no commands when
// the mesh gives no polygon there.
CCommandList BuildFleeRoute(CBrain& brain, float radius);
// d / cost + d for the distance d from the soldier's agent to the polygon; 0 for a polygon that costs
// nothing to reach.
float ScoreFleePolygon(CBrain& brain, const Navigation::CNavPolygonReach& record);

// The last entry of a list; null for an empty one.
template <typename T>
const T* PeekLastEntry(const std::vector<T>& list) {
  return list.empty() ? nullptr : &list.back();
}

}  // namespace Logic::BK
