// Fuzz target of the game part of a level file: the input is the version byte, the entity records and the
// state block, read into a game level over a real entity manager, the configuration's fixed descriptions
// (mesh, clip, effect, body and shadow kinds, and ids it does not know) and an entity scene of its own.
// The templates load, the states apply and the other variant goes; then frames update the level and the
// scene and fill a render list that is drawn on the recording device. Each input gets a time budget.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnList.h"
#include "game/game/CDescriptionRegistry.h"
#include "game/game/CEntity.h"
#include "game/game/CLevel.h"
#include "game/game/fuzz/GameFuzzTemplates.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CTemplateSet.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"

namespace {

struct World {
  GameFuzzTemplates game;
  std::unique_ptr<Game::CDescriptionRegistry> registry;
  CDspView* view = nullptr;
  bool ready = false;

  World() {
    if (!game.Start()) return;
    const std::vector<uint8_t> dsc = CFmtEntityFileWriter::WriteDescriptions(GameFuzzKinds());
    registry = std::make_unique<Game::CDescriptionRegistry>(*game.templates);
    CBaseMemoryStreamIn dscIn(dsc.data(), uint32_t(dsc.size()), false, false);
    if (!registry->Load(dscIn)) return;
    view = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
    if (!view) return;
    CMatMatrix43 camera;
    camera.SetLookAt({0, 5, 20}, {0, 0, 0}, {0, 1, 0});
    view->SetNearFar(1.0f, 1000.0f);
    view->SetCamera(camera, 1.2f);
    ready = true;
  }
};

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (uint8_t version : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
    CFmtLevelEntities level;
    level.version = version;
    for (uint32_t i = 0; i < 7; ++i) {
      CFmtEntityRecord r;
      r.description = 1 + i % 6;  // 6 is no description
      r.id = 1000 + i;
      r.position[0] = float(i) * 3.0f - 9.0f;
      r.variants = i % 3 == 2 ? 2 : 3;
      r.flags = uint8_t(i % 2 ? 0x4 : 0x9);
      level.records.push_back(r);
      CBaseMemoryStreamOut state;
      state << uint8_t(i % 2) << uint8_t(1) << uint8_t(1) << uint8_t(1) << int32_t(i) << int32_t(i + 1);
      for (int f = 0; f < 8; ++f) state << float(f);
      level.states.emplace_back(state.GetBuffer(), state.GetBuffer() + state.GetPosition());
    }
    seeds.push_back(VisualFuzzBytes(CFmtEntityFileWriter::WriteLevelEntities(level)));
  }
  seeds.push_back(VisualFuzzBytes(CFmtEntityFileWriter::WriteLevelEntities(CFmtLevelEntities())));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (!world.ready || size < 1 || size > (1u << 16)) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  {
    Visual::CEntityScene scene;
    CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
    auto level = std::make_unique<Game::CLevel>(*world.registry, scene, in, data[size - 1] & 1);
    world.game.LoadAssets();
    scene.Update(0.0f, 4294967294u, {}, false);
    for (uint32_t frame = 0; frame < 3; ++frame) scene.Update(0.0f, frame, {}, frame == 2);
    level->ApplyEntityStates();
    level->ApplyEntityStates();  // a second call finds nothing left to apply
    const std::vector<CDspViewFrustum> cameras = {world.view->GetFrustum()};
    CDspContext context;
    for (uint32_t frame = 0; frame < 4 && std::chrono::steady_clock::now() < deadline; ++frame) {
      level->Update(0.25f);
      scene.Update(0.25f, 100 + frame, cameras, true);
      CDspMain::Get()->BeginFrame();
      CScnList list(64);
      list.BeginFrame(*world.view, 0, 0);
      scene.AddToRenderList(cameras[0], false, list, &context);
      list.EndCollect();
      list.RenderPass(*world.view);
      CDspMain::Get()->EndFrame();
    }
    level.reset();
    scene.Update(0.25f, 200, cameras, true);
  }
  world.game.Release();
  return 0;
}
