// The seeded sample campaign three days in, inside the harbour level with the hired squad and four AI
// soldiers: saving its root record to memory against the goal of 2 ms, and loading it back (root record,
// entering the level, its level state) against 5 ms, on one core. "bytes" is the record's size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/world/WorldBenchSetup.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/logic/CNetwork.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tactical/CVehicleTank.h"

using namespace Logic::BK;

namespace {

// The folder is written by the initialiser of the static, so only the first call pays for it.
// Later calls return the same path, and the saving and the loading root therefore work on one data
// folder.
std::string SavegameBenchDataRoot() {
  static const std::string root = [] {
    const std::string dir = (std::filesystem::temp_directory_path() / "ef_bench_savegame").string();
    WriteWorldBenchDataRoot(EF_SAVEGAME_SOURCE_DIR, dir);
    std::filesystem::create_directories(dir + "/saves");
    return dir;
  }();
  return root;
}

std::unique_ptr<CSystem> MakeSavegameBenchRoot(CNetwork& network) {
  const std::string root = SavegameBenchDataRoot();
  return std::make_unique<CSystem>(root + "\\", root + "\\saves\\", network);
}

// The building of the game and each load both enter the level through here, so the loaded level
// has the same three doors, numbered 1 to 3, as the saved one before its level state is read.
void EnterSavegameBenchHarbour(CSystem& root) {
  root.NewLevel(nullptr);
  root.EnterLevel("harbour.lvl");
  CCombat& combat = root.GetLevelInstance()->GetCombat();
  for (int32_t n = 1; n <= 3; ++n) combat.AddCombatItem(new CCombatItemDoor(combat, nullptr, n));
}

// False when the sample could not be set up.
bool BuildSavegameBenchGame(CSystem& root) {
  root.SelectContent(nullptr, false, false);
  // Seeding before NewGame makes whatever the new game draws from this generator repeat from run
  // to run.
  root.GetRandom().Seed(2026);
  root.NewGame();
  CWorld* world = root.GetWorld();
  if (!world) return false;
  std::vector<CWorldCharacter*> squad;
  for (const char* name : {"Ansel Brook", "Corra Fenn", "Dorran Pike"}) {
    // A name the world does not know is passed over without failing, so the squad holds only the
    // characters that were found and hired.
    if (CWorldCharacter* character = world->FindCharacter(name)) {
      world->HireMercenary(0, *character);
      squad.push_back(character);
    }
  }
  world->EndOpening();
  world->compression = 64;
  // Three days are 3 * 86400 = 259200 seconds. The loop stops at the first step that reaches or
  // passes the end, so it relies on Advance moving the clock.
  const uint32_t end = world->seconds + 3 * 86400;
  while (world->seconds < end) world->Advance(0.25f);
  // The level is entered only after the days have passed, and the combat below can be fetched only
  // once there is a level instance.
  EnterSavegameBenchHarbour(root);
  CCombat& combat = root.GetLevelInstance()->GetCombat();
  float x = 10.0f;
  for (CWorldCharacter* character : squad) {
    CPlacement placement;
    // x grows before it is used, so the three soldiers stand at 14, 18 and 22.
    placement.position = CMatVector3(x += 4.0f, 0, 20);
    auto* soldier = new CPlayer(combat, placement, nullptr, character);
    combat.AddPlayer(soldier);
    root.GetArmy().AddLocalControl(*soldier, combat, 0);
  }
  for (int32_t i = 0; i < 4; ++i) {
    // The enemies get the ids 5000 to 5003 and stand at x 60, 65, 70 and 75. Unlike a missing
    // mercenary, one that cannot be created fails the whole setup.
    CWorldCharacter* enemy = world->CreateCharacter("Tamsin Oake", 5000 + i);
    if (!enemy) return false;
    enemy->SetSide(2);
    CPlacement placement;
    placement.position = CMatVector3(60.0f + 5.0f * float(i), 0, 60);
    auto* soldier = new CPlayer(combat, placement, nullptr, enemy);
    combat.AddPlayer(soldier);
    auto* control = new CPlayerControlAI(combat, *soldier, &root.GetArmy().GetController());
    // The control is registered under its soldier's id first, and then the same controller gives
    // it a brain with the order to hold.
    root.GetArmy().GetController().AddControl(soldier->GetId(), control);
    CAIOrder order;
    order.kind = AIORDER_HOLD_LOCATION;
    root.GetArmy().GetController().SetupBrain(*control, order, CAIOrderTarget());
  }
  combat.AddVehicle(new CVehicleTank(900, CMatVector3(80, 0, 80), 0.0f));
  return true;
}

void BM_SavegameSaveInHarbour(benchmark::State& state) {
  // Declared before the root, so the network is still alive when the root is destroyed.
  CWorldBenchNetwork network(true);
  auto root = MakeSavegameBenchRoot(network);
  if (!BuildSavegameBenchGame(*root)) {
    state.SkipWithError("the sample game could not be set up");
    return;
  }
  uint32_t bytes = 0;
  for (auto _ : state) {
    CBaseMemoryStreamOut out;
    // These two bytes precede the root record and are part of the position read below, so "bytes"
    // includes them here. The load benchmark writes its stream without them.
    out << uint8_t(1) << uint8_t(1);
    benchmark::DoNotOptimize(root->Save(out));
    bytes = out.GetPosition();
  }
  state.counters["bytes"] = benchmark::Counter(double(bytes));
}

void BM_SavegameLoadInHarbour(benchmark::State& state) {
  CWorldBenchNetwork network(true);
  auto source = MakeSavegameBenchRoot(network);
  if (!BuildSavegameBenchGame(*source)) {
    state.SkipWithError("the sample game could not be set up");
    return;
  }
  // The game is saved once, outside the timed loop, and each iteration reads that same buffer from
  // its start. The target root is reused, so from the second iteration on Load works on a root
  // that is already inside the level.
  CBaseMemoryStreamOut out;
  source->Save(out);
  auto target = MakeSavegameBenchRoot(network);
  for (auto _ : state) {
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
    // The level info is tested along with the result because its name is read next; a record saved
    // outside a level would have none to give.
    bool ok = target->Load(in) && target->GetLevelInfo();
    if (!ok) {
      state.SkipWithError("the saved root record did not load");
      return;
    }
    if (ok) {
      // The name is copied before the level is entered, so the comparison uses what the record
      // held, whatever entering does to the level info. The level state is read only when the name
      // matches, and from the same stream, which goes on where the root record ended.
      const std::string name = target->GetLevelInfo()->name;
      EnterSavegameBenchHarbour(*target);
      ok = name == "harbour.lvl" && target->InitLevelFromSavegame(in);
    }
    if (!ok) {
      state.SkipWithError("the saved game did not load");
      return;
    }
  }
  state.counters["bytes"] = benchmark::Counter(double(out.GetPosition()));
}

BENCHMARK(BM_SavegameSaveInHarbour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavegameLoadInHarbour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
