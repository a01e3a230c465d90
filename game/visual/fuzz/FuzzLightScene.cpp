// Fuzz target of the light-scene part: the bytes are read as the light scene of the day or the night
// variant; its light maps are asked for and decoded on the workers, registered by Update on the recording
// device, and the lamps are added to a render list at a few times. Each input gets a time budget.
#include <chrono>
#include <memory>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseThread.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CPgfCodec.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/visualwriter/CFmtLightSceneWriter.h"

namespace {

struct LightFuzzWorld {
  CDspView* view = nullptr;
  std::unique_ptr<CScnRenderTextures> textures;
  LightFuzzWorld() {
    D3D9Rec::ResetScript();
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings()))
      return;
    view = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
    textures = std::make_unique<CScnRenderTextures>();
  }
};

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  CFmtLightScene scene;
  scene.variants = {CFmtLightSceneWriter::DefaultSettings(0), CFmtLightSceneWriter::DefaultSettings(1)};
  CFmtLightParameter p;
  p.name = "lamp";
  p.kind = 1;
  p.variantMask = 3;
  p.groups = {
      {{1, 1, 1, 2, 1, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1, 0.6f, 0.3f, 0}, {0, 0, 0, 0.5f, 0.2f, 0.1f, 0}}};
  scene.parameters.push_back(p);
  CFmtLightInstance l;
  l.name = "a";
  scene.instances.push_back(l);
  l.name = "b";
  l.intensity = -0.5f;
  scene.instances.push_back(l);
  std::vector<uint8_t> pixels(8 * 8 * 4, 90);
  CPgfCodec codec(false);
  codec.Encode(pixels.data(), 0, 8, 8, 4, 0, true);
  CFmtLightMapPage page;
  page.id = 4;
  page.max[0] = page.max[1] = page.max[2] = 10;
  page.image.assign(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  scene.lightMaps = {CFmtLightSceneWriter::WriteLightMapSet(4, {page}),
                     CFmtLightSceneWriter::WriteLightMapSet(2, {page})};
  const std::vector<uint8_t> bytes = CFmtLightSceneWriter::WriteLightScene(scene);
  seeds.emplace_back(bytes.begin(), bytes.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LightFuzzWorld world;
  if (!world.view || size == 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  CBaseMemoryStreamIn in(data + 1, uint32_t(size - 1), false, false);
  Visual::CLightScene scene(in, data[0] % 8, 2);
  Visual::CLightMaps& maps = scene.GetCurrentLightMaps();
  world.textures->ClearIds();
  maps.RequestInSphere(CMatVector3(0, 0, 0), 1.0e6f);
  while (!maps.IsDecoded() && std::chrono::steady_clock::now() < deadline) {
    maps.Update(CMatVector3(0, 0, 0), 1.0e6f, world.textures.get());
    CBaseThread::Sleep(1);
  }
  maps.GiveUpPending(world.textures.get());
  CScnList list(64);
  for (float t : {0.0f, 0.5f, 1.0e7f}) {
    list.BeginFrame(*world.view, t, t);
    scene.AddLights(nullptr, list);
  }
  world.textures->ClearIds();
  return 0;
}
