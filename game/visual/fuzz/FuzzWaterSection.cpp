// Fuzz target of the water part: the bytes are read as a water section over two water templates; the
// scene is updated with a camera, asked for water under a grid of boxes and spheres, and added to a
// render list on the recording device. The templates come from an archive mounted in memory: the working
// folder stays where the fuzzer keeps its corpus.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CWaterScene.h"
#include "game/visual/CWaterTemplates.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/visualwriter/CFmtWaterSectionWriter.h"

namespace {

// The display, the two templates the seeds name (1 calm, 2 with waves) and a camera over them. A world
// that cannot be built stops the target at its first input: every input would miss the reader.
struct WaterFuzzWorld {
  std::string failure;
  std::string archive;
  std::unique_ptr<CFsPak> pak;
  CDspView* view = nullptr;
  std::unique_ptr<Visual::CWaterTemplates> templates;
  std::unique_ptr<CDspMeshGrids> grids;
  WaterFuzzWorld() {
    D3D9Rec::ResetScript();
    D3D9Rec::CurrentScript().logEnabled = false;
    if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings())) {
      failure = "the recording display does not start";
      return;
    }
    CFmtPakWriter writer;
    writer.AddFile("water\\list.txt", "1 'calm' 'calm.txt'\n2 'rough' 'rough.txt'\n");
    writer.AddFile("water\\calm.txt", "YOffset 0.1\n");
    writer.AddFile("water\\rough.txt", "Wave 0.6 90.0 330.0 14.0\nWave 0.3 42.0 280.0 10.5\nYOffset 0.2\n");
    archive = writer.Write(false);
    pak = std::make_unique<CFsPak>(archive.data(), archive.size(), false);
    if (!CFsFileSystem::Instance().MountPak(pak.get())) {
      failure = "the templates' archive does not mount";
      return;
    }
    templates = std::make_unique<Visual::CWaterTemplates>("water\\", 50.0f);
    templates->Load("list.txt", nullptr);
    if (!templates->Find(1) || !templates->Find(2)) {
      failure = "the water templates 1 and 2 do not load";
      return;
    }
    grids = std::make_unique<CDspMeshGrids>(4096, 8);
    view = CDspMain::Get()->CreateScreenView(0, 0xFFFFFFFF);
    if (!view) {
      failure = "the recording display makes no view";
      return;
    }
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
  if (!world.failure.empty()) {
    std::fprintf(stderr, "fuzz_water_section: %s\n", world.failure.c_str());
    std::abort();
  }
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
