/*
 * Compares a soldier's current stance with the wanted one, exactly and without memory.
 */
#include "game/game/tactical/CTutorialConditionMercStance.h"

#include "game/logic/tactical/CPlayer.h"

namespace Game::BK {

bool CTutorialConditionMercStance::TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext&) {
  return soldier.GetStance() == stance;
}

}  // namespace Game::BK
