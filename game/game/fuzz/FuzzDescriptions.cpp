// Fuzz target of the configuration's description file (".dsc"): the input is read into a registry over a
// fixed template package; then an entity manager over an
// entity scene of its own makes an entity of every description read, finds each by its id in every
// combination of lists, removes every other one, updates and lets the rest go with itself. Each input gets
// a time budget.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CEntity.h"
#include "game/game/CEntityManager.h"
#include "game/game/fuzz/GameFuzzTemplates.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CTemplateSet.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"

namespace {

struct World {
  GameFuzzTemplates game;
  bool ready = game.Start();
};

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  std::vector<CFmtEntityDescription> kinds = GameFuzzKinds();
  kinds.push_back({2, 0, "swaying again", 0, {1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}});
  seeds.push_back(VisualFuzzBytes(CFmtEntityFileWriter::WriteDescriptions(kinds)));
  seeds.push_back(VisualFuzzBytes(CFmtEntityFileWriter::WriteDescriptions({})));
  std::string error;
  std::vector<CFmtEntityDescription> sample;
  if (CFmtEntityFileWriter::ParseDescriptions(
          "description 1 wall25 1 -1 -1 4 5\ndescription 8 sparks -1 -1 3 -1 -1\n", sample, error))
    seeds.push_back(VisualFuzzBytes(CFmtEntityFileWriter::WriteDescriptions(sample)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (!world.ready || size > (1u << 16)) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  {
    Game::CDescriptionRegistry registry(*world.game.templates);
    CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
    registry.Load(in);
    Visual::CEntityScene scene;
    auto entities = std::make_unique<Game::CEntityManager>(registry, scene);
    std::vector<uint32_t> ids;
    uint32_t visualId = 1;
    for (const auto& [id, description] : registry.GetDescriptions()) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      CMatMatrix43 placement;
      placement.translation = {float(visualId % 16), 0.0f, float(visualId / 16)};
      if (entities->CreateEntity(id, placement, visualId, id, uint8_t(visualId % 2))) ids.push_back(visualId);
      ++visualId;
    }
    // Ids that name no description make nothing.
    entities->CreateEntity(0xFFFFFFFFu, CMatMatrix43(), 0, 0, 1);
    world.game.LoadAssets();
    scene.Update(0.0f, 1, {}, true);
    for (size_t i = 0; i < ids.size(); ++i) {
      for (int lists = 0; lists < 4; ++lists) entities->FindEntity(ids[i], lists & 1, lists & 2);
      if (i % 2 == 0) entities->RemoveEntity(entities->FindEntity(ids[i], true, true));
    }
    entities->Update(0.25f);
    scene.Update(0.25f, 2, {}, true);
    entities.reset();
    scene.Update(0.25f, 3, {}, true);
  }
  world.game.Release();
  return 0;
}
