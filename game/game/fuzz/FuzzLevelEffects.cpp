// Fuzz target of the level effect texts: the input is a decal text, a water effect text and a move effect
// text (two 16-bit lengths, then the three). They become rules over a fixed template package, physics
// materials and a terrain of four patches; then 1,000 evaluations of the water and move managers with
// varying boxes, speeds, contacts and displacements on a scripted water answer and the terrain's real
// height fields, managers' updates between them, and decals through the ground manager until none is
// left. Each input gets a time budget.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspMeshGrids.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/CMoveEffectManager.h"
#include "game/game/CMoveEffectRules.h"
#include "game/game/CWaterEffectRules.h"
#include "game/game/CWaterManager.h"
#include "game/game/ground/CManager.h"
#include "game/game/tests/LevelEffectsScene.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/fuzz/VisualFuzzWorld.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/win32/WinCrt.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

namespace {

// Template ids 1 and 2 are the ones the first seed's PlayEffect actions name.
constexpr char kPackage[] =
    "group effect\ntemplate 1 splash\npart default 0 spark.fx\ntemplate 2 dust\npart default 0 spark.fx\n";

// Holds what is costly to build and does not depend on the input. Members go in reverse order, so
// the terrain is destroyed before the grids and physics it was given. Any failed step returns
// early and leaves ready false, which makes every input a no-op.
struct World {
  VisualFuzzWorld base;
  std::vector<uint8_t> package;
  std::unique_ptr<CDspMeshGrids> grids;
  std::unique_ptr<PatchGround::CMain> terrain;
  bool ready = false;

  World() {
    if (!base.Start()) return;
    CFmtTemplatePackage p;
    std::string error;
    if (!CFmtTemplatePackageWriter::Parse(kPackage, p, error)) return;
    package = CFmtTemplatePackageWriter::Write(p);
    // Created before the terrain and the rules, which both receive this physics object; the first
    // seed asks for mud by name.
    for (const char* name : {"stone", "mud", "sand", "water"}) base.physics->CreateMaterial(name);
    grids = std::make_unique<CDspMeshGrids>(4096, 8);
    terrain = std::make_unique<PatchGround::CMain>(grids.get(), "c", "n", "m", 1, 5.0f, 819.175f,
                                                   PatchGround::CBakeSettings(2, 25), base.physics);
    // Footprint and blood are the names the first seed's decal items use.
    const std::vector<uint8_t> deg =
        CFmtTerrainWriter::WriteGroundMaterials({{0, "footprint", "d", "d", 0, 0, 16, 16, 1.0f, 1.0f, 0},
                                                 {1, "blood", "d", "d", 0, 0, 16, 16, 2.0f, 2.0f, 0}});
    CBaseMemoryStreamIn degIn(deg.data(), uint32_t(deg.size()), false, false);
    if (!terrain->LoadGroundMaterials(degIn)) return;
    CFmtTerrainWorld w = LevelEffectsTerrain();
    // Spreads layers 0 to 3 over the 16 cells, shifted by one per patch: patch 0 starts 2, 3, 0, 1
    // and patch 1 starts 3, 0, 1, 2. A moving contact thus meets changing layers.
    for (size_t i = 0; i < w.patches.size(); ++i)
      for (size_t c = 0; c < 16; ++c) w.patches[i].cellLayers[c] = uint8_t((c + i + 2) % 4);
    const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteWorld(w);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    CBaseProgress progress;
    ready = terrain->LoadFromLevel(in, &progress, 0);
  }
};

// Writes both lengths low byte first: 300 becomes 0x2C, 0x01. The move text needs no length
// because it takes the rest. Each measured text must stay below 65536 bytes, since higher bits are
// dropped.
std::string Input(const std::string& decals, const std::string& water, const std::string& move) {
  std::string out(4, '\0');
  out[0] = char(decals.size() & 0xFF);
  out[1] = char(decals.size() >> 8);
  out[2] = char(water.size() & 0xFF);
  out[3] = char(water.size() >> 8);
  return out + decals + water + move;
}

}  // namespace

// The first seed is a connected set: its move actions add the decals Foot and Blood that its decal
// text defines, so all three parsers and the managers have work from the start.
void EfFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(Input(
      "Item Print Decal footprint FadeDuration 0.1 0.2 Opacity 1 XZScale 1 1 MaterialRadius 6 "
      "RequiredMaterial mud 0.1 End\n"
      "Item Anim AnimatedDecal Frame 0.1 footprint Frame 0.1 blood BlendDuration 0.05 0 Looping 1 End "
      "Opacity 1 End\n"
      "Template Foot Item Print Item Anim Lifetime 0.2 0.5 End Template Blood Item Anim Lifetime 0 -1 End\n",
      "Condition Any End Condition Slow MaxSpeed 5 Cooldown 0.5 2 End Action Splash PlayEffect 1 End\n"
      "Material 1 Trigger Any Splash Trigger Slow Splash End Material 70000 Trigger Any Splash End\n",
      "Condition Mud Material mud MaxDistanceToGround 1 Cooldown 0 0 1 End Condition Any End\n"
      "Action Step PlayEffect 2 AddDecal Foot 0.1 0 1 End Action Bleed AddDecal Blood 0 0 0 End\n"
      "MoveType HumanStanding Trigger 0 Mud Step Trigger 1 Any Bleed End MoveType Other Trigger 0 Any Step "
      "End\n"));
  // Broken on purpose: names that nothing defines, blocks without their End, a very large material
  // id and a number beyond the range of a float.
  seeds.push_back(
      Input("Template T Item X End", "Material 2000000000 Trigger A B", "Condition C Cooldown 1e999 End"));
}

// Splits the input, builds rules from it, drives the managers and lets the decals run out. Only
// the world outlives a call; assets, templates, rules and managers are new for each input, so no
// cooldown or decal carries over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (!world.ready || size < 4 || size > (1u << 16)) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Lengths are clamped to the bytes present, so any header is usable: with 14 bytes in all and a
  // first length of 300, the decal text gets 10 bytes and the other two are empty. The size check
  // above keeps size - 4 from wrapping.
  const size_t a = std::min<size_t>(size - 4, size_t(data[0]) | size_t(data[1]) << 8);
  const size_t b = std::min<size_t>(size - 4 - a, size_t(data[2]) | size_t(data[3]) << 8);
  const char* text = reinterpret_cast<const char*>(data + 4);
  const std::string decalText(text, a), waterText(text + a, b), moveText(text + a + b, size - 4 - a - b);

  auto assets = std::make_unique<Visual::CAssetManager>("fuzz\\", world.base.physics);
  assets->GetEffectCache().SetBridge(CEftManager::Get());
  auto templates = std::make_unique<Visual::CTemplateManager>(false, world.base.physics);
  CBaseProgress progress;
  CBaseMemoryStreamIn package(world.package.data(), uint32_t(world.package.size()), false, false);
  if (!templates->LoadTemplates(package, progress)) return 0;
  {
    PatchGround::CWorld* ground = world.terrain->GetWorld();
    // Declared in order of use: move rules borrow the decals, and managers borrow the rules.
    // Leaving the block destroys the managers first, then the rules, and only later the templates
    // and assets.
    Game::CDynamicDecalTemplates decals(&world.terrain->GetGroundMaterials(), world.base.physics);
    Game::CWaterEffectRules waterRules(templates.get());
    Game::CMoveEffectRules moveRules(templates.get(), &decals, world.base.physics);
    CBaseMemoryStreamIn d(decalText.data(), uint32_t(decalText.size()), false, false);
    // Decals load before the move text, whose AddDecal actions refer to them by name.
    decals.Load(d, uint32_t(decalText.size()));
    CBaseMemoryStreamIn w(waterText.data(), uint32_t(waterText.size()), false, false);
    waterRules.Load(w, uint32_t(waterText.size()));
    CBaseMemoryStreamIn m(moveText.data(), uint32_t(moveText.size()), false, false);
    moveRules.Load(m, uint32_t(moveText.size()));
    // Resolved on both sides of the load, so that templates still waiting for an asset after the
    // first call get another chance once it is loaded.
    templates->ResolvePending(*assets);
    assets->LoadRequested(progress);
    templates->ResolvePending(*assets);

    ScriptedWater water;
    water.hit.normal[1] = 1.0f;
    Game::Ground::CManager groundManager(ground, &decals);
    Game::CWaterManager waterManager(&water, &waterRules);
    Game::CMoveEffectManager moveManager(&water, &moveRules, &groundManager, world.base.physics);
    // Seeded from the input's size, so the same input draws the same random numbers on each run.
    Win32::srand(uint32_t(size));
    // One more than the count, so an index past the last type is tried too: two types give 0, 1
    // and 2. It also keeps the modulo below from dividing by zero when no type loaded.
    const uint32_t types = uint32_t(moveRules.GetMoveTypeCount()) + 1;
    for (int i = 0; i < 1000 && std::chrono::steady_clock::now() < deadline; ++i) {
      const float t = float(i);
      // Each seventh step is dry, beginning with step 0.
      water.wet = i % 7 != 0;
      // Ids run from 0 to 4, with bit 16 added on each eleventh step: step 11 gives 65537.
      water.hit.templateId = uint32_t(i % 5) | (i % 11 == 0 ? 0x10000u : 0u);
      // Runs from -0.1 to 1.1, so it passes both 0 and 1.
      water.hit.submerged = float(i % 13) / 10.0f - 0.1f;
      water.hit.point[1] = float(i % 3) - 1.0f;
      CMatMatrix43 body;
      body.rotation = CMatMatrix33::FromAxisRotation(1, t * 0.37f);
      // Both coordinates wrap within -5 to 45, so the body crosses the ground again and again.
      body.translation = {std::fmod(t * 1.7f, 50.0f) - 5.0f, 0.0f, std::fmod(t * 2.3f, 50.0f) - 5.0f};
      const CMatBox box(CMatVector3(-1.0f - float(i % 3), 0, -1), CMatVector3(1, 6, 1.0f + float(i % 4)));
      const CMatVector3 moved(std::sin(t) * 0.5f, 0.0f, std::cos(t) * float(i % 3) * 0.5f);
      const float speed = float(i % 40);
      // Four fixed keys instead of NextKey, so each returns every fourth step and meets the
      // cooldown it left behind. Speeds from 0 to 39 fall on both sides of the seed's MaxSpeed 5.
      waterManager.Evaluate(uint32_t(i % 4), 0, box, body, moved, speed, -1.5707964f);
      for (int32_t contact = 0; contact < 2; ++contact) {
        CMatMatrix43 foot = body;
        foot.translation.y = float(i % 5) * 0.3f;
        foot.translation.x += float(contact) * 0.4f;
        // Each contact has its own number among 16: step 3 gives 6 and 7, and step 11 gives them
        // again.
        moveManager.Evaluate(uint32_t(i) % types, uint32_t(i % 8) * 2 + uint32_t(contact), contact, foot, box,
                             body, 0.0f, moved, speed, uint32_t(i));
      }
      // Time passes only here, 0.05 seconds per ten steps, so a full run covers 5 seconds and the
      // steps in between see unchanged cooldowns.
      if (i % 10 == 9) {
        moveManager.Update(0.05f);
        groundManager.Update(0.05f);
        waterManager.Update(0.05f);
        if (i % 50 == 49)
          groundManager.StartBlend(uint32_t(i % 5), {float(i % 3) * 0.4f, float(i % 4) * 0.1f, 1});
      }
    }
    // Every decal to its end: templates that live for ever are asked to fade by the limit only, so a
    // bounded number of steps with early fading ends those that can end.
    for (int i = 0; i < 4000 && std::chrono::steady_clock::now() < deadline; ++i) {
      // Up to 1000 simulated seconds, ended early once both the active and the retired list are
      // empty.
      groundManager.Update(0.25f);
      if (groundManager.GetActiveDecals().empty() && groundManager.GetRetiredDecals().empty()) break;
    }
    // One last second for the effects while the rules and templates they came from still exist.
    waterManager.Update(1.0f);
    moveManager.Update(1.0f);
  }
  return 0;
}
