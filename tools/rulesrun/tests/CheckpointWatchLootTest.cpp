// The game's checkpoint log over the harbour assault as the driver plays it through the game: an enemy
// who falls keeps what he carries without a line, and a stack taken from him gives one line with the
// stacks taken and left; so does a take from the pile a fallen soldier's drop made on the ground, named
// after him, and the take that empties it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/CBaseCheckpointLog.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/SampleScenario.h"

namespace {

// Shared by both tests: each clears it before it sets the listener. Its size at a given moment is
// the index of the next line to come, which is how the tests mark the moments they compare later.
std::vector<std::string> g_lines;
void Hear(const std::string& line) { g_lines.push_back(line); }

// Counts stacks, not items: one at most for each slot before the backpack, and one for each filled
// place in the backpack.
int32_t Stacks(const Logic::BK::CWorldCharacter& c) {
  int32_t stacks = 0;
  for (int32_t slot = 0; slot < Logic::BK::SLOT_BACKPACK; ++slot)
    stacks += c.inventory.GetSlotStack(slot, 0).IsEmpty() ? 0 : 1;
  for (int32_t place = 0; place < Logic::BK::CWorldCharacterInventory::kPlaceCount; ++place)
    stacks += c.inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, place).IsEmpty() ? 0 : 1;
  return stacks;
}

// Changes the world from the callback after each step, then checks the lines heard once the run is
// over. The callback only records; the checks wait until the listener is off.
TEST(CheckpointWatchLootTest, AStackTakenFromAFallenEnemyIsOneLineAndHisFallIsNone) {
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  RulesRun::SRunOptions options;
  options.levelTimeLimit = 2.0f;
  g_lines.clear();
  CBaseCheckpointLog::SetListener(&Hear);
  int step = 0;
  std::string fallen;
  int32_t fallenId = -1;
  int32_t carried = 0;
  size_t linesAtFall = 0, linesBeforeTaking = 0;
  options.afterStep = [&](Logic::BK::CSystem& rules) {
    if (rules.GetLevelInstance() == nullptr || rules.GetWorld() == nullptr) return;
    // Counts only steps with a level and a world, so the time before the level does not use up the
    // steps 5 and 20 below.
    ++step;
    Logic::BK::CWorldCharacter* enemy = nullptr;
    // Until someone has fallen, this looks for a character of another side with no flags and at
    // least two stacks. After the fall his flags are no longer zero, so he is found again by his
    // id.
    for (const auto& c : rules.GetWorld()->GetCharacters())
      if (fallenId < 0 ? (c->GetSide() != 0 && c->flags == 0 && Stacks(*c) >= 2) : c->playerId == fallenId) {
        enemy = c.get();
        break;
      }
    if (enemy == nullptr) return;
    // If no enemy fits at this very step, nobody falls later either, and the check on the name
    // after the run fails.
    if (step == 5) {
      // He falls where he stands, with everything on him.
      fallen = enemy->name;
      fallenId = enemy->playerId;
      enemy->flags |= Logic::BK::CHARFLAG_DEAD;
      linesAtFall = g_lines.size();
    } else if (step == 20) {
      // Counted before the stack is cleared, as the line expected gives what is left as this count
      // less one.
      carried = Stacks(*enemy);
      linesBeforeTaking = g_lines.size();
      // The first stack he carries is taken.
      for (int32_t slot = 0; slot <= Logic::BK::SLOT_BACKPACK; ++slot)
        for (int32_t place = 0; place < (slot < Logic::BK::SLOT_BACKPACK ? 1 : 18); ++place) {
          // A reference into the inventory, so assigning an empty stack takes the item from the
          // character himself.
          Logic::BK::CItemStack& stack = enemy->inventory.GetSlotStack(slot, place);
          if (stack.IsEmpty()) continue;
          stack = Logic::BK::CItemStack{};
          // The break leaves only the inner loop; moving the slot past the backpack ends the outer
          // one too, so just one stack is taken.
          slot = Logic::BK::SLOT_BACKPACK + 1;
          break;
        }
    }
  };
  RulesRun::RunScenario(scenario, options);
  // Done before the assertions, which leave the test when they fail and would otherwise keep the
  // listener set for the next one.
  CBaseCheckpointLog::SetListener(nullptr);
  ASSERT_FALSE(fallen.empty()) << "no armed enemy in the level's first seconds";
  ASSERT_GT(carried, 1);
  std::vector<std::string> loot;
  for (size_t i = linesAtFall; i < g_lines.size(); ++i)
    if (g_lines[i].find("loot taken") != std::string::npos) {
      // A loot line with a smaller index was logged before the stack was taken, so the fall must
      // have caused it.
      EXPECT_GE(i, linesBeforeTaking) << "a line before anything was taken: " << g_lines[i];
      loot.push_back(g_lines[i]);
    }
  std::string heard;
  for (size_t i = linesAtFall; i < g_lines.size(); ++i) heard += g_lines[i] + "\n";
  ASSERT_EQ(loot.size(), 1u) << heard << "taken at line " << linesBeforeTaking - linesAtFall;
  // With three stacks carried, the line must say stacks 1 left 2.
  EXPECT_NE(loot[0].find("loot taken from " + fallen + " stacks 1 left " + std::to_string(carried - 1)),
            std::string::npos)
      << loot[0];
}

// The same method on a pile in the ground: the callback first searches for one, then counts steps
// from there and takes from it twice.
TEST(CheckpointWatchLootTest, TakesFromAFallenSoldiersPileOnTheGroundAreLinesNamingHim) {
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  RulesRun::SRunOptions options;
  options.levelTimeLimit = 12.0f;
  g_lines.clear();
  CBaseCheckpointLog::SetListener(&Hear);
  int32_t pileId = -1;
  int waited = 0;
  std::string owner;
  int32_t stacks = 0;
  size_t linesAtDrop = 0, linesAtFirstTake = 0, linesAtSecondTake = 0;
  options.afterStep = [&](Logic::BK::CSystem& rules) {
    Logic::BK::CSystemLevelInstance* instance = rules.GetLevelInstance();
    if (instance == nullptr) return;
    Logic::BK::CCombat& combat = instance->GetCombat();
    if (pileId < 0) {
      // The first pile of two stacks or more lying where a soldier fell.
      for (const auto& [id, item] : combat.GetCombatItemMap()) {
        // The kind is checked first because the static cast below checks nothing itself.
        if (item->GetKind() != Logic::BK::ITEMKIND_CONTAINER) continue;
        auto* pile = static_cast<Logic::BK::CCombatItemContainer*>(item);
        // Two stacks at least, so that the first take leaves something for the second.
        if (pile->GetContainerType() != 0 || pile->GetContainer().GetSlots().size() < 2) continue;
        // The pile is tied to a soldier by distance alone: a dead one less than 2 units away. The
        // loops go on after a match, so with several the last one found is kept, its id, owner and
        // counts together.
        for (const auto& [playerId, player] : combat.GetPlayers())
          if ((player->GetCharacter().flags & Logic::BK::CHARFLAG_DEAD) &&
              (player->GetPosition() - pile->GetPosition()).Length() < 2.0f) {
            pileId = id;
            owner = player->GetCharacter().name;
            stacks = int32_t(pile->GetContainer().GetSlots().size());
            linesAtDrop = g_lines.size();
          }
      }
      return;
    }
    // Looked up by its id in each step instead of keeping the pointer, since the pile can go
    // between steps; a null result ends the callback.
    auto* pile = static_cast<Logic::BK::CCombatItemContainer*>(combat.GetCombatItem(pileId));
    if (pile == nullptr) return;
    ++waited;
    Logic::BK::CContainer& held = pile->GetContainer();
    // Ten steps pass before each take, which lets the log report the first one apart from the
    // second.
    if (waited == 10) {
      // One stack is taken, as a drag out of the looting overlay writes it back.
      linesAtFirstTake = g_lines.size();
      held.RemoveSlot(held.GetSlots().begin()->first);
    } else if (waited == 20) {
      // The rest, as "take all" does: the emptied pile goes.
      linesAtSecondTake = g_lines.size();
      while (!held.GetSlots().empty()) held.RemoveSlot(held.GetSlots().begin()->first);
    }
  };
  RulesRun::RunScenario(scenario, options);
  CBaseCheckpointLog::SetListener(nullptr);
  ASSERT_FALSE(owner.empty()) << "no soldier fell with two stacks or more in the level's first seconds";
  // Still zero when the twentieth step with the pile was not reached; without this check the
  // comparisons below would mean nothing.
  ASSERT_GT(linesAtSecondTake, 0u) << "the run ended before the second take";
  std::vector<std::pair<size_t, std::string>> loot;
  std::string heard;
  for (size_t i = linesAtDrop; i < g_lines.size(); ++i) {
    heard += g_lines[i] + "\n";
    // Filtered by the owner's name, so lines about others do not count. The index is kept to tell
    // which take a line belongs to.
    if (g_lines[i].find("loot taken from " + owner) != std::string::npos) loot.emplace_back(i, g_lines[i]);
  }
  // Two lines for two takes, however many stacks the second removes. A pile of three gives stacks
  // 1 left 2, then stacks 2 left 0.
  ASSERT_EQ(loot.size(), 2u) << heard;
  EXPECT_GE(loot[0].first, linesAtFirstTake) << heard;
  // Together with the check above, this places the first line after the first take and before the
  // second, so it was not held back until the pile was emptied.
  EXPECT_LT(loot[0].first, linesAtSecondTake) << heard;
  EXPECT_NE(loot[0].second.find("loot taken from " + owner + " stacks 1 left " + std::to_string(stacks - 1)),
            std::string::npos)
      << loot[0].second;
  EXPECT_GE(loot[1].first, linesAtSecondTake) << heard;
  EXPECT_NE(
      loot[1].second.find("loot taken from " + owner + " stacks " + std::to_string(stacks - 1) + " left 0"),
      std::string::npos)
      << loot[1].second;
}

}  // namespace
