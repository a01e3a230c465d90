// The quest manager's update on the world map, which the game runs every frame: 20 active quests, five of
// each condition kind, over 3 squads of 6 mercenaries with full backpacks. Goal: at most 0.05 ms on one
// core; "budget" reports the share of it one update takes (1.0 is the whole budget).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/world/WorldBenchSetup.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldQuestManager.h"

using namespace Logic::BK;

namespace {

constexpr double kQuestBenchBudgetSeconds = 0.05e-3;

struct SQuestBenchWorld {
  SQuestBenchWorld() : database("configs\\") {
    for (int16_t id = 100; id < 120; ++id) {
      SItemData item;
      item.itemKind = 6;
      auto d = std::make_unique<CItemDescription>(id, 0, item);
      d->SetPrice(10);
      database.RegisterItem(id, d.get());
      items.push_back(std::move(d));
    }
    std::string quests, characters;
    for (int q = 0; q < 20; ++q) {
      const std::string n = std::to_string(q);
      quests += "Quest(" + n + ", \"Giver " + n + "\")\n{\n  ActiveByDefault\n";
      switch (q % 4) {
        case 0:
          quests += "  ConditionVisitArea \"area_" + n + "\" 3\n";
          break;
        case 1:
          quests += "  ConditionKillType \"Target " + n + "\" 2\n";
          break;
        case 2:
          quests += "  ConditionConquerLocation " + n + "\n";
          break;
        default:
          quests += "  ConditionItems " + std::to_string(100 + q) + " 1000\n";
          break;
      }
      quests += "  RewardMoney 100\n  TimeLimit 0\n}\n";
    }
    for (int m = 0; m < 18; ++m)
      characters += "Character(\"Merc " + std::to_string(m) + "\", 0)\n{\n  Gender 0\n}\n";
    database.LoadQuests(quests);
    database.LoadCharacters(characters);
    world = std::make_unique<CWorld>(0, options, database, nullptr, random, network, nullptr);
    for (int m = 0; m < 18; ++m) {
      CWorldCharacter* c = world->FindCharacter("Merc " + std::to_string(m));
      int32_t squad = m / 6;
      world->HireCharacter(*c, squad);
      // Every place an item may take; the weapon places stay empty.
      for (int k = 0; k < 40 && c->inventory.AddItemById(int16_t(100 + (m + k) % 20), false) >= 0; ++k) {
      }
      const CItemStack& last =
          c->inventory.GetSlotStack(SLOT_BACKPACK, CWorldCharacterInventory::kPlaceCount - 1);
      filledPlaces += last.IsEmpty() ? 0 : 1;
    }
  }

  CConfigDatabase database;
  int filledPlaces = 0;  // mercenaries whose last backpack place is taken
  std::vector<std::unique_ptr<CItemDescription>> items;
  CGameOptions options;
  CBaseRandom random{1};
  CWorldBenchNetwork network;
  std::unique_ptr<CWorld> world;
};

void BM_QuestWorldMapUpdate(benchmark::State& state) {
  SQuestBenchWorld bench;
  CWorldQuestManager& quests = bench.world->GetQuests();
  for (auto _ : state) {
    quests.Update(*bench.world, nullptr, nullptr, bench.network);
    quests.ClearChangedQuests();
  }
  state.counters["full_backpacks"] = bench.filledPlaces;
  state.counters["budget"] = benchmark::Counter(double(state.iterations()) * kQuestBenchBudgetSeconds,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QuestWorldMapUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
