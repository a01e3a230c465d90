// Fuzz target of a level's entities: the input is a description file (each description a template set
// over a fixed package of the sample kinds: mesh with "default" and "damaged", clip, effect, static body,
// shadow mesh) and the game part of a level file (entity records, then the state chunks). The entities
// wait for their templates, activate, read their states and cast prebuilt shadows; then frames with two
// cameras update the scene and fill render lists on the recording device while the entities turn and
// move, take hits and are removed. Each input gets a time budget.
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseProgress.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnList.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CEntity.h"
#include "game/game/CLevel.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEntityActionRotMove.h"
#include "game/visual/CEntityHit.h"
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
  std::vector<uint8_t> package;
  CPskMainNX* physics = nullptr;
  CDspView* views[2] = {nullptr, nullptr};
  bool ready = false;

  World() {
    if (!base.Start()) return;
    physics = base.physics;
    CFmtTemplatePackage p;
    std::string error;
    if (!CFmtTemplatePackageWriter::Parse(kPackage, p, error)) return;
    package = CFmtTemplatePackageWriter::Write(p);
    Visual::CTemplateSet::SetEffectMaker(&Visual::CEffect::Make);
    CDspMain::Get()->BeginFrame();
    // Both views look at the origin, from 20 units along +z and along -z.
    for (int i = 0; i < 2; ++i) {
      views[i] = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
      if (!views[i]) return;
      CMatMatrix43 camera;
      camera.SetLookAt({0, 5, 0}, {0, 5, i == 0 ? 20.0f : -20.0f}, {0, 1, 0});
      views[i]->SetNearFar(1.0f, 1000.0f);
      views[i]->SetCamera(camera, 1.2f);
    }
    ready = true;
  }
};

// The input: a 16-bit length, that many bytes of description file, then the level's entity part.
std::string Input(const std::vector<uint8_t>& descriptions, const std::vector<uint8_t>& level) {
  std::string out(2, '\0');
  out[0] = char(descriptions.size() & 0xFF);
  out[1] = char(descriptions.size() >> 8);
  return out + VisualFuzzBytes(descriptions) + VisualFuzzBytes(level);
}

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  const uint32_t none = Visual::CTemplateSet::kNone;
  std::vector<CFmtEntityDescription> kinds(4);
  kinds[0] = {1, 0, "wall", 0, {1, none, none, 4, 5}};
  kinds[1] = {2, 0, "swaying", 0, {1, 2, 3, 4, none}};
  kinds[2] = {3, 0, "body only", 0, {none, none, none, 4, none}};
  kinds[3] = {4, 0, "unknown", 0, {9, 2, none, 77, 1}};
  CFmtLevelEntities level;
  for (uint32_t i = 0; i < 6; ++i) {
    CFmtEntityRecord r;
    r.description = 1 + i % 4;
    r.id = 1000 + i;
    r.position[0] = float(i) * 3.0f - 8.0f;
    r.position[2] = -20.0f + float(i % 2) * 40.0f;
    r.variants = i == 5 ? 2 : 3;
    r.flags = uint8_t(i % 2 ? 0x4 : 0x9);
    level.records.push_back(r);
    CBaseMemoryStreamOut state;
    state << uint8_t(1) << uint8_t(1) << uint8_t(2);
    for (int k = 0; k < 2; ++k) {
      state << uint8_t(1) << int32_t(k) << int32_t(k + 1);
      for (int f = 0; f < 8; ++f) state << float(f);
    }
    level.states.emplace_back(state.GetBuffer(), state.GetBuffer() + state.GetPosition());
  }
  seeds.push_back(
      Input(CFmtEntityFileWriter::WriteDescriptions(kinds), CFmtEntityFileWriter::WriteLevelEntities(level)));
  CFmtLevelEntities harbour;
  std::string error;
  CFmtEntityFileWriter::ParseLevelEntities(
      "entity 1 1 52.5 0 -21 0 4\nentity 2 2 0 0 -30 90 0\nentity 3 3 4 1 -9 45 8\n", harbour, error);
  seeds.push_back(Input(CFmtEntityFileWriter::WriteDescriptions(kinds),
                        CFmtEntityFileWriter::WriteLevelEntities(harbour)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (!world.ready || size < 2 || size > (1u << 16)) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const size_t dscSize = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
  const uint8_t* dsc = data + 2;
  const uint8_t* levelBytes = dsc + dscSize;
  const size_t levelSize = size - 2 - dscSize;

  auto assets = std::make_unique<Visual::CAssetManager>("fuzz\\", world.physics);
  assets->GetEffectCache().SetBridge(CEftManager::Get());
  auto templates = std::make_unique<Visual::CTemplateManager>(false, world.physics);
  CBaseProgress progress;
  {
    CBaseMemoryStreamIn in(world.package.data(), uint32_t(world.package.size()), false, false);
    if (!templates->LoadTemplates(in, progress)) return 0;
  }
  {
    auto registry = std::make_unique<Game::CDescriptionRegistry>(*templates);
    CBaseMemoryStreamIn dscIn(dsc, uint32_t(dscSize), false, false);
    registry->Load(dscIn);
    Visual::CEntityScene scene;
    Visual::CSystem::DrawDistances distances;
    distances.enabled = data[size - 1] & 1;
    scene.SetDrawDistances(distances);
    CBaseMemoryStreamIn levelIn(levelBytes, uint32_t(levelSize), false, false);
    auto level = std::make_unique<Game::CLevel>(*registry, scene, levelIn, data[size - 1] >> 7);

    // The load: assets, "Frustums" without cameras, the warm-ups, the states, the prebuilt shadows.
    templates->ResolvePending(*assets);
    assets->LoadRequested(progress);
    templates->ResolvePending(*assets);
    scene.MarkLogicEntities({1001, 1003});
    scene.Update(0.0f, 4294967294u, {}, false);
    for (uint32_t frame = 0; frame < 3; ++frame) scene.Update(0.0f, frame, {}, frame == 2);
    level->ApplyEntityStates();
    CDspLight sun;
    const float white[3] = {1, 1, 1};
    InitPointLight(CMatVector3(1000, 5000, 2000), white, sun, 100000.0f, 1.0f, 0);
    scene.BuildShadowVolumes(true, 1, sun, 6.0f, 0.05f);

    // Every entity turns a quarter and moves over a second; odd ones are hit.
    std::vector<uint32_t> ids;
    scene.ForEachEntity([&](Visual::CStaticEntity& e) {
      Visual::CEntityMotion delta;
      delta.rotation[1] = 1.5707964f;
      delta.move[0] = 2.0f;
      e.PushAction(new Visual::CEntityActionRotMove(delta, float(e.GetId() % 3) * 0.5f));
      ids.push_back(e.GetId());
    });
    const std::vector<CDspViewFrustum> cameras = {world.views[0]->GetFrustum(), world.views[1]->GetFrustum()};
    CDspContext context;
    for (uint32_t frame = 0; frame < 8 && std::chrono::steady_clock::now() < deadline; ++frame) {
      level->Update(0.25f);
      scene.Update(0.25f, 100 + frame, cameras, true);
      for (uint32_t view = 0; view < 2; ++view) {
        CScnList list(64);
        list.BeginFrame(*world.views[view], 0, 0);
        scene.AddToRenderList(cameras[view], view == 1, list, &context);
        list.EndCollect();
      }
      if (frame == 2)
        for (uint32_t id : ids)
          if (Game::CEntity* e = level->FindEntity(id); e && id % 2)
            static_cast<Game::CStaticEntity*>(e)->ApplyHit({"damaged"});
      // Half the entities go in the middle of the frames, the rest with the level.
      if (frame == 4)
        for (size_t i = 0; i < ids.size(); i += 2)
          level->GetEntityManager().RemoveEntity(level->FindEntity(ids[i]));
    }
    level.reset();
    scene.Update(0.25f, 200, cameras, true);
  }
  templates->ReleaseUnused(*assets);
  templates.reset();
  assets.reset();
  GcxFake::Log().clear();
  return 0;
}
