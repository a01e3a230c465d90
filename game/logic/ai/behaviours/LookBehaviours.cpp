/*
 * Plans how a soldier reacts to something noticed: it turns to a target it can see, or scans for
 * an open direction when it cannot. Modes 0 and 1 take the target from the soldier's knowledge,
 * mode 2 uses only the direction and ranges of the request, and any other mode leaves the plan
 * without commands.
 */
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/behaviours/CBehaviourBuilders.h"
#include "game/logic/ai/behaviours/MovementBlocks.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

namespace {

constexpr float kLookVisibleFraction = 1.1920929e-7f;

}  // namespace

CBrainPlan PlanLookAtNoise(CBrain& brain, const CLookRequest& request) {
  CBrainPlan plan = MakePlan(brain, BEHAVIOUR_LOOK_AT_NOISE);
  CPlayer& player = brain.GetPlayer();
  CPlayerPose own;
  own.InitFromPlayer(player);
  CMatVector3 direction = request.direction;
  float shortest = request.shortest, longest = request.longest;
  if (request.mode == 0 || request.mode == 1) {
    const CKnowledgePlayer* target =
        request.mode == 0 ? brain.GetKnowledge().FindFreshest() : brain.GetKnowledge().FindTopThreat();
    if (!target) return plan;
    // A hostile target passes without a random draw; for others the request's chance decides
    // whether the soldier reacts.
    if (GetSideRelation(player.GetSide(), target->side) != RELATION_HOSTILE &&
        !(brain.NextUniform() < request.chance))
      return plan;
    CPlayerPose seen;
    seen.InitFromValues(target->observedId, target->position, target->stance, target->facing, false);
    float fraction = 0.0f;
    CMatVector3 point;
    int32_t line = 0;
    EvaluateLineOfFire(CRaycast::RAY_EYES, own, seen, 5, fraction, point, line);
    CPerceptionParameters perception;
    player.GetPerceptionParameters(perception, false);
    CMatVector3 offset = target->position - player.GetPosition();
    // For a target in sight and within view distance one turn is enough, and the look around is
    // skipped.
    if (fraction > kLookVisibleFraction && offset.Length() < perception.viewDistance) {
      plan.commands.push_back(MakeRotateToCommand(target->position));
      return plan;
    }
    if (!request.deriveRanges) return plan;
    offset.y = 0.0f;
    direction = offset;
    // A target 80 away on the level gives look distances from 20 to 60, so the check rays stop
    // short of it.
    shortest = offset.Length() * 0.25f;
    longest = offset.Length() * 0.75f;
  } else if (request.mode != 2) {
    return plan;
  }
  for (const CPlayerCommand& c : BuildLookAround(brain, own, direction, request.duration, shortest, longest))
    plan.commands.push_back(c);
  return plan;
}

}  // namespace Logic::BK
