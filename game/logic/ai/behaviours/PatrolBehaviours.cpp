#include "game/logic/ai/behaviours/CBehaviourBuilders.h"

namespace Logic::BK {

// Least builds: every builder gives an empty plan until its behaviour is written.
CBrainPlan PlanStrollAround(CBrain& brain, float, float, float, float) { return MakePlan(brain, BEHAVIOUR_STROLL_AROUND); }
CBrainPlan PlanRunToFrom(CBrain& brain, const CRunToFromRequest&) { return MakePlan(brain, BEHAVIOUR_RUN_TO_FROM); }
CBrainPlan PlanWanderToWaypoint(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_WANDER_OVER_MAP); }
CBrainPlan PlanLeaveMap(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_WANDER_OVER_MAP); }
CBrainPlan PlanBeg(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_BEG); }
CBrainPlan PlanFlee(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_FLEE); }
CBrainPlan PlanCrouchFrightened(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_CROUCH_FRIGHTENED); }
CBrainPlan PlanReturnToGuardPos(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_RETURN_TO_GUARD_POS); }

}  // namespace Logic::BK
