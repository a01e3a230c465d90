/*
 * Holds what the brains' reaction handlers have in common: functions that fill request records,
 * wrappers for random draws, queries on the target group and shared command, and whole reaction
 * routines. A routine reads the brain's orders and knowledge, builds requests and passes them to
 * the brain's Try methods, usually with a priority first. It does not look at what a try returns,
 * so the order of the calls and their priorities carry the intent. Many tries sit behind a small
 * random chance, so a routine run again and again acts only now and then.
 */
#include "game/logic/ai/brains/BrainReactions.h"

#include <cmath>
#include <vector>

#include "game/logic/ai/CPathGroup.h"
#include "game/logic/ai/behaviours/MovementBlocks.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerPose.h"

namespace Logic::BK {

namespace {

constexpr float kReactionsPi = 3.14159265f;
// Below this squared length a direction counts as none.
constexpr float kReactionsZeroDirection = 1.4210855e-14f;

// Points from the second position towards the first, so callers get a direction away from the
// target. Height is dropped: two points straight above each other give a zero offset.
CMatVector3 ReactionsFlatOffset(const CMatVector3& from, const CMatVector3& to) {
  CMatVector3 d = from - to;
  d.y = 0.0f;
  return d;
}

// Compares squared lengths, so the limit stands for a length of about 1.2e-7. Test with this
// before dividing by a length.
bool ReactionsIsZero(const CMatVector3& v) { return v.LengthSquared() < kReactionsZeroDirection; }

// The stance step of the contact routines: settle down when standing, now and then anyway.
void ReactionsMaybeLieOrCrouch(CBrain& brain) {
  // A standing soldier always gets the try and skips the first draw; a lower one gets it in about
  // 2 of 100 calls. The stance offered is 0 one time in five, else 1.
  if (GetCurrentStance(brain) > 1 || DrawUniform(brain) < 0.02f)
    brain.TryTakeCoverStances(1, {DrawUniform(brain) < 0.2f ? 0 : 1}, 0.0f);
}

// Looks somewhere around the offset from the shared target, or anywhere when standing on it.
void ReactionsLookAwayFromShared(CBrain& brain) {
  const CMatVector3 d =
      ReactionsFlatOffset(brain.GetPlayer().GetPosition(), brain.GetInfo().sharedCommand.targetPosition);
  // The quarter turn to either side keeps the look on the half facing away from the shared target.
  // On the target itself there is no such side, so the full circle is used.
  const CMatVector3 direction =
      ReactionsIsZero(d) ? TurnAboutUp(CMatVector3(1, 0, 0), DrawBetween(brain, -kReactionsPi, kReactionsPi))
                         : TurnAboutUp(d, DrawBetween(brain, -kReactionsPi * 0.5f, kReactionsPi * 0.5f));
  brain.TryLookAtNoise(1, MakeLookRequest(2, 0.05f, 15.0f, 1, direction));
}

// Cover close to the post, facing the way the order's yaw points: yaw 0 is the x axis, a quarter
// turn the z axis.
CCoverRequest ReactionsPostCover(CBrain& brain) {
  const CAIOrderTarget& target = brain.GetInfo().target;
  return MakeCoverRequest(target.post, TurnAboutUp(CMatVector3(1, 0, 0), target.yaw), 20.0f,
                          HasWeapon(brain));
}

}  // namespace

// Height and horizontal length are unchanged, so a unit direction stays one.
CMatVector3 TurnAboutUp(const CMatVector3& direction, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return CMatVector3(direction.x * c - direction.z * s, direction.y, direction.x * s + direction.z * c);
}

CMoveRequest MakeMoveRequest(const CMatVector3& centre, float radius, float keepAway, int32_t coverMode,
                             int32_t stance) {
  CMoveRequest request;
  request.point = centre;
  request.keepAway = keepAway;
  request.reach = CReachParameters{0, radius, 15};
  request.coverMode = coverMode;
  request.stance = stance;
  return request;
}

CMoveRequest MakeThreatMoveRequest(CBrain& brain, float radius, int32_t stance) {
  return CMoveRequest::AroundTopThreat(brain, CReachParameters{0, radius, 15}, stance);
}

// The direction is stored as given, without the normalising that MakeCoverRequest does.
CLookRequest MakeLookRequest(int32_t mode, float chance, float duration, uint8_t deriveRanges,
                             const CMatVector3& direction) {
  CLookRequest request;
  request.mode = mode;
  request.direction = direction;
  request.chance = chance;
  request.duration = duration;
  request.deriveRanges = deriveRanges;
  request.shortest = 40.0f;
  request.longest = 100.0f;
  return request;
}

CTakeCoverParams MakeTakeCoverParams(int32_t kind, uint8_t bonus, uint8_t allowProne) {
  CTakeCoverParams params;
  params.searchRadius = 90.0f;
  params.kind = kind;
  params.bonus = bonus;
  params.allowProne = allowProne;
  return params;
}

CCoverRequest MakeCoverRequest(const CMatVector3& position, const CMatVector3& direction,
                               float searchDistance, uint8_t hasWeapon) {
  CCoverRequest request;
  request.position = position;
  // A zero direction must skip the division, which would fill the vector with NaN. Otherwise (3,
  // 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  request.direction = ReactionsIsZero(direction) ? CMatVector3() : direction * (1.0f / direction.Length());
  request.searchDistance = searchDistance;
  request.hasWeapon = hasWeapon;
  request.allowProne = 0;
  return request;
}

CPlacement MakePlacement(CBrain& brain, float radius) {
  CPlacement placement;
  placement.position = brain.GetPlayer().GetPosition();
  // The heading field carries a distance here, not an angle.
  placement.heading = radius;
  return placement;
}

// Weapon class 3 is the one that counts as unarmed.
uint8_t HasWeapon(const CBrain& brain) { return GetWeaponClass(brain.GetInfo()) != 3 ? 1 : 0; }
float DrawUniform(CBrain& brain) { return static_cast<float>(brain.NextUniform()); }
float DrawBetween(CBrain& brain, float low, float high) { return low + (high - low) * DrawUniform(brain); }
int32_t GetCurrentStance(const CBrain& brain) { return brain.GetPlayer().GetStance(); }

// The pointer leads into the group itself, not to a copy, so use it at once and don't store it.
const CMatVector3* GetTargetGroupPosition(const CBrain& brain) {
  const CPathGroup* group = brain.GetInfo().target.group;
  return group ? &group->GetPosition() : nullptr;
}

bool HasHostilesAtPost(const CBrain& brain) {
  const CPathGroup* group = brain.GetInfo().target.group;
  return group && group->IsEnemyPresent();
}

// A target of exactly zero in all three coordinates stands for no shared command; one non-zero
// coordinate is enough to follow it.
bool FollowsSharedCommand(const CBrain& brain) {
  const CMatVector3& t = brain.GetInfo().sharedCommand.targetPosition;
  return t.x != 0.0f || t.y != 0.0f || t.z != 0.0f;
}

void RunWaypointSteps(CBrain& brain) {
  // The old plan has to go before the new walk is tried, as it still leads to the previous
  // waypoint.
  if (brain.GetInfo().AdvanceWaypoint()) brain.ResetPlan();
  brain.TryCallback(1, brain.GetBuilders().wanderToWaypoint);
}

bool TryCallHelp(CBrain& brain, int32_t kind, int32_t priority) {
  const CBehaviourBuilders& b = brain.GetBuilders();
  // Any kind other than 0 and 1 falls to the contact call.
  const CBrainCallback builder = kind == 0   ? b.callHelpForEnemy
                                 : kind == 1 ? b.callHelpForDownedAlly
                                             : b.callHelpForContact;
  return brain.TryCallback(priority, builder);
}

void RunPostReaction(CBrain& brain) {
  brain.TryCallback(2, brain.GetBuilders().defendLocation);
  RunWaypointSteps(brain);
  brain.TryCallback(1, brain.GetBuilders().returnToGuardPos);
  brain.TryTakeCoverPreComb(ReactionsPostCover(brain));
}

// With a shared command the soldier looks for cover around its target on every call; without one
// he only now and then seeks cover around himself, turned mostly away from the target group. Both
// ways end with the same look.
void RunAreaDefenderContact(CBrain& brain) {
  brain.TryCallback(2, brain.GetBuilders().defendLocation);
  const CMatVector3 own = brain.GetPlayer().GetPosition();
  if (FollowsSharedCommand(brain)) {
    const CMatVector3& shared = brain.GetInfo().sharedCommand.targetPosition;
    const CMatVector3 d = ReactionsFlatOffset(own, shared);
    // Right on the shared target there is no outward direction to seek cover in, so only the
    // stance and look steps run.
    if (!ReactionsIsZero(d)) {
      const CMatVector3 turned =
          TurnAboutUp(d, DrawBetween(brain, -kReactionsPi * 0.5f, kReactionsPi * 0.5f));
      brain.TryTakeCoverPreComb(MakeCoverRequest(shared, turned, 50.0f, HasWeapon(brain)));
    }
    ReactionsMaybeLieOrCrouch(brain);
    ReactionsLookAwayFromShared(brain);
  } else if (DrawUniform(brain) < 0.05f) {
    const CMatVector3* group = GetTargetGroupPosition(brain);
    CMatVector3 d = group ? ReactionsFlatOffset(own, *group) : CMatVector3();
    // Without a group, or standing on it, the x axis serves as the starting direction.
    d = ReactionsIsZero(d) ? CMatVector3(1, 0, 0) : d * (1.0f / d.Length());
    // Half of the draws spread a quarter turn to each side, the other half the full circle, so
    // about three in four directions still lead away from the group.
    const float a = DrawUniform(brain) < 0.5f ? kReactionsPi * 0.5f : kReactionsPi;
    d = TurnAboutUp(d, DrawBetween(brain, -a, a));
    brain.TryTakeCoverPreComb(MakeCoverRequest(own, d, 100.0f, HasWeapon(brain)));
  }
  brain.TryLookAtNoise(1, MakeLookRequest(1, 0.0f, 3.0f, 1));
}

// Unlike the area defender, he seeks cover in only about one call of twenty even with a shared
// command, and then at a random spot around its target.
void RunBuildingDefenderContact(CBrain& brain) {
  brain.TryCallback(2, brain.GetBuilders().defendLocation);
  const CMatVector3 own = brain.GetPlayer().GetPosition();
  if (FollowsSharedCommand(brain)) {
    if (DrawUniform(brain) < 0.05f) {
      const CMatVector3 direction =
          TurnAboutUp(CMatVector3(1, 0, 0), DrawUniform(brain) * 2.0f * kReactionsPi - kReactionsPi);
      // The direction has length 1, so the draw is the real distance from the shared target: 0.5
      // gives 55.
      const CMatVector3 point =
          brain.GetInfo().sharedCommand.targetPosition + direction * DrawBetween(brain, 30.0f, 80.0f);
      brain.TryTakeCoverPreComb(MakeCoverRequest(point, direction, 100.0f, HasWeapon(brain)));
    }
    ReactionsMaybeLieOrCrouch(brain);
    ReactionsLookAwayFromShared(brain);
  } else if (DrawUniform(brain) < 0.05f) {
    // The same rare chance is split evenly between cover around himself, up to 100 away, and cover
    // at the post.
    if (DrawUniform(brain) >= 0.5f) {
      const CMatVector3 direction =
          TurnAboutUp(CMatVector3(1, 0, 0), DrawBetween(brain, -kReactionsPi, kReactionsPi));
      brain.TryTakeCoverPreComb(MakeCoverRequest(own, direction, 100.0f, HasWeapon(brain)));
    } else {
      brain.TryTakeCoverPreComb(ReactionsPostCover(brain));
    }
  }
  brain.TryLookAtNoise(1, MakeLookRequest(1, 0.0f, 3.0f, 1));
}

// The wanderer has no post to defend and ignores the shared command: cover, stance and look all
// centre on himself or on chance.
void RunWandererContact(CBrain& brain) {
  if (DrawUniform(brain) < 0.05f) {
    const CMatVector3 direction =
        TurnAboutUp(CMatVector3(1, 0, 0), DrawUniform(brain) * 2.0f * kReactionsPi - kReactionsPi);
    brain.TryTakeCoverPreComb(
        MakeCoverRequest(brain.GetPlayer().GetPosition(), direction, 100.0f, HasWeapon(brain)));
  }
  ReactionsMaybeLieOrCrouch(brain);
  if (DrawUniform(brain) < 0.06f) brain.TryLookAtNoise(1, MakeLookRequest(2, 0.1f, 3.0f, 1));
}

void RunBuildingDefenderOutOfRange(CBrain& brain) {
  if (HasHostilesAtPost(brain)) TryCallHelp(brain, 2, 3);
  // Drawn before the stance is checked, so each call uses this draw whatever the stance.
  const bool stanceCycle = DrawUniform(brain) < 0.05f;
  if (stanceCycle && GetCurrentStance(brain) == 0) brain.TryTakeCoverStances(3, {1, 0}, 1.5f);
  const CKnowledgePlayer* threat = brain.GetKnowledge().FindTopThreat();
  // Without a known threat there is nothing to take cover from or move towards; at most he lies
  // down.
  if (!threat) {
    if (DrawUniform(brain) < 0.1f) brain.TryTakeCoverStances(4, {0}, 0.0f);
    return;
  }
  // The record may go while the cover plan is made; keep what the rest needs.
  const int32_t threatId = threat->observedId;
  const CMatVector3 threatPosition = threat->position;
  brain.TryTakeCover(3, MakeTakeCoverParams(0, 0, 1));
  const CPlayer& player = brain.GetPlayer();
  CPlayerPose pose;
  pose.InitFromPlayer(player);
  // If the threat can't fire on his present pose he is hidden enough, so he neither calls for help
  // nor moves.
  if (HasNoLineOfFire(brain, threatId, pose)) return;
  if (player.GetStance() != 0) {
    // Tests the same spot and facing with stance 0: lying down is offered only if it would break
    // the line of fire. The help call and the move are tried either way.
    CPlayerPose lying;
    lying.InitFromValues(player.GetId(), player.GetPosition(), 0, pose.GetFacing(), true);
    if (HasNoLineOfFire(brain, threatId, lying)) brain.TryTakeCoverStances(4, {0}, 0.0f);
  }
  TryCallHelp(brain, 0, 3);
  // Filled by hand because MakeMoveRequest fixes 15 tries, while this move gets 3.
  CMoveRequest request;
  request.point = threatPosition;
  request.keepAway = 50.0f;
  request.reach = CReachParameters{0, 30.0f, 3};
  request.coverMode = 0;
  request.stance = 2;
  brain.TryTacticalMove(3, request);
}

}  // namespace Logic::BK
