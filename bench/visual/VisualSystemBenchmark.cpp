// The harbour through the visual system: the load of its whole visual section (to the end of the light
// maps' decoding) and one frame (the system's update, the terrain's preparation and the level added to the
// main render list) with 200 static entities on the quay, against the 1 ms frame budget, on the recording
// device and the scripted effects library.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseThread.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/physics/nx/CPskMainNX.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/CLevel.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CTemplateSet.h"
#include "game/visual/CWaterTemplates.h"
#include "game/visual/bk/CSystem.h"
#include "glowcraft/fake/GcxFake.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/scenewriter/CSceneBuild.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"
#include "tools/visualwriter/CTerrainBuild.h"
#include "tools/visualwriter/CVisualLevelBuild.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameBudgetSeconds = 1e-3;
// The grid below places these in ten rows of twenty.
constexpr int kEntities = 200;

// Missing parent folders are created first, because an output stream does not make them. The
// temporary stream closes at the end of its statement, so the file is complete on return.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void HarbourVisualFrame(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path sample = fs::path(EF_BENCH_SOURCE_DIR) / "sample";
  std::ifstream description(sample / "levels" / "harbour" / "harbour_visual.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(description)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> section;
  std::vector<CTerrainBuildImage> images;
  std::string error;
  // The section is built in memory from the sample's text before the display and the physics
  // exist, so this early return has nothing to release.
  if (!BuildVisualSection(text, (sample / "levels" / "harbour").string(), section, images, error)) {
    state.SkipWithError(("the harbour's section does not build: " + error).c_str());
    return;
  }
  // The data root: the water templates of the sample and one crate for every entity.
  const fs::path root = fs::temp_directory_path() / "bench_visual_system";
  // copy_file does not create folders, so they are made first. Overwriting lets the benchmark
  // start even if an interrupted run left its files behind.
  fs::create_directories(root / "configs" / "water");
  for (const char* name : {"main.txt", "harbour.txt"})
    fs::copy_file(sample / "configs" / "water" / name, root / "configs" / "water" / name,
                  fs::copy_options::overwrite_existing);
  SceneBuildDescription crate;
  // One tetrahedron with edges of 2 units serves twice, as the visible mesh and as the shadow
  // geometry.
  const std::string v = "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 0 0 2\nt 0 1 2\nt 0 2 3\nt 0 3 1\nt 1 3 2\n";
  ParseSceneDescription("meshfile 0\nsubmesh 1 0 0\n" + v + "shadow\n" + v, crate, error);
  WriteFile(root / "crate.crf", BuildSceneResource(crate));
  CFmtTemplatePackage package;
  // Id 1 is what the template set of the crates asks for, and the part's file name is the one
  // written to the root just above.
  CFmtTemplateRecord record;
  record.id = 1;
  record.name = "crate";
  record.parts = {{"default", 0, {"crate.crf"}}};
  package.groups = {CFmtTemplateGroup{0, {record}}};
  const std::vector<uint8_t> packageBytes = CFmtTemplatePackageWriter::Write(package);

  D3D9Rec::ResetScript();
  D3D9Rec::CurrentScript().logEnabled = false;
  if (!CDspMain::Create(nullptr, nullptr, false) || !CDspMain::Get()->Initialize(CDspDisplaySettings())) {
    state.SkipWithError("no display");
    return;
  }
  CDspMain* display = CDspMain::Get();
  // The physics is created before the system that receives it and released after the block that
  // holds the system.
  CPskMainNX* physics = new CPskMainNX(CMatVector3(0, -92, 0), "eng");
  GcxFake::Reset();
  {
    // The block destroys the system, the textures and the list before the physics and the display
    // are released.
    Visual::BK::CSystem system(root.string() + "/", false, physics);
    // The water and object templates are loaded before the level reads its section, and outside
    // the measured load time.
    system.GetWaterTemplates().Load("main.txt", nullptr);
    CBaseMemoryStreamIn packageIn(packageBytes.data(), uint32_t(packageBytes.size()), false, false);
    CBaseProgress progress;
    system.GetTemplateManager().LoadTemplates(packageIn, progress);
    CScnRenderTextures textures;
    display->BeginFrame();
    CDspView* view = display->CreateScreenView(0, 0xFFFFFFFF);
    CMatMatrix43 camera;
    camera.SetLookAt({150, 0, 80}, {150, 120, -80}, {0, 1, 0});
    view->SetNearFar(1.0f, 2000.0f);
    view->SetCamera(camera, 1.2f);
    const std::vector<CDspViewFrustum> cameras = {view->GetFrustum()};

    // The load, as the game runs it, to the end of the light maps' decoding.
    const auto loadStart = Clock::now();
    // The load time covers the level's creation, the reading, three updates and the wait for the
    // light maps.
    Visual::CLevel* level = system.CreateLevel(&progress);
    CBaseMemoryStreamIn in(section.data(), uint32_t(section.size()), false, false);
    const bool read = level->Read(in, CMatVector3(150, 0, 100), 100000.0f, 0, &progress);
    for (uint32_t frame = 0; frame < 3; ++frame)
      system.Update(0.0f, frame, {}, frame == 2, CMatVector3(150, 0, 100), 100000.0f, &textures);
    // Each poll sleeps 10 ms and then updates the system, for at most 3,000 polls or about 30 s.
    // It ends at once if the level has no light scene. The load time is therefore rounded up to
    // the polls: a decoding that needs 25 ms is seen at the third.
    for (int poll = 0;
         poll < 3000 && level->GetLightScene() && !level->GetLightScene()->GetCurrentLightMaps().IsDecoded();
         ++poll) {
      CBaseThread::Sleep(10);
      system.Update(0.0f, 3, {}, false, CMatVector3(150, 0, 100), 100000.0f, &textures);
    }
    // Taken before the crates are added, so "load_ms" covers the level alone.
    const double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
    if (!read) state.SkipWithError("the harbour's section does not read");

    // 200 crates on the quay, trie-placed.
    CBaseMemoryStreamOut setBytes;
    // The stream holds the five ids of a template set: the crate's, then four with all bits set.
    for (uint32_t id : {1u, ~0u, ~0u, ~0u, ~0u}) setBytes << id;
    CBaseMemoryStreamIn setIn(setBytes.GetBuffer(), setBytes.GetPosition(), false, false);
    Visual::CTemplateSet set;
    set.Read(system.GetTemplateManager(), setIn);
    for (int i = 0; i < kEntities; ++i) {
      CMatMatrix43 at;
      // The column is i % 20 and the row i / 20: i = 47 is column 7 of row 2, at x = 5 + 7 * 14.5
      // = 106.5 and z = 5 + 2 * 19 = 43.
      at.translation = CMatVector3(5.0f + 14.5f * float(i % 20), 0, 5.0f + 19.0f * float(i / 20));
      auto* e = new Visual::CStaticEntity(set, at, uint32_t(5000 + i), 0, true);
      e->SetFlag(Visual::CStaticEntity::kInTrie, true);
      e->SetRenderFlags(Visual::CStaticEntity::kRenderWithContext | Visual::CStaticEntity::kRenderReflection);
      level->GetEntityScene().AddStaticEntity(e);
      e->Release();
    }
    uint32_t stamp = 100;
    // Four updates run before the timing so that the first measured frame does not carry the work
    // of the newly added crates. They use stamps 101 to 104, and the loop goes on from 105.
    for (int i = 0; i < 4; ++i) system.Update(0.016f, ++stamp, cameras, true);
    CScnList list(4096);
    int records = 0;
    const auto t0 = Clock::now();
    // One frame in order: the system is updated, the terrain is prepared for the same frustum, the
    // list is begun for the view, and the level is added to it.
    for (auto _ : state) {
      system.Update(0.016f, ++stamp, cameras, false, CMatVector3(150, 0, 100), 100000.0f, &textures);
      level->PrepareTerrainFrame(cameras[0]);
      list.BeginFrame(*view, 0, 0);
      level->AddToRenderList(cameras[0], false, list, nullptr);
      records = list.GetRecordCount();
      benchmark::DoNotOptimize(records);
    }
    const double perFrame =
        std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
    state.counters["frame_us"] = perFrame * 1e6;
    // A frame of 0.5 ms gives 0.5, and a value above 1 is over the budget. The benchmark reports
    // it and does not fail on it.
    state.counters["budget_share"] = perFrame / kFrameBudgetSeconds;
    state.counters["load_ms"] = loadSeconds * 1e3;
    state.counters["records"] = double(records);
    state.counters["entities"] = double(level->GetEntityScene().GetEntityCount());
    // The view came from the display, so it is released before the display is.
    view->Release();
  }
  physics->Release();
  display->Release();
  fs::remove_all(root);
}
BENCHMARK(HarbourVisualFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
