// The movement and look-around blocks the behaviour builders share: reachable points, random points that
// stop at walls, moving into a pose, walking, looking around for a clear direction, and line-of-fire and
// knowledge-strength answers.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/behaviours/CBehaviourBuilders.h"
#include "game/logic/tactical/CPlayerCommand.h"

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CBrain;
class CPlayer;
class CPlayerPose;
struct CKnowledgePlayer;

using CCommandList = std::vector<CPlayerCommand>;

// The single commands the builders give, and a plan of the behaviour at the current alert level holding the
// commands.
CPlayerCommand MakeStanceCommand(int32_t stance);
CPlayerCommand MakeGotoCommand(const CMatVector3& point, int32_t mode);
CPlayerCommand MakeRotateToCommand(const CMatVector3& point);
CPlayerCommand MakeWaitCommand(float seconds);
CPlayerCommand MakeReloadCommand();
CPlayerCommand MakeHealCommand(int32_t patient);
CBrainPlan MakePlan(CBrain& brain, int32_t behaviour, const CCommandList& commands);

// The path filter class of the soldier's agent; the walking class (1) without one.
int GetNavigationClass(const CPlayer& player);
// Within the distance that needs no walk (1.5) of the point.
bool IsStandingAt(const CPlayer& player, const CMatVector3& point);
// No other AI soldier within radius of the point, by the AI controller's grid of their positions (refilled
// each AI tick); enemies and the soldier himself never occupy a spot. Free without a controller or grid.
bool IsSpotFree(CBrain& brain, const CMatVector3& point, float radius);
bool FindReachablePointNear(CBrain& brain, CMatVector3& point, const CReachParameters& reach);
CMatVector3 PickRandomPointAround(const CMatVector3& point, float radius, CBrain& brain);
bool SnapAndCheckReach(Navigation::CNavMesh& mesh, CMatVector3& point, const CMatVector3& from);
bool HasWallClearance(const CMatVector3& point, CBrain& brain);
// The target pose's stance and its estimated travel distance decide how the soldier moves there.
CCommandList BuildMoveToPose(CBrain& brain, const CPlayerPose& target, float travelDistance);
CCommandList BuildWalkTo(const CMatVector3& point);
CCommandList BuildLookAround(CBrain& brain, const CPlayerPose& pose, const CMatVector3& direction,
                             float longestWait, float shortest, float longest);
bool IsLookDirectionClear(const CMatVector3& origin, const CMatVector3& direction, CBrain& brain,
                          float shortest, float longest);
// 0 below 20, 1 below 40, else 2.
int32_t GetKnowledgeStrength(const CKnowledgePlayer& record);
// True when the level has no such player or it has no line of fire on the pose.
bool HasNoLineOfFire(CBrain& brain, int32_t playerId, const CPlayerPose& pose);

}  // namespace Logic::BK
