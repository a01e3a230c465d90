// Feeds any bytes to the perception configuration reader, then lets an AI soldier look and listen with
// what was read: in its normal and its guarding perception, a mercenary in the open ahead, one behind a wall
// and one far off, at each alert level that changes its ranges; the records it posts must stay finite.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/fuzz/FuzzSoldierLevel.h"
#include "game/logic/tactical/CKnowledge.h"

using namespace Logic::BK;

namespace {

// One physics scene for every input: a wall between the observer and the second mercenary.
void PerceptionFuzzPhysics() {
  static bool made = false;
  if (made) return;
  made = true;
  g_pPskMain = CPskMain::Create(CMatVector3(0, -92, 0));
  CPskActorLayout* layout = g_pPskMain->CreateActorLayout("wall", true, false, 0);
  layout->AddBox(g_pPskMain->CreateMaterial("wall"), CMatVector3(2, 20, 20), CMatMatrix43());
  g_pPskMain->CreateActor(layout, CMatMatrix43(CMatMatrix33(), CMatVector3(40, 20, 60)));
  layout->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PerceptionFuzzPhysics();
  LogicFuzz::SFuzzSoldierLevel world(2);
  world.perception.Parse(std::string(reinterpret_cast<const char*>(data), size));
  world.AddSoldier(0, CMatVector3(30, 0, 0));
  world.AddSoldier(0, CMatVector3(80, 0, 60));
  world.AddSoldier(0, CMatVector3(700, 0, 5));
  for (bool guarding : {false, true}) {
    CPlayerPerception perception(guarding, *world.level, *world.soldier);
    for (int32_t alert : {1, 4, 11}) {
      world.soldier->SetAlertLevel(alert);
      // A pass is due at the latest after one second of game time (the rate of side 2).
      for (int step = 0; step < 3; ++step) perception.Update(0.5f, *world.level);
      for (const CKnowledgePlayer& r : perception.GetKnowledge().GetPlayers())
        if (!std::isfinite(r.certainty) || !std::isfinite(r.position.x)) std::abort();
      perception.GetKnowledge().Reset();
    }
  }
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(
      "MinHearDistance 150\nMaxHearDistance 450\nMinViewDistance 300\nMaxViewDistance 900\nMinHalfViewAngle "
      "50\n"
      "MaxHalfViewAngle 70\nUnalertedViewDistanceFactor 0.6\nUnalertedViewAngleFactor 0.7\nSilencerFactor "
      "0.25\n"
      "DefaultMercHalfViewAngle 65\nDefaultMercViewDistanceFactor 1.0\nGuardingMercViewAngleFactor 0.5\n"
      "OccludedHearability 0.5\nNoise (40)\nNoise (300)\nNoise (20)\n");
  seeds.push_back(
      "MaxViewDistance 1e39\nNoise (40\nNoise (50)\n// comment\nMinViewDistance -3 /* x */ Noise()");
  seeds.push_back("minviewdistance\n 0\nMaxHalfViewAngle 400\nOccludedHearability -2\nNoise ( 9999999999 )");
}
