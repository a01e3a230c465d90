#include "game/logic/ai/behaviours/CBehaviourBuilders.h"

namespace Logic::BK {

// Least builds: every builder gives an empty plan until its behaviour is written.
CBrainPlan PlanLookAtNoise(CBrain& brain, const CLookRequest&) { return MakePlan(brain, BEHAVIOUR_LOOK_AT_NOISE); }

}  // namespace Logic::BK
