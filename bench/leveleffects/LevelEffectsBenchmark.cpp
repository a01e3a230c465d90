// Goal, measured as a budget within one run:
//   Frame: 64 soldiers each evaluate the water manager once and the move effect manager twice (one per
//     foot, with its downward ray against the terrain's height fields), then the move, ground and water
//     managers step with 50 live decals on the ground; the whole stays within 0.5 ms of a 60 Hz frame
//     (counter "budget_used", 1.0 = the budget).
// Run: build/release/bench/leveleffects/bench_leveleffects
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/CMoveEffectManager.h"
#include "game/game/CMoveEffectRules.h"
#include "game/game/CWaterEffectRules.h"
#include "game/game/CWaterManager.h"
#include "game/game/ground/CManager.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CWaterScene.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shallow water everywhere: a quarter of each body under it.
class ShallowWater : public Visual::CWaterScene {
 public:
  // The base class gets null pointers and a stream of zero bytes, since QueryWater below answers
  // without using any of them.
  ShallowWater() : CWaterScene(nullptr, nullptr, Empty(), 0) {}
  // Reports a hit for every query and ignores the box: the surface point lies at height 0.5
  // straight above or below the body's position. Template 1 is the number that the water rules in
  // Frame list under Material 1.
  bool QueryWater(const CMatBox&, const CMatMatrix43& t, Visual::CWaterHit& out) override {
    out.point[0] = t.translation.x;
    out.point[1] = 0.5f;
    out.point[2] = t.translation.z;
    out.templateId = 1;
    out.submerged = 0.25f;
    return true;
  }
  // Both objects are static so that the bytes stay in place for as long as the stream reads them
  // and the returned reference remains valid.
  static CBaseMemoryStreamIn& Empty() {
    static const uint8_t bytes[5] = {0, 0, 0, 0, 0};
    static CBaseMemoryStreamIn in(bytes, 5, false, false);
    return in;
  }
};

void Frame(benchmark::State& state) {
  D3D9Rec::ResetScript();
  D3D9Rec::CurrentScript().logEnabled = false;
  // Get is reached only if Create succeeded, because the || stops at the first failure.
  if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings())) {
    state.SkipWithError("no display");
    return;
  }
  CPskMainNX* physics = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
  // These names must match the terrain patterns, the decal's RequiredMaterial and the Material
  // conditions in the move rules, so the materials are created before any of those are loaded.
  for (const char* name : {"stone", "mud"}) physics->CreateMaterial(name);
  {
    // The objects in this block hold pointers to physics and to one another. The block closes
    // before physics and the display are released, and its locals are destroyed in reverse order,
    // so each user goes before what it uses.
    CDspMeshGrids grids(4096, 8);
    PatchGround::CMain terrain(&grids, "c", "n", "m", 1, 5.0f, 819.175f, PatchGround::CBakeSettings(1, 25),
                               physics);
    const std::vector<uint8_t> deg =
        CFmtTerrainWriter::WriteGroundMaterials({{0, "footprint", "d", "d", 0, 0, 16, 16, 1.0f, 1.0f, 0}});
    CBaseMemoryStreamIn degIn(deg.data(), uint32_t(deg.size()), false, false);
    terrain.LoadGroundMaterials(degIn);
    // 4 x 4 patches of 20 x 20 cells, stone with mud in every other cell.
    CFmtTerrainWorld w;
    for (const char* name : {"stone", "mud"}) {
      CFmtTerrainPattern p;
      p.physicsMaterial = name;
      w.patterns.patterns.push_back(p);
    }
    // Patches are 100 units apart, 20 cells of 5 units each. Patch i = 6 has id 7 and its origin
    // at (200, 0, 100), and together the 16 cover 0 to 400 in x and z.
    for (uint32_t i = 0; i < 16; ++i) {
      CFmtTerrainPatch p;
      p.id = i + 1;
      p.columns = p.rows = 20;
      p.origin[0] = float(i % 4) * 100.0f;
      p.origin[2] = float(i / 4) * 100.0f;
      // 20 x 20 cells have 21 x 21 corners, hence 441 heights, all zero for flat ground.
      p.heights.assign(441, 0);
      // A row has an even number of cells, so cells 0 and 20 both get layer 0: the two layers form
      // stripes, not a chequered pattern.
      for (int c = 0; c < 400; ++c) p.cellLayers.push_back(uint8_t(c % 2));
      p.links.assign(80, {255, 0, 255, 0});
      p.patterns[1] = 1;
      p.FitBox();
      // The height bounds are set after FitBox so that its result cannot replace them.
      p.boxMin[1] = -10;
      p.boxMax[1] = 10;
      w.patches.push_back(p);
    }
    const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteWorld(w);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    CBaseProgress progress;
    if (!terrain.LoadFromLevel(in, &progress, 0)) {
      state.SkipWithError("no terrain");
      return;
    }
    Visual::CTemplateManager templates(false, physics);
    Game::CDynamicDecalTemplates decals(&terrain.GetGroundMaterials(), physics);
    // The template name Foot ties three places together: this text, the Print action in the move
    // rules and the FindTemplate call that lays the 50 decals. A change of name has to reach all
    // of them.
    decals.LoadText(
        "Item Print Decal footprint FadeDuration 0.2 0.2 Opacity 0.8 XZScale 1 1 MaterialRadius 1 "
        "RequiredMaterial mud 0.2 End Template Foot Item Print Lifetime 0 -1 End");
    Game::CWaterEffectRules waterRules(&templates);
    waterRules.LoadText(
        "Condition Wade MinSpeed 20 MinBelowSurface 0.1 Cooldown 0.4 6 End "
        "Condition Stand MaxSpeed 2 Cooldown 1.5 1000 End Action Splash PlayEffect 610 End "
        "Material 1 Trigger Wade Splash Trigger Stand Splash End");
    Game::CMoveEffectRules moveRules(&templates, &decals, physics);
    // Step wants mud within 0.5 of the foot and Dust wants stone within 1.5, so the striped ground
    // decides which of the two can apply. Each is bound to triggers 0 and 1, the two foot numbers
    // passed to Evaluate.
    moveRules.LoadText(
        "Condition Step Material mud MaxDistanceToGround 0.5 Cooldown 0.2 0 1 End "
        "Condition Dust Material stone MinSpeed 15 MaxDistanceToGround 1.5 Cooldown 0.3 0 0 End "
        "Action Print AddDecal Foot 0 0 0 End Action Puff PlayEffect 612 End "
        "MoveType HumanStanding Trigger 0 Step Print Trigger 1 Step Print "
        "Trigger 0 Dust Puff Trigger 1 Dust Puff End");
    ShallowWater water;
    Game::Ground::CManager ground(terrain.GetWorld(), &decals);
    Game::CWaterManager waterManager(&water, &waterRules);
    Game::CMoveEffectManager moveManager(&water, &moveRules, &ground, physics);
    // 50 live decals.
    for (int i = 0; i < 50; ++i)
      ground.AddDecal(*decals.FindTemplate("Foot"), 10.0f + float(i) * 5.0f, 50.0f, 0, -5, 5, 1, 0, 0, true,
                      0);
    // The name is looked up once, before the loop, so that the string search does not count
    // towards the frame.
    const uint32_t human = moveRules.GetMoveType("HumanStanding");
    const CMatBox box(CMatVector3(-1, 0, -1), CMatVector3(1, 6, 1));
    const float dt = 1.0f / 60.0f;
    uint64_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
      const auto start = Clock::now();
      for (uint32_t s = 0; s < 64; ++s) {
        // Adding s puts the soldiers at different points of their circles. Soldier 9 circles (60,
        // 60) with radius 10, and the positions stay between 10 and 310 in x and z, well inside
        // the terrain.
        const float phase = float(frames) * dt + float(s);
        CMatMatrix43 body;
        body.translation = {20.0f + float(s % 8) * 40.0f + 10.0f * std::sin(phase), 0.0f,
                            20.0f + float(s / 8) * 40.0f + 10.0f * std::cos(phase)};
        // The vector (cos, -sin) is the tangent of the (sin, cos) circle. A length of 0.3 per
        // frame at 60 frames a second makes 18, the speed passed on, which lies above Dust's
        // MinSpeed of 15 and between the water rules' limits of 2 and 20.
        const CMatVector3 moved(std::cos(phase) * 0.3f, 0.0f, -std::sin(phase) * 0.3f);
        waterManager.Evaluate(s, 0, box, body, moved, 18.0f, -1.5707964f);
        for (int32_t foot = 0; foot < 2; ++foot) {
          CMatMatrix43 toe = body;
          toe.translation.x += float(foot) * 0.5f;
          // The toe moves between 0 and 0.6 above the flat ground, so it crosses Step's limit of
          // 0.5 again and again but stays within Dust's 1.5.
          toe.translation.y = 0.6f * std::fabs(std::sin(phase * 6.0f + float(foot) * 3.14159f));
          // s * 2 + foot gives each foot its own number: soldier 3 uses 6 and 7.
          moveManager.Evaluate(human, s * 2 + uint32_t(foot), foot, toe, box, body, 0.0f, moved, 18.0f, 0);
        }
      }
      moveManager.Update(dt);
      ground.Update(dt);
      waterManager.Update(dt);
      // The time is also summed by hand because the budget counter needs the mean seconds per
      // frame as a plain number.
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
      ++frames;
    }
    const double perFrame = seconds / double(frames ? frames : 1);
    // A mean of 0.25 ms per frame gives 0.5, half the budget.
    state.counters["budget_used"] = perFrame / 0.5e-3;
    state.counters["decals"] = double(ground.GetActiveDecals().size());
    state.counters["fading"] = double(ground.GetRetiredDecals().size());
  }
  physics->Release();
  CDspMain::Get()->Release();
}
BENCHMARK(Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
