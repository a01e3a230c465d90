#include "game/logic/ai/behaviours/CBehaviourBuilders.h"

namespace Logic::BK {

// Least builds: every builder gives an empty plan until its behaviour is written.
CBrainPlan PlanDefendLocation(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_DEFEND_LOCATION); }
CBrainPlan PlanTacticalMove(CBrain& brain, const CMoveRequest&) { return MakePlan(brain, BEHAVIOUR_TACTICAL_MOVE); }
CBrainPlan PlanTakeCoverPreCombat(CBrain& brain, const CCoverRequest&) { return MakePlan(brain, BEHAVIOUR_TAKE_COVER_PRECOMBAT); }
CBrainPlan PlanTakeCover(CBrain& brain, const CTakeCoverParams&) { return MakePlan(brain, BEHAVIOUR_TAKE_COVER); }
CBrainPlan PlanStanceCycle(CBrain& brain, const std::vector<int32_t>&, float) { return MakePlan(brain, BEHAVIOUR_TAKE_COVER); }

}  // namespace Logic::BK
