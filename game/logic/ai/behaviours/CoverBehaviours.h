// Cover and tactical movement: where a soldier under threat goes. Cover points of the level grid are
// scored by how well their sheltered sectors face the players the soldier knows, weighed by threat.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/behaviours/MovementBlocks.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace Logic::BK {

class CBrain;

// Below this a protection or a score counts as none.
constexpr float kCoverEpsilon = 1.1920929e-7f;

// A pose at a cover point's stand position in one stance, with the point's travel distance and the
// sheltered sectors of that stance.
struct CCoverPose {
  CPlayerPose pose;
  float travel = 0.0f;
  const CGridPoint* point = nullptr;
  const std::vector<CGridInterval>* sectors = nullptr;
  float score = 0.0f;
};

// The cover pose at the point's stand position in the stance, facing along x; without onGround the stand
// position is first put on the ground.
CCoverPose MakeCoverPose(const CGridPoint& point, int32_t stance, bool onGround);
// A known player standing at the position (put on the ground) and facing the aim point.
CKnowledgePlayer MakeThreatRecord(const CMatVector3& position, const CMatVector3& aimPoint);

// start <= b <= end, or for a sector through pi b >= start or b <= end.
bool IsAngleInSector(const CGridInterval& sector, float bearing);
// How far inside the first sector holding the bearing to the position it lies (radians); 0 outside all.
float GetSectorMargin(const CCoverPose& pose, const CMatVector3& position);
// 1.0 from 500 on, else 0.002 per unit of distance; near a sector's edge the distance shrinks by sin(margin).
float GetProtectionAgainst(const CKnowledgePlayer& record, const CCoverPose& pose);
// Weighed by the records' threat scores; only positive scores weigh, and none gives 0.
float GetCoverProtection(const std::vector<CKnowledgePlayer>& records, const CCoverPose& pose);

// Usable, not taken and no other AI soldier within 6 of it.
bool IsCoverPointFree(CBrain& brain, const CGridPoint& point);
// The best stance at the point against the soldier's known players; score 0 when none counts. A caller
// that only wants a score above toBeat may get a lower one in place of the exact score of a point that
// cannot reach it.
CCoverPose ScoreCoverPoint(CBrain& brain, const CGridPoint& point, const CTakeCoverParams& params,
                           float toBeat = -FLT_MAX);
// The best scored point within the parameters' radius of the position; score 0 when none.
CCoverPose FindBestCover(CBrain& brain, const CMatVector3& position, const CTakeCoverParams& params);
// Cover against a threat assumed 150 ahead of the request's position; empty when no point shelters.
CCommandList BuildCoverMove(CBrain& brain, const CCoverRequest& request);

}  // namespace Logic::BK
