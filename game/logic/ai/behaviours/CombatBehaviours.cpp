#include "game/logic/ai/behaviours/CBehaviourBuilders.h"

namespace Logic::BK {

// Least builds: every builder gives an empty plan until its behaviour is written.
CBrainPlan PlanAttack(CBrain& brain, uint8_t) { return MakePlan(brain, BEHAVIOUR_ATTACK); }
CBrainPlan PlanBerserk(CBrain& brain, float) { return MakePlan(brain, BEHAVIOUR_BERSERK); }
CBrainPlan PlanMelee(CBrain& brain, float) { return MakePlan(brain, BEHAVIOUR_MELEE); }
CBrainPlan PlanGrenade(CBrain& brain, int32_t) { return MakePlan(brain, BEHAVIOUR_GRENADE); }
CBrainPlan PlanHeal(CBrain& brain, float, float) { return MakePlan(brain, BEHAVIOUR_HEAL); }
CBrainPlan PlanCallHelpForDownedAlly(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_CALL_HELP); }
CBrainPlan PlanCallHelpForEnemy(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_CALL_HELP); }
CBrainPlan PlanCallHelpForContact(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_CALL_HELP); }
CBrainPlan PlanInvestigate(CBrain& brain, float, float, float) { return MakePlan(brain, BEHAVIOUR_INVESTIGATE); }
CBrainPlan PlanEvadeGrenade(CBrain& brain) { return MakePlan(brain, BEHAVIOUR_EVADE_GRENADE); }
CBrainPlan PlanTakeAttackPosition(CBrain& brain, const CPlacement&) { return MakePlan(brain, BEHAVIOUR_TAKE_ATTACK_POS); }

}  // namespace Logic::BK
