// The behaviour builders: each looks at the soldier, its knowledge, the level and the navigation mesh and
// returns a plan (a behaviour and the commands that carry it out). A plan without commands means that the
// behaviour does not apply now. The brains reach the builders through a table, so a test can put a
// recording set in their place.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CBrainPlan.h"
#include "game/logic/tactical/CPlacement.h"

namespace Logic::BK {

class CBrain;

// Mode 0: a navigation ray from the target must reach the point; mode 1: the soldier must have a path to it.
struct CReachParameters {
  int32_t mode = 0;
  float radius = 0.0f;
  int32_t tries = 0;
};

// Where to move and how: keep-away distance, how to find a reachable point, cover mode (3 never looks for
// cover) and the stance to move in.
struct CMoveRequest {
  CMatVector3 point;
  float keepAway = 0.0f;
  CReachParameters reach;
  int32_t coverMode = 0;
  int32_t stance = 0;

  // Around the soldier's top threat (its own position when there is none), keep-away 70, cover mode 0.
  static CMoveRequest AroundTopThreat(CBrain& brain, const CReachParameters& reach, int32_t stance);
};

// Mode 0 the freshest known player, 1 the top threat, 2 only the direction.
struct CLookRequest {
  int32_t mode = 0;
  CMatVector3 direction;
  // The chance of looking at a known player that is not hostile.
  float chance = 0.0f;
  // The longest wait of the look-around.
  float duration = 0.0f;
  uint8_t deriveRanges = 0;
  float shortest = 40.0f;
  float longest = 100.0f;
};

struct CCoverRequest {
  CMatVector3 position;
  // Normalised when made; a zero vector stays zero.
  CMatVector3 direction;
  float searchDistance = 0.0f;
  uint8_t hasWeapon = 0;
  uint8_t allowProne = 0;
};

// Kinds 0..3 weigh 0.1, 1, 3 and 3.
struct CTakeCoverParams {
  float searchRadius = 90.0f;
  int32_t kind = 0;
  uint8_t bonus = 0;
  uint8_t allowProne = 0;
};

struct CRunToFromRequest {
  int32_t mode = 0;
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
};

using CBrainCallback = CBrainPlan (*)(CBrain& brain);

// Every builder a brain calls. The default set holds the real builders.
struct CBehaviourBuilders {
  CBrainPlan (*attack)(CBrain& brain, uint8_t rangeCheck);
  CBrainPlan (*berserk)(CBrain& brain, float range);
  CBrainPlan (*melee)(CBrain& brain, float range);
  CBrainPlan (*grenade)(CBrain& brain, int32_t grenade);
  CBrainPlan (*heal)(CBrain& brain, float radius, float healthRatio);
  CBrainPlan (*tacticalMove)(CBrain& brain, const CMoveRequest& request);
  CBrainPlan (*takeAttackPosition)(CBrain& brain, const CPlacement& placement);
  CBrainPlan (*investigate)(CBrain& brain, float freshnessChance, float range, float longestWait);
  CBrainPlan (*lookAtNoise)(CBrain& brain, const CLookRequest& request);
  CBrainPlan (*takeCoverPreCombat)(CBrain& brain, const CCoverRequest& request);
  CBrainPlan (*takeCover)(CBrain& brain, const CTakeCoverParams& params);
  CBrainPlan (*stanceCycle)(CBrain& brain, const std::vector<int32_t>& stances, float wait);
  CBrainPlan (*strollAround)(CBrain& brain, float radius, float crouchChance, float shortestWait,
                             float longestWait);
  CBrainPlan (*runToFrom)(CBrain& brain, const CRunToFromRequest& request);
  // The builders without parameters, which the brains hand to TryCallback.
  CBrainCallback evadeGrenade;
  CBrainCallback defendLocation;
  CBrainCallback callHelpForEnemy;
  CBrainCallback callHelpForDownedAlly;
  CBrainCallback callHelpForContact;
  CBrainCallback returnToGuardPos;
  CBrainCallback wanderToWaypoint;
  CBrainCallback leaveMap;
  CBrainCallback beg;
  CBrainCallback flee;
  CBrainCallback crouchFrightened;
  // The last resort of a soldier in contact who can neither fire nor reach a place to fire from.
  CBrainCallback aimAtThreat;
};

const CBehaviourBuilders& GetDefaultBuilders();

// An empty plan of the behaviour at the soldier's current alert level, priority 0.
CBrainPlan MakePlan(CBrain& brain, int32_t behaviour);

// Combat.
CBrainPlan PlanAttack(CBrain& brain, uint8_t rangeCheck);
CBrainPlan PlanBerserk(CBrain& brain, float range);
CBrainPlan PlanMelee(CBrain& brain, float range);
CBrainPlan PlanGrenade(CBrain& brain, int32_t grenade);
CBrainPlan PlanHeal(CBrain& brain, float radius, float healthRatio);
CBrainPlan PlanCallHelpForDownedAlly(CBrain& brain);
CBrainPlan PlanCallHelpForEnemy(CBrain& brain);
CBrainPlan PlanCallHelpForContact(CBrain& brain);
CBrainPlan PlanInvestigate(CBrain& brain, float freshnessChance, float range, float longestWait);
CBrainPlan PlanEvadeGrenade(CBrain& brain);
CBrainPlan PlanTakeAttackPosition(CBrain& brain, const CPlacement& placement);
// Turns to the top threat and stays aimed at it a moment (behaviour Guard); empty without a threat.
CBrainPlan PlanAimAtThreat(CBrain& brain);

// Cover and tactical movement.
CBrainPlan PlanDefendLocation(CBrain& brain);
CBrainPlan PlanTacticalMove(CBrain& brain, const CMoveRequest& request);
CBrainPlan PlanTakeCoverPreCombat(CBrain& brain, const CCoverRequest& request);
CBrainPlan PlanTakeCover(CBrain& brain, const CTakeCoverParams& params);
CBrainPlan PlanStanceCycle(CBrain& brain, const std::vector<int32_t>& stances, float wait);

// Patrol, civilians and flight.
CBrainPlan PlanStrollAround(CBrain& brain, float radius, float crouchChance, float shortestWait,
                            float longestWait);
CBrainPlan PlanRunToFrom(CBrain& brain, const CRunToFromRequest& request);
CBrainPlan PlanWanderToWaypoint(CBrain& brain);
CBrainPlan PlanLeaveMap(CBrain& brain);
CBrainPlan PlanBeg(CBrain& brain);
CBrainPlan PlanFlee(CBrain& brain);
CBrainPlan PlanCrouchFrightened(CBrain& brain);
CBrainPlan PlanReturnToGuardPos(CBrain& brain);

// Looking at what the soldier noticed.
CBrainPlan PlanLookAtNoise(CBrain& brain, const CLookRequest& request);

}  // namespace Logic::BK
