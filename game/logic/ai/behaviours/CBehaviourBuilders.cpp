/*
 * Holds the table of real builders that brains call through, and makes the commandless plan that
 * builders start from.
 */
#include "game/logic/ai/behaviours/CBehaviourBuilders.h"

#include "game/logic/ai/CBrain.h"

namespace Logic::BK {

const CBehaviourBuilders& GetDefaultBuilders() {
  // Entries are matched to the fields of CBehaviourBuilders by position alone. The builders
  // without parameters share one type, so two swapped entries there would still compile and run
  // the wrong behaviour.
  static const CBehaviourBuilders builders = {
      PlanAttack,
      PlanBerserk,
      PlanMelee,
      PlanGrenade,
      PlanHeal,
      PlanTacticalMove,
      PlanTakeAttackPosition,
      PlanInvestigate,
      PlanLookAtNoise,
      PlanTakeCoverPreCombat,
      PlanTakeCover,
      PlanStanceCycle,
      PlanStrollAround,
      PlanRunToFrom,
      PlanEvadeGrenade,
      PlanDefendLocation,
      PlanCallHelpForEnemy,
      PlanCallHelpForDownedAlly,
      PlanCallHelpForContact,
      PlanReturnToGuardPos,
      PlanWanderToWaypoint,
      PlanLeaveMap,
      PlanBeg,
      PlanFlee,
      PlanCrouchFrightened,
      PlanAimAtThreat,
  };
  return builders;
}

CBrainPlan MakePlan(CBrain& brain, int32_t behaviour) {
  CBrainPlan plan;
  plan.level = brain.GetAlertLevel();
  plan.behaviour = behaviour;
  plan.priority = 0;
  return plan;
}

}  // namespace Logic::BK
