/*
 * Answers not yet until the current soldier exists and bears the given name, and only then asks
 * the game whether its target context offers the action.
 */
#include "game/game/tactical/CTutorialConditionTargetContext.h"

#include "game/game/tactical/CTutorialGame.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"

namespace Game::BK {

int32_t CTutorialConditionTargetContext::Evaluate(CTutorialContext& context) {
  Logic::BK::CPlayer* current = context.game.GetCurrentSoldier();
  if (current == nullptr || current->GetCharacter().name != name) return TUTORIAL_NOT_YET;
  return context.game.TargetContextOffers(action) ? TUTORIAL_MET : TUTORIAL_NOT_YET;
}

}  // namespace Game::BK
