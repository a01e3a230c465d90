/*
 * Fans a step's begin, update and marker calls out to the conditions and actions it owns. Begin
 * prepares the conditions before it moves any door.
 */
#include "game/game/tactical/CTutorialStep.h"

#include <algorithm>

#include "game/game/tactical/CTutorialScript.h"

namespace Game::BK {

CTutorialStep::~CTutorialStep() {
  for (CTutorialCondition* condition : conditions) delete condition;
  for (CTutorialAction* action : actions) delete action;
}

void CTutorialStep::AddAction(int32_t kind, int32_t doorLinkId) {
  auto* action = new CTutorialAction;
  action->kind = kind;
  action->doorLinkId = doorLinkId;
  actions.push_back(action);
}

void CTutorialStep::Begin(CTutorialContext& context) {
  for (CTutorialCondition* condition : conditions) condition->Begin(context);
  for (const CTutorialAction* action : actions) context.script.RunAction(*action, context);
}

int32_t CTutorialStep::Update(float seconds, CTutorialContext& context) {
  int32_t result = TUTORIAL_MET;
  for (CTutorialCondition* condition : conditions) {
    // Time advances before the check, so a condition sees the current call's seconds included.
    // Folding with std::min depends on failed ranking below not yet, and not yet below met.
    condition->time += seconds;
    result = std::min(result, condition->Check(context));
  }
  return result;
}

void CTutorialStep::CollectMarkers(CTutorialContext& context, std::vector<Navigation::CNavPoint>& out) {
  for (CTutorialCondition* condition : conditions) condition->CollectMarkers(context, out);
}

}  // namespace Game::BK
