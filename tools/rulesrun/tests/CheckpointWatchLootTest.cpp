// The game's checkpoint log over the harbour assault as the driver plays it through the game: an enemy
// who falls keeps what he carries without a line, and a stack taken from him gives one line with the
// stacks taken and left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_shared/base/CBaseCheckpointLog.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/SampleScenario.h"

namespace {

std::vector<std::string> g_lines;
void Hear(const std::string& line) { g_lines.push_back(line); }

int32_t Stacks(const Logic::BK::CWorldCharacter& c) {
  int32_t stacks = 0;
  for (int32_t slot = 0; slot < Logic::BK::SLOT_BACKPACK; ++slot)
    stacks += c.inventory.GetSlotStack(slot, 0).IsEmpty() ? 0 : 1;
  for (int32_t place = 0; place < Logic::BK::CWorldCharacterInventory::kPlaceCount; ++place)
    stacks += c.inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, place).IsEmpty() ? 0 : 1;
  return stacks;
}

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
    ++step;
    Logic::BK::CWorldCharacter* enemy = nullptr;
    for (const auto& c : rules.GetWorld()->GetCharacters())
      if (fallenId < 0 ? (c->GetSide() != 0 && c->flags == 0 && Stacks(*c) >= 2) : c->playerId == fallenId) {
        enemy = c.get();
        break;
      }
    if (enemy == nullptr) return;
    if (step == 5) {
      // He falls where he stands, with everything on him.
      fallen = enemy->name;
      fallenId = enemy->playerId;
      enemy->flags |= Logic::BK::CHARFLAG_DEAD;
      linesAtFall = g_lines.size();
    } else if (step == 20) {
      carried = Stacks(*enemy);
      linesBeforeTaking = g_lines.size();
      // The first stack he carries is taken.
      for (int32_t slot = 0; slot <= Logic::BK::SLOT_BACKPACK; ++slot)
        for (int32_t place = 0; place < (slot < Logic::BK::SLOT_BACKPACK ? 1 : 18); ++place) {
          Logic::BK::CItemStack& stack = enemy->inventory.GetSlotStack(slot, place);
          if (stack.IsEmpty()) continue;
          stack = Logic::BK::CItemStack{};
          slot = Logic::BK::SLOT_BACKPACK + 1;
          break;
        }
    }
  };
  RulesRun::RunScenario(scenario, options);
  CBaseCheckpointLog::SetListener(nullptr);
  ASSERT_FALSE(fallen.empty()) << "no armed enemy in the level's first seconds";
  ASSERT_GT(carried, 1);
  std::vector<std::string> loot;
  for (size_t i = linesAtFall; i < g_lines.size(); ++i)
    if (g_lines[i].find("loot taken") != std::string::npos) {
      EXPECT_GE(i, linesBeforeTaking) << "a line before anything was taken: " << g_lines[i];
      loot.push_back(g_lines[i]);
    }
  std::string heard;
  for (size_t i = linesAtFall; i < g_lines.size(); ++i) heard += g_lines[i] + "\n";
  ASSERT_EQ(loot.size(), 1u) << heard << "taken at line " << linesBeforeTaking - linesAtFall;
  EXPECT_NE(loot[0].find("loot taken from " + fallen + " stacks 1 left " + std::to_string(carried - 1)),
            std::string::npos)
      << loot[0];
}

}  // namespace
