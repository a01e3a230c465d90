// The sample harbour as the tactical benchmarks set it up: the physics, the navigation mesh built from the
// harbour's scene text, its crowd and a level on them, and soldiers added to the level one by one.
#pragma once

#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"
#include "tools/navbuild/CNavBuild.h"

namespace Logic::BK {

struct STacticalBenchScene {
  // Without physics the level's rays and ground projections find nothing, as for a bench that times no ray.
  explicit STacticalBenchScene(bool withPhysics = true)
      : database("configs\\"), mesh("harbour"), sector("harbour", false) {
    if (!withPhysics) return;
    physics = CPskMain::Create(CMatVector3(0, -92, 0));
    g_pPskMain = physics;
  }
  ~STacticalBenchScene() {
    level.reset();
    crowd.reset();
    if (!physics) return;
    g_pPskMain = nullptr;
    physics->Release();
  }
  STacticalBenchScene(const STacticalBenchScene&) = delete;
  STacticalBenchScene& operator=(const STacticalBenchScene&) = delete;

  // The harbour's navigation mesh below the source root and its crowd; false where either fails. The built
  // scene stays in `build` for those that want its boxes.
  bool LoadHarbour(const std::string& sourceRoot) {
    std::ifstream file(sourceRoot + "/sample/levels/harbour/harbour.txt");
    CNavBuildSettings settings;
    std::string error;
    bool loaded = file && ReadNavBuildScene(file, build, settings, error);
    const std::vector<uint8_t> bytes = build.BuildNavigationFile(settings);
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    loaded = loaded && mesh.Load(in, "", 0);
    crowd.reset(mesh.CreateMoveEntities());
    return loaded;
  }
  // The quay as physical ground, so every projection ray hits; its material for more static boxes.
  CPskMaterial* AddQuayGround() {
    CPskMaterial* ground = physics->CreateMaterial("quay");
    CPskActorLayout* layout = physics->CreateActorLayout("quay", true, false, 0);
    layout->AddBox(ground, CMatVector3(150, 0.5f, 100), CMatMatrix43());
    physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), CMatVector3(150, -0.5f, 100)));
    layout->Release();
    return ground;
  }
  // The boxes of the navigation scene as static walls of the material, as the level's buildings.
  void AddSceneBoxesAsWalls(CPskMaterial* material) {
    for (const CNavBuildBox& box : build.GetBoxes()) {
      const CMatVector3 low(box.min[0], box.min[1], box.min[2]), high(box.max[0], box.max[1], box.max[2]);
      CPskActorLayout* layout = physics->CreateActorLayout("wall", true, false, 0);
      layout->AddBox(material, (high - low) * 0.5f, CMatMatrix43());
      physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), (low + high) * 0.5f));
      layout->Release();
    }
  }
  // The quay's ground, the scene's boxes as walls on it, a cover grid over the mesh (cover wherever a probe
  // faces north-east) and the level over them; the grid must outlive the level.
  void CreateWalledLevel(std::unique_ptr<CGrid>& grid) {
    AddSceneBoxesAsWalls(AddQuayGround());
    grid = std::make_unique<CGrid>(&mesh);
    grid->SetCoverProbe([](int, float angle) { return angle > 0.0f && angle < 1.6f; });
    grid->Build();
    CreateLevel(grid.get());
  }
  // A sample file's text below the source root ("configs/perception.txt"); empty when it cannot be read.
  static std::string ReadSampleText(const std::string& sourceRoot, const std::string& relative) {
    std::ifstream in(sourceRoot + "/sample/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The level, with the cover grid where one is given (it must outlive the level).
  void CreateLevel(CGrid* grid = nullptr) {
    level = std::make_unique<CCombat>(&sector, &database, grid, &mesh, &random, nullptr, false, &perception,
                                      &clock, nullptr);
  }
  // A character named after its id, its first ten values all `value` where given (the defaults otherwise),
  // as the level's player with that id.
  CWorldCharacter& AddCharacter(int32_t id, int32_t side, std::optional<int32_t> value,
                                std::vector<int16_t> items = {}) {
    definitions.emplace_back();
    CCharacterDefinition& def = definitions.back();
    def.name = "Soldier " + std::to_string(id);
    def.side = side;
    def.items = std::move(items);
    if (value)
      for (int v = 0; v < 10; ++v) def.values[v] = *value;
    characters.push_back(std::make_unique<CWorldCharacter>(def, &clock, &perception, &random, &options,
                                                           nullptr, &database, id));
    characters.back()->playerId = id;
    return *characters.back();
  }
  // The soldier of a character, walking with the crowd; the level owns it.
  CPlayer* AddPlayer(const CPlacement& at, CWorldCharacter& character) {
    auto* soldier = new CPlayer(*level, at, crowd.get(), &character);
    level->AddPlayer(soldier);
    return soldier;
  }

  CPskMain* physics = nullptr;
  CConfigDatabase database;
  CPerceptionConfig perception;
  CGameOptions options;
  uint32_t clock = 0;
  CBaseRandom random{7};
  CNavBuild build;
  Navigation::CNavMeshRECAST mesh;
  std::unique_ptr<Navigation::CNavMoveEntities> crowd;
  CLevelSector sector;
  std::unique_ptr<CCombat> level;
  std::deque<CCharacterDefinition> definitions;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
};

}  // namespace Logic::BK
