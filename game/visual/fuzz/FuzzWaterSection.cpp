// Fuzz target of the water part: the bytes are read as a water section over two water templates; the
// scene is updated with a camera, asked for water under a grid of boxes and spheres, and added to a
// render list on the recording device.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CWaterScene.h"
#include "game/visual/CWaterTemplates.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/visualwriter/CFmtWaterSectionWriter.h"

namespace {

struct WaterFuzzWorld {
  CDspView* view = nullptr;
  std::unique_ptr<Visual::CWaterTemplates> templates;
  std::unique_ptr<CDspMeshGrids> grids;
  WaterFuzzWorld() {
    D3D9Rec::ResetScript();
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings())) return;
    char folder[] = "/tmp/fuzz_water_XXXXXX";
    if (!mkdtemp(folder)) return;
    std::filesystem::current_path(folder);
    std::filesystem::create_directories("water");
    std::ofstream("water/list.txt") << "1 'calm' 'calm.txt'\n2 'rough' 'rough.txt'\n";
    std::ofstream("water/calm.txt") << "YOffset 0.1\n";
    std::ofstream("water/rough.txt") << "Wave 0.6 90.0 330.0 14.0\nWave 0.3 42.0 280.0 10.5\nYOffset 0.2\n";
    templates = std::make_unique<Visual::CWaterTemplates>("water\\", 50.0f);
    templates->Load("list.txt", nullptr);
    grids = std::make_unique<CDspMeshGrids>(4096, 8);
    view = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
    CMatMatrix43 camera;
    camera.SetLookAt({50, 0, -50}, {50, 60, 40}, {0, 1, 0});
    view->SetNearFar(1.0f, 1000.0f);
    view->SetCamera(camera, 1.2f);
  }
};

}  // namespace

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  for (uint8_t version : {1, 2, 3, 4}) {
    CFmtWaterSection section;
    section.version = version;
    CFmtWaterInstance w;
    w.id = 1;
    w.templateId = 1;
    w.columns = 4;
    w.rows = 4;
    w.cellSize = 25;
    section.instances.push_back(w);
    w.id = 2;
    w.templateId = 2;
    w.translation[0] = 100;
    section.instances.push_back(w);
    w.id = 3;
    w.templateId = 9;
    section.instances.push_back(w);
    const std::vector<uint8_t> bytes = CFmtWaterSectionWriter::Write(section);
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static WaterFuzzWorld world;
  if (!world.view) return 0;
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  Visual::CWaterScene scene(world.templates.get(), world.grids.get(), in, 0);
  scene.Update(0.016f, {}, 4294967294u);
  scene.Update(0.016f, {world.view->GetFrustum()}, 0);
  float s = 0, t = 0, b = 0;
  scene.GetReflectionPlane(false, &s, &t, &b);
  for (int i = -2; i < 12; ++i)
    for (int j = -2; j < 12; ++j) {
      CMatMatrix43 at;
      at.translation = CMatVector3(float(i) * 20.0f, 0.0f, -float(j) * 20.0f);
      Visual::CWaterHit hit;
      scene.QueryWater(CMatBox(CMatVector3(-1, -2, -1), CMatVector3(1, 1, 1)), at, hit);
      if (hit.submerged < 0.0f || hit.submerged > 1.0f) __builtin_trap();
      Visual::CWaterInstance* found = nullptr;
      scene.FindWaterAt(CMatSphere(3.0f, at.translation), &found);
    }
  CScnList list(64);
  list.BeginFrame(*world.view, 1.0f, 1.0f);
  scene.AddToRenderList(false, list, nullptr);
  scene.AddToRenderList(true, list, nullptr);
  return 0;
}
