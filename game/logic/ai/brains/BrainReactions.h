// What the seven brain kinds share in their reactions: the request records their tries pass, the waypoint
// steps, the calls for help, the post reaction and the contact routines of the defenders and the wanderer.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CBrain.h"

namespace Logic::BK {

// Turns a direction about the up axis; angle 0 keeps it, a quarter turn takes the x axis to the z axis,
// as the soldiers' headings do.
CMatVector3 TurnAboutUp(const CMatVector3& direction, float angle);

// A move around a centre: reach mode 0 with 15 tries.
CMoveRequest MakeMoveRequest(const CMatVector3& centre, float radius, float keepAway, int32_t coverMode,
                             int32_t stance);
// Around the top threat (the soldier itself when there is none): reach mode 0 with 15 tries.
CMoveRequest MakeThreatMoveRequest(CBrain& brain, float radius, int32_t stance);
CLookRequest MakeLookRequest(int32_t mode, float chance, float duration, uint8_t deriveRanges,
                             const CMatVector3& direction = CMatVector3());
// Search radius 90.
CTakeCoverParams MakeTakeCoverParams(int32_t kind, uint8_t bonus, uint8_t allowProne);
// The direction is normalised (a zero one stays zero); prone is never allowed.
CCoverRequest MakeCoverRequest(const CMatVector3& position, const CMatVector3& direction,
                               float searchDistance, uint8_t hasWeapon);
// The soldier's own position with the radius as the attack-position search radius.
CPlacement MakePlacement(CBrain& brain, float radius);

// 1 unless the soldier carries no weapon.
uint8_t HasWeapon(const CBrain& brain);
float DrawUniform(CBrain& brain);
float DrawBetween(CBrain& brain, float low, float high);
int32_t GetCurrentStance(const CBrain& brain);
// Null without a target group.
const CMatVector3* GetTargetGroupPosition(const CBrain& brain);
// The target group's enemy-present flag; false without a group.
bool HasHostilesAtPost(const CBrain& brain);
// The brain keeps a shared command's target (it stays set after arrival).
bool FollowsSharedCommand(const CBrain& brain);

// Moves the waypoint on (a change drops the old plan) and tries the walk to it.
void RunWaypointSteps(CBrain& brain);
// Kind 0 the top threat, 1 a downed ally, 2 a contact.
bool TryCallHelp(CBrain& brain, int32_t kind, int32_t priority);
// Defend the location, walk the waypoints, return to the post, take cover at the post.
void RunPostReaction(CBrain& brain);
// The unalerted contact reactions (level 4) of the area defender, the building defender and the wanderer.
void RunAreaDefenderContact(CBrain& brain);
void RunBuildingDefenderContact(CBrain& brain);
void RunWandererContact(CBrain& brain);
// The building defender's answer to an enemy it knows but cannot reach (level 9).
void RunBuildingDefenderOutOfRange(CBrain& brain);

}  // namespace Logic::BK
