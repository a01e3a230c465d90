// What the level effect tests share: effect templates over the scripted effects library, physics
// materials, the four-patch terrain with its ground materials, and a physics layer whose downward rays
// the test scripts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/CDspMeshGrids.h"
#include "engine/physics/CPskMaterial.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftEffectElementNode.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "game/game/CDynamicDecalTemplates.h"
#include "game/game/tests/LevelEffectsScene.h"
#include "game/visual/CEffect.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "game/visual/tests/VisualFixture.h"
#include "glowcraft/fake/GcxFake.h"
#include "platform/win32/WinCrt.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"

// Records the plain ray casts and answers them with the scripted hit.
class ScriptedRays : public CPskMainNX {
 public:
  struct Call {
    CMatVector3 origin, direction;
    uint32_t mask;
    float length;
    bool staticOnly;
  };
  ScriptedRays() : CPskMainNX(CMatVector3(0, -92, 0), "eng") {}
  CPskRaycastHit Raycast(const CMatVector3& origin, const CMatVector3& direction, uint32_t mask, float length,
                         bool staticOnly) override {
    calls.push_back({origin, direction, mask, length, staticOnly});
    return answer;
  }
  std::vector<Call> calls;
  CPskRaycastHit answer;
};

class LevelEffectsTest : public VisualTest {
 protected:
  // Effect templates the tests and the pooled kinds name, and meshes for the combat resources.
  static constexpr uint32_t kEffects[] = {610, 611, 612, 529, 2593, 2880, 2937, 5805, 6062, 4768, 2592, 3924};
  static constexpr uint32_t kResources[] = {534, 1476, 3923, 3904, 0};
  static constexpr float kCell = 5.0f;

  void SetUp() override {
    VisualTest::SetUp();
    GcxFake::Reset();
    GcxFake::ElementScript element;
    element.kind = GcxFake::Kind::kEmitter;
    GcxFake::CurrentScript().elements = {element};
    ASSERT_TRUE(MakeDisplay());
    CEftManager::Create(false, 10.0f);
    assets->GetEffectCache().SetBridge(CEftManager::Get());
    WriteFile("a.fx", "effect");
    WriteFile("t.crf", TetrahedronFile());
    CFmtTemplatePackage package;
    CFmtTemplateGroup effects{2, {}}, resources{0, {}};
    for (uint32_t id : kEffects)
      effects.records.push_back(Record(id, "e" + std::to_string(id), {{"default", 0, {"a.fx"}}}));
    for (uint32_t id : kResources)
      resources.records.push_back(Record(id, "r" + std::to_string(id), {{"default", 0, {"t.crf"}}}));
    package.groups = {resources, effects};
    ASSERT_TRUE(Load(package));
    for (const char* name : {"stone", "mud", "sand", "water"})
      materials.push_back(physics->CreateMaterial(name));
    MakeTerrain();
  }
  void TearDown() override {
    terrain.reset();
    grids.reset();
    templates.reset();
    assets.reset();
    CEftManager::Destroy();
    VisualTest::TearDown();
  }

  int32_t Index(const char* material) const {
    return int32_t(physics->GetMaterial(material)->GetMaterialIndex());
  }

  // Patches of 4 x 4 cells of 5 units at (0, 0), (20, 0), (0, 20), (20, 20), layers stone, mud, sand,
  // water; every cell stone but cell (column 0, row 0) of the first patch, which is mud.
  void MakeTerrain() {
    grids = std::make_unique<CDspMeshGrids>(4096, 8);
    terrain = std::make_unique<PatchGround::CMain>(grids.get(), "terrain_test_color", "terrain_test_normal",
                                                   "terrain_test_mask", 1, kCell, 819.175f,
                                                   PatchGround::CBakeSettings(2, 25), physics);
    const std::vector<uint8_t> deg = CFmtTerrainWriter::WriteGroundMaterials(
        {{0, "footprint", "decals", "decals_n", 0, 0, 16, 16, 1.0f, 1.0f, 0},
         {0, "blood", "decals", "decals_n", 16, 0, 16, 16, 1.5f, 1.5f, 0}});
    CBaseMemoryStreamIn degIn(deg.data(), uint32_t(deg.size()), false, false);
    ASSERT_TRUE(terrain->LoadGroundMaterials(degIn));
    CFmtTerrainWorld w = LevelEffectsTerrain();
    w.patches[0].cellLayers[0] = 1;  // row 0, column 0
    const std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteWorld(w);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    ASSERT_TRUE(terrain->LoadFromLevel(in, &progress, 0));
    world = terrain->GetWorld();
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(world->GetPatches().size(), 4u);
  }

  static GcxFake::Effect* FakeOf(const CScnEffectNode* node) {
    return dynamic_cast<GcxFake::Effect*>(node->GetEffect()->GetEffect());
  }
  // The fake effects behind an effect instance's nodes.
  static std::vector<GcxFake::Effect*> Fakes(const Visual::CEffect& effect) {
    std::vector<GcxFake::Effect*> out;
    for (const auto& [part, nodes] : effect.GetPartNodes())
      for (const CScnEffectNode* node : nodes) out.push_back(FakeOf(node));
    return out;
  }

  // The flags of the first element node of the effect's first node; 0 without one.
  static uint32_t ElementFlags(const Visual::CEffect& effect) {
    for (const auto& [part, nodes] : effect.GetPartNodes())
      for (const CScnEffectNode* node : nodes)
        if (!node->GetEffect()->GetElementNodes().empty())
          return node->GetEffect()->GetElementNodes()[0]->GetFlags();
    return 0;
  }

  std::vector<CPskMaterial*> materials;
  std::unique_ptr<CDspMeshGrids> grids;
  std::unique_ptr<PatchGround::CMain> terrain;
  PatchGround::CWorld* world = nullptr;
};
