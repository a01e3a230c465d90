/*
 * Compares the selected soldiers' names with the list in names: null entries are skipped, listed
 * soldiers are counted, and anyone else is remembered as a wrong choice.
 */
#include "game/game/tactical/CTutorialConditionSelectPlayer.h"

#include <algorithm>

#include "game/game/tactical/CTutorialGame.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"

namespace Game::BK {

void CTutorialConditionSelectPlayer::Begin(CTutorialContext& context) {
  if (names.size() == 1) context.game.ClearSelection();
}

int32_t CTutorialConditionSelectPlayer::Evaluate(CTutorialContext& context) {
  std::vector<Logic::BK::CPlayer*> selected;
  if (!context.game.GetSelection(selected)) return TUTORIAL_NOT_YET;
  size_t count = 0;
  bool other = false;
  for (Logic::BK::CPlayer* soldier : selected) {
    if (soldier == nullptr) continue;
    if (std::find(names.begin(), names.end(), soldier->GetCharacter().name) != names.end())
      ++count;
    else
      other = true;
  }
  // A wrong soldier counts only after the player had two seconds to choose.
  if (time > 2.0f && other) return TUTORIAL_FAILED;
  // With four names and three of them selected, count is 3 and the condition keeps waiting; a null
  // entry adds nothing to either side.
  return count == names.size() ? TUTORIAL_MET : TUTORIAL_NOT_YET;
}

}  // namespace Game::BK
