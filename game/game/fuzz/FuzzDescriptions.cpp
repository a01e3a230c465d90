// Fuzz target of the configuration's description file (".dsc"): the input is read into a registry over a
// fixed template package (mesh, clip, effect, body and shadow kinds); then an entity manager over an
// entity scene of its own makes an entity of every description read, finds each by its id in every
// combination of lists, removes every other one, updates and lets the rest go with itself. Each input gets
// a time budget.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseProgress.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CEntity.h"
#include "game/game/CEntityManager.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CTemplateSet.h"
#include "game/visual/fuzz/VisualFuzzWorld.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

namespace {

constexpr char kPackage[] =
    "group resource\ntemplate 1 crate\npart default 0 crate.crf\npart damaged 0 crate.crf\n"
    "group animation\ntemplate 2 sway\npart idle 0 walk.caf\n"
    "group effect\ntemplate 3 glow\npart default 0 spark.fx\n"
    "group physic\ntemplate 4 body\nbody static\nbox wood 0 1 0 1 1 1 0 0 0\npart default 0 deck.cpx\n"
    "group shadow\ntemplate 5 crate_shadow\npart default 0 crate.crf\n";

struct World {
  VisualFuzzWorld base;
  std::unique_ptr<Visual::CAssetManager> assets;
  std::unique_ptr<Visual::CTemplateManager> templates;
  bool ready = false;

  World() {
    if (!base.Start()) return;
    CFmtTemplatePackage p;
    std::string error;
    if (!CFmtTemplatePackageWriter::Parse(kPackage, p, error)) return;
    const std::vector<uint8_t> package = CFmtTemplatePackageWriter::Write(p);
    Visual::CTemplateSet::SetEffectMaker(&Visual::CEffect::Make);
    assets = std::make_unique<Visual::CAssetManager>("fuzz\\", base.physics);
    assets->GetEffectCache().SetBridge(CEftManager::Get());
    templates = std::make_unique<Visual::CTemplateManager>(false, base.physics);
    CBaseProgress progress;
    CBaseMemoryStreamIn in(package.data(), uint32_t(package.size()), false, false);
    ready = templates->LoadTemplates(in, progress);
  }
};

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  const uint32_t none = Visual::CTemplateSet::kNone;
  std::vector<CFmtEntityDescription> kinds = {{1, 0, "wall", 7, {1, none, none, 4, 5}},
                                              {2, 3, "swaying", 0, {1, 2, 3, 4, none}},
                                              {3, 0, "body only", 0, {none, none, none, 4, none}},
                                              {4, 1, "effect only", 0, {none, none, 3, none, none}},
                                              {5, 0, "unknown templates", 0, {9, 2, none, 77, 1}},
                                              {2, 0, "swaying again", 0, {1, none, none, none, none}}};
  seeds.push_back(VisualFuzzBytes(CFmtEntityFileWriter::WriteDescriptions(kinds)));
  seeds.push_back(VisualFuzzBytes(CFmtEntityFileWriter::WriteDescriptions({})));
  std::string error;
  std::vector<CFmtEntityDescription> sample;
  if (CFmtEntityFileWriter::ParseDescriptions("description 1 wall25 1 -1 -1 4 5\ndescription 8 sparks -1 -1 3 -1 -1\n",
                                              sample, error))
    seeds.push_back(VisualFuzzBytes(CFmtEntityFileWriter::WriteDescriptions(sample)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (!world.ready || size > (1u << 16)) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  {
    Game::CDescriptionRegistry registry(*world.templates);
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
    CBaseProgress progress;
    world.templates->ResolvePending(*world.assets);
    world.assets->LoadRequested(progress);
    world.templates->ResolvePending(*world.assets);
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
  world.templates->ReleaseUnused(*world.assets);
  GcxFake::Log().clear();
  return 0;
}
