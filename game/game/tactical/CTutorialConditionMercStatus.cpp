/*
 * Maps a status number to one test on the soldier's character, read anew at each call. An unknown
 * number is never met.
 */
#include "game/game/tactical/CTutorialConditionMercStatus.h"

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"

namespace Game::BK {

bool CTutorialConditionMercStatus::TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext&) {
  const Logic::BK::CWorldCharacter& character = soldier.GetCharacter();
  switch (status) {
    case 0:
      // Slightly under 1 so that float rounding cannot keep a full clip from counting.
      return character.inventory.GetClipFill() >= 0.999f;
    case 1:
      return character.fireMode == 0;
    case 2:
      return character.fireMode == 1;
    case 3:
      return !IsBelowHealableMaximum(character);
    default:
      return false;
  }
}

}  // namespace Game::BK
