#include "game/logic/ai/behaviours/MovementBlocks.h"

#include "game/logic/ai/CBrain.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

// Least builds until the movement blocks are written.
bool FindReachablePointNear(CBrain&, CMatVector3&, const CReachParameters&) { return false; }
CMatVector3 PickRandomPointAround(const CMatVector3& point, float, CBrain&) { return point; }
bool SnapAndCheckReach(Navigation::CNavMesh&, CMatVector3&, const CMatVector3&) { return false; }
bool HasWallClearance(const CMatVector3&, CBrain&) { return false; }
CCommandList BuildMoveToPose(CBrain&, const CPlayerPose&, float) { return {}; }
CCommandList BuildWalkTo(const CMatVector3&) { return {}; }
CCommandList BuildLookAround(CBrain&, const CPlayerPose&, const CMatVector3&, float, float, float) { return {}; }
bool IsLookDirectionClear(const CMatVector3&, const CMatVector3&, CBrain&, float, float) { return false; }
int32_t GetKnowledgeStrength(const CKnowledgePlayer& record) {
  return record.certainty < 20.0f ? 0 : record.certainty < 40.0f ? 1 : 2;
}
bool HasNoLineOfFire(CBrain&, int32_t, const CPlayerPose&) { return true; }

}  // namespace Logic::BK
