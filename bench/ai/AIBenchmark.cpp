// 32 AI soldiers (side 2) against 8 mercenaries (side 0) on the sample harbour with 20 lights, 60 rules
// steps a second for 10 s of game time. A step is the level step (every soldier's perception pass when due,
// the human knowledge) and, per AI soldier, its knowledge ageing and position refresh, with the perception
// merge and both scores at its reaction interval. Goal: at most 1 ms a step on one core, as the mean over
// the 10 s; the worst step is reported beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CLevelLights.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"
#include "tools/navbuild/CNavBuild.h"

using namespace Logic::BK;

namespace {

constexpr int kAIBenchAI = 32;
constexpr int kAIBenchMercenaries = 8;
constexpr int kAIBenchLights = 20;
constexpr float kAIBenchStep = 1.0f / 60.0f;
constexpr int kAIBenchSteps = 600;

std::string AIBenchRead(const std::string& relative) {
  std::ifstream in(std::string(EF_AI_SOURCE_DIR) + "/sample/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct SAIBenchHarbour {
  SAIBenchHarbour() : database("configs\\"), mesh("harbour"), sector("harbour", false), controller(random, "") {
    physics = CPskMain::Create(CMatVector3(0, -92, 0));
    g_pPskMain = physics;
    std::istringstream scene(AIBenchRead("levels/harbour/harbour.txt"));
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    ok = !scene.str().empty() && ReadNavBuildScene(scene, build, settings, error);
    const std::vector<uint8_t> bytes = build.BuildNavigationFile(settings);
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    ok = ok && mesh.Load(in, "", 0);
    perception.Parse(AIBenchRead("configs/perception.txt"));
    crowd.reset(mesh.CreateMoveEntities());
    level = std::make_unique<CCombat>(&sector, &database, nullptr, &mesh, &random, nullptr, false, &perception,
                                      &clock, nullptr);
    if (level->HasLightSampler()) {
      CLevelLights& lights = level->GetLightSampler();
      lights.m_ambient = 0.2f;
      lights.m_sunIntensity = 0.5f;
      lights.m_sunDirection = CMatVector3(0.3f, -1.0f, 0.2f).Normalized();
      for (int i = 0; i < kAIBenchLights; ++i) {
        CLevelLight light;
        light.position = CMatVector3(20.0f + float(i % 10) * 25.0f, 30.0f, 20.0f + float(i / 10) * 60.0f);
        light.direction = CMatVector3(0, -1, 0);
        light.coneAngle = 1.2f;
        light.softness = 0.3f;
        light.range = 80.0f;
        lights.AddLight(light);
      }
    }
    for (int i = 0; i < kAIBenchAI + kAIBenchMercenaries; ++i) {
      const bool merc = i < kAIBenchMercenaries;
      definitions.emplace_back();
      CCharacterDefinition& def = definitions.back();
      def.name = "Soldier " + std::to_string(i);
      def.side = merc ? 0 : 2;
      for (int v = 0; v < 10; ++v) def.values[v] = 50;
      characters.push_back(std::make_unique<CWorldCharacter>(def, &clock, &perception, &random, &options, nullptr,
                                                             &database, i + 1));
      characters.back()->playerId = i + 1;
      characters.back()->health = 50.0f;
      CPlacement at;
      at.position = merc ? CMatVector3(30.0f + float(i) * 12.0f, 0.0f, 40.0f)
                         : CMatVector3(20.0f + float(i % 16) * 15.0f, 0.0f, 70.0f + float(i / 16) * 20.0f);
      at.heading = merc ? 1.5708f : -1.5708f;
      auto* soldier = new CPlayer(*level, at, crowd.get(), characters.back().get());
      level->AddPlayer(soldier);
      ok = ok && soldier->GetAgent() != nullptr;
      if (!merc) {
        auto* control = new CPlayerControlAI(*level, *soldier, &controller);
        controller.AddControl(soldier->GetId(), control);
        ai.push_back({soldier, control, 0.5f * random.NextUnit()});
      }
    }
  }
  ~SAIBenchHarbour() {
    controller.Clear();
    level.reset();
    crowd.reset();
    g_pPskMain = nullptr;
    physics->Release();
  }
  void Step() {
    level->Update(kAIBenchStep);
    for (SAISoldier& s : ai) {
      CKnowledgeAI& knowledge = s.control->GetKnowledge();
      knowledge.Update(kAIBenchStep);
      knowledge.RefreshPositions();
      s.reaction -= kAIBenchStep;
      if (s.reaction > 0.0f) continue;
      s.reaction += 0.5f;  // (100 - agility 50) x 0.01 s
      knowledge.MergePerception(s.soldier->GetPerception()->GetKnowledge(), &controller);
      knowledge.UpdateThreatScores();
      knowledge.UpdateProximityScores();
    }
  }

  struct SAISoldier {
    CPlayer* soldier;
    CPlayerControlAI* control;
    float reaction;
  };

  bool ok = false;
  CPskMain* physics = nullptr;
  CConfigDatabase database;
  CPerceptionConfig perception;
  CGameOptions options;
  uint32_t clock = 0;
  CBaseRandom random{7};
  Navigation::CNavMeshRECAST mesh;
  std::unique_ptr<Navigation::CNavMoveEntities> crowd;
  CLevelSector sector;
  std::unique_ptr<CCombat> level;
  CAIArmyController controller;
  std::deque<CCharacterDefinition> definitions;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
  std::vector<SAISoldier> ai;
};

// One iteration is 10 s of game time; the counters give the mean and the worst step in microseconds.
void BM_AIPerceptionAndKnowledge(benchmark::State& state) {
  SAIBenchHarbour harbour;
  if (!harbour.ok) {
    state.SkipWithError("the harbour could not be set up");
    return;
  }
  double worst = 0.0, total = 0.0;
  int64_t steps = 0;
  size_t known = 0;
  for (auto _ : state) {
    for (int i = 0; i < kAIBenchSteps; ++i) {
      const auto start = std::chrono::steady_clock::now();
      harbour.Step();
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, us);
      total += us;
      ++steps;
    }
  }
  for (const auto& s : harbour.ai) known += s.control->GetKnowledge().GetPlayers().size();
  state.counters["mean_step_us"] = total / double(std::max<int64_t>(1, steps));
  state.counters["worst_step_us"] = worst;
  state.counters["goal_us"] = 1000.0;
  state.counters["known_records"] = double(known);
}
BENCHMARK(BM_AIPerceptionAndKnowledge)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
