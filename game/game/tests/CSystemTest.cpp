// The game system's frame: its steps in order with the scaled and the real time and the frame numbers the
// rules see, the pause hook, and the render that needs no level; then the harbour's load through its
// weighted steps on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/client/CNetwork.h"
#include "game/game/CLevel.h"
#include "game/game/CSystem.h"
#include "game/game/CWorldView.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tests/GameEntityFixture.h"
#include "game/game/tests/HarbourSample.h"
#include "game/logic/CSystem.h"
#include "game/logic/level/CLevel.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CLevel.h"
#include "game/visual/CLightMapWorker.h"
#include "game/visual/CLightMaps.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CSystem.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"
#include "tools/levelwriter/CLevelFileWriter.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"

namespace {

std::string Line(const char* what, float a, float b, uint32_t n) {
  std::ostringstream out;
  out << what << " " << a << " " << b << " " << n;
  return out.str();
}

class RecordingRules : public Logic::CSystem {
 public:
  explicit RecordingRules(std::vector<std::string>& log) : Logic::CSystem("/nonexistent/"), m_log(log) {}
  void Update(float dt, bool paused, int32_t reserved) override {
    m_log.push_back(Line("rules", dt, paused ? 1.0f : 0.0f, uint32_t(reserved)));
  }

 private:
  std::vector<std::string>& m_log;
};

class StillCamera : public Game::CCamera {
 public:
  void GetViewTransform(CMatMatrix43& out) const override { out = CMatMatrix43(); }
};

class RecordingGame : public Game::CSystem {
 public:
  explicit RecordingGame(const std::string& base = "/nonexistent/") : Game::CSystem(base) {
    InitWithSystems(nullptr, std::make_unique<RecordingRules>(log));
  }
  void StepLogic(float dt, uint32_t n) override { log.push_back(Line("logic", dt, 0.0f, n)); }
  void StepPresentation(float s, float dt, uint32_t n) override {
    log.push_back(Line("presentation", s, dt, n));
  }
  void CollectWorldViewItems(std::vector<Game::CWorldViewItem*>&) override { log.push_back("collect"); }
  const Game::CCamera& GetCamera() const override { return m_camera; }
  void OnPausedChanged(bool paused) override { log.push_back(paused ? "paused" : "resumed"); }
  void OnLoadConfig(CBaseProgress*) override { log.push_back("hook"); }

  std::vector<std::string> log;

 private:
  StillCamera m_camera;
};

// (label, depth) of every step begun, each once.
class StepLog : public CBaseProgress {
 public:
  void OnProgress() override {
    const auto step = std::make_tuple(GetLabel(), GetDepth(), GetWeight());
    if (GetDepth() > m_lastDepth) steps.push_back(step);
    m_lastDepth = GetDepth();
  }
  std::vector<std::tuple<std::string, uint32_t, float>> steps;

 private:
  uint32_t m_lastDepth = 0;
};

void RecordReport(void* context, uint32_t, uint32_t severity, const std::string& path) {
  static_cast<std::vector<std::pair<uint32_t, std::string>>*>(context)->push_back({severity, path});
}

}  // namespace

// The configuration's four files open in order under a base path longer than any fixed buffer; each
// missing one is a fatal report of severity 0, and the hook runs only when asked for.
TEST(GameSystem, TheConfigurationOpensItsFilesInOrderAndEachMissingOneIsFatal) {
  std::string base = ::testing::TempDir() + "game_system_config/";
  std::filesystem::remove_all(base);
  while (base.size() < 600) base += std::string(99, 'b') + "/";
  const std::vector<std::string> files = {"main.dsc", "configs/water/main_effects.txt",
                                          "configs/main_dynamicdecals.txt", "configs/main_moveeffects.txt"};
  std::filesystem::create_directories(base + "configs/water");
  auto writeAll = [&] {
    std::ofstream(base + files[0], std::ios::binary).write("\0\0\0\0\0\0\0\0\0\0", 10);
    for (size_t i = 1; i < files.size(); ++i) std::ofstream(base + files[i]) << "# none\n";
  };
  std::vector<std::pair<uint32_t, std::string>> reports;
  CFsFileSystem::Instance().SetErrorCallback(&reports, RecordReport);
  auto fileName = [](const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); };
  {
    writeAll();
    RecordingGame game(base);
    EXPECT_TRUE(game.LoadConfig("main", nullptr, false));
    EXPECT_TRUE(game.log.empty());
    EXPECT_TRUE(game.LoadConfig("main", nullptr, true));
    EXPECT_EQ(game.log, std::vector<std::string>{"hook"});
    EXPECT_TRUE(reports.empty());
    for (const std::string& missing : files) {
      writeAll();
      std::filesystem::remove(base + missing);
      reports.clear();
      EXPECT_FALSE(game.LoadConfig("main", nullptr, false)) << missing;
      ASSERT_EQ(reports.size(), 1u) << missing;
      EXPECT_EQ(reports[0].first, 0u);
      EXPECT_EQ(fileName(reports[0].second), fileName(missing));
      EXPECT_GT(reports[0].second.size(), 600u);
    }
    for (const std::string& file : files) std::filesystem::remove(base + file);
    reports.clear();
    EXPECT_FALSE(game.LoadConfig("main", nullptr, true));
    std::vector<std::string> order;
    for (const auto& r : reports) order.push_back(fileName(r.second));
    EXPECT_EQ(order, (std::vector<std::string>{"main.dsc", "main_effects.txt", "main_dynamicdecals.txt",
                                               "main_moveeffects.txt"}));
  }
  CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
  std::filesystem::remove_all(::testing::TempDir() + "game_system_config/");
}

TEST(GameSystem, TheFrameStepsInOrderAndAPauseStopsOnlyTheScaledTime) {
  struct Case {
    bool paused;
    float scale;
    float dt;
    float s;
  };
  for (const Case& c :
       {Case{false, 2.0f, 0.5f, 1.0f}, Case{true, 2.0f, 0.5f, 0.0f}, Case{false, 0.0f, 0.25f, 0.0f}}) {
    RecordingGame game;
    game.SetTimeScale(c.scale);
    game.SetPaused(c.paused);
    game.log.clear();
    game.Update(c.dt, 100000.0f, 7, 0);
    const std::vector<std::string> expected = {Line("logic", c.dt, 0.0f, 107),
                                               Line("rules", c.s, c.paused ? 1.0f : 0.0f, 107),
                                               Line("presentation", c.s, c.dt, 107)};
    EXPECT_EQ(game.log, expected) << c.paused << " " << c.scale;
    EXPECT_TRUE(game.IsFrameReady());
  }
}

TEST(GameSystem, ThePauseHookRunsOnlyOnAChange) {
  RecordingGame game;
  game.SetPaused(false);
  game.SetPaused(true);
  game.SetPaused(true);
  game.SetPaused(false);
  EXPECT_EQ(game.log, (std::vector<std::string>{"paused", "resumed"}));
  EXPECT_FALSE(game.IsPaused());
}

TEST(GameSystem, RenderWithoutALevelCollectsAndDrawsNothingOfALevel) {
  RecordingGame game;
  game.Render(nullptr, 1);
  game.UnloadLevel();
  game.Render(nullptr, 2);
  EXPECT_EQ(game.log, (std::vector<std::string>{"collect", "collect"}));
  EXPECT_EQ(game.GetGameLevel(), nullptr);
}

// Two starts of the harbour: the same steps at the same depths and weights each time, the old level gone
// before the new one is read, "Init Level" and "First Work" left open for the caller, who ends them. The
// frame then renders on the recording device, and still does after the level is left.
TEST(GameSystem, TheHarbourLoadsThroughItsWeightedStepsTwiceAlike) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  // Before any configuration or level the frame draws no level.
  CDspMain::Get()->BeginFrame();
  game.Render(nullptr, 0);
  CDspMain::Get()->EndFrame();
  ASSERT_TRUE(game.LoadConfig("main", nullptr, 1));
  std::vector<std::tuple<std::string, uint32_t, float>> first;
  for (int start = 0; start < 2; ++start) {
    StepLog progress;
    progress.BeginStep(1.0f, "Start");
    ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, false, &progress));
    // The tactical set-up's four steps stay open inside "Init Level", and the first work nests in them.
    EXPECT_EQ(progress.GetDepth(), 7u);
    EXPECT_EQ(progress.GetLabel(), "First Work");
    while (progress.GetDepth() > 1) progress.EndStep();
    const std::vector<std::tuple<std::string, uint32_t, float>> expected = {
        {"Start", 1, 1.0f},
        {"Level", 2, 0.2f},
        {"Visual Level", 3, 0.2f * 0.6f},
        {"Game Level", 3, 0.2f * 0.4f},
        {"Logic Level", 3, 0.2f * 0.6f},
        {"Assets", 2, 0.7f},
        {"Frustums", 2, 0.05f},
        {"Environment", 2, 0.05f},
        {"Decoding Lightmaps", 2, 0.05f},
        {"Init Level", 2, 0.05f},
        {"Load dynamics", 3, 0.05f * 0.05f},
        {"Load combat resources", 4, 0.05f * 0.05f * 0.05f},
        {"Load weapon resources", 5, 0.05f * 0.05f * 0.05f * 0.05f},
        {"Creating combat", 6, 0.05f * 0.05f * 0.05f * 0.05f * 0.05f},
        {"First Work", 7, 0.05f * 0.05f * 0.05f * 0.05f * 0.05f * 0.05f}};
    std::vector<std::tuple<std::string, uint32_t, float>> top;
    for (const auto& s : progress.steps)
      if (std::get<1>(s) <= 7) top.push_back(s);
    // The visual reader's own steps nest deeper; these are the game's.
    std::vector<std::tuple<std::string, uint32_t, float>> game_steps;
    for (const auto& s : top)
      for (const auto& e : expected)
        if (std::get<0>(s) == std::get<0>(e)) game_steps.push_back(s);
    ASSERT_EQ(game_steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(std::get<0>(game_steps[i]), std::get<0>(expected[i]));
      EXPECT_EQ(std::get<1>(game_steps[i]), std::get<1>(expected[i])) << std::get<0>(expected[i]);
      EXPECT_FLOAT_EQ(std::get<2>(game_steps[i]), std::get<2>(expected[i])) << std::get<0>(expected[i]);
    }
    if (start == 0) first = game_steps;
    EXPECT_EQ(game_steps, first);
    ASSERT_NE(game.GetGameLevel(), nullptr);
    EXPECT_GT(game.GetGameLevel()->GetEntityManager().GetStaticCount(), 0u);
  }
  game.Update(0.0f, 100000.0f, 1, 1);
  game.Update(1.0f / 60.0f, 100000.0f, 2, 0);
  EXPECT_TRUE(game.IsFrameReady());
  // The frame as the client's loop runs it.
  auto frame = [&game](uint32_t n) {
    D3D9Rec::CurrentLog()->Clear();
    EXPECT_TRUE(CDspMain::Get()->BeginFrame());
    game.Render(nullptr, n);
    CDspMain::Get()->EndFrame();
    return D3D9Rec::CurrentLog()->draws.size();
  };
  EXPECT_GT(frame(2), 0u);
  // The player pause adds the glow pass after the post effects: colour without alpha while it draws, then
  // all four again as the frame's last colour mask.
  const DWORD rgb = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE;
  const DWORD all = rgb | D3DCOLORWRITEENABLE_ALPHA;
  auto masks = [] {
    std::vector<DWORD> out;
    for (const D3D9Rec::Call& c : D3D9Rec::CurrentLog()->calls)
      if (c.op == D3D9Rec::Op::SetRenderState && c.args[0] == D3DRS_COLORWRITEENABLE)
        out.push_back(c.args[1]);
    return out;
  };
  frame(3);
  const std::vector<DWORD> plain = masks();
  game.SetPlayerPaused(true);
  EXPECT_TRUE(game.IsPaused());
  ASSERT_NE(game.GetWorldView(), nullptr);
  EXPECT_TRUE(game.GetWorldView()->GetGlow());
  frame(4);
  const std::vector<DWORD> glow = masks();
  ASSERT_GE(glow.size(), 2u);
  EXPECT_EQ(glow[glow.size() - 2], rgb);
  EXPECT_EQ(glow.back(), all);
  EXPECT_NE(glow, plain);
  game.SetPlayerPaused(false);
  EXPECT_FALSE(game.GetWorldView()->GetGlow());
  game.UnloadLevel();
  EXPECT_EQ(game.GetGameLevel(), nullptr);
  game.Update(1.0f / 60.0f, 100000.0f, 3, 0);
  EXPECT_EQ(frame(3), 0u);
  // The game then ends with a level loaded: the level goes before the systems it refers to.
  StepLog last;
  ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, true, &last));
  EXPECT_TRUE(game.IsNight());
}

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HasStep(const StepLog& log, const std::string& label) {
  for (const auto& s : log.steps)
    if (std::get<0>(s) == label) return true;
  return false;
}

// The loose files a test writes under "bin_win32" go into a folder of its own, so that the tests running
// at the same time, which read the same names from the sample archives, never meet them. The archives
// stay mounted through their open handles.
class PrivateWorkingFolder {
 public:
  explicit PrivateWorkingFolder(const std::string& name) : m_previous(std::filesystem::current_path()) {
    m_folder = std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder);
    std::filesystem::current_path(m_folder);
  }
  ~PrivateWorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
    std::filesystem::remove_all(m_folder, ec);
  }
  PrivateWorkingFolder(const PrivateWorkingFolder&) = delete;
  PrivateWorkingFolder& operator=(const PrivateWorkingFolder&) = delete;

 private:
  std::filesystem::path m_previous, m_folder;
};

}  // namespace

// The harbour written as a level file of each version from its built parts, with a first bollard that
// stands only at night and state chunks for both bollards, loaded one after another without leaving:
// version 0 reads no logic part and no flag byte, the rules' bounds become the terrain's box where the
// logic part is read, the night-only bollard reads its chunk before it goes by day, and each load takes
// the place of the last.
TEST(GameSystem, EachVersionOfTheLevelFileLoadsAndTheOtherVariantGoesAfterItsState) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  const std::string parts = std::string(EF_SAMPLE_DATA_DIR) + "/../sample_parts/";
  CLevelFileParts level;
  level.visual = ReadBytes(parts + "harbour.visual");
  level.logic = ReadBytes(parts + "harbour.logic");
  ASSERT_FALSE(level.visual.empty());
  ASSERT_FALSE(level.logic.empty());
  const char* source = std::getenv("EF_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream list(std::string(source) + "/sample/levels/harbour/harbour_entities.txt");
  const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
  CFmtLevelEntities entities;
  std::string error;
  ASSERT_TRUE(CFmtEntityFileWriter::ParseLevelEntities(text, entities, error)) << error;
  // Every record makes an entity with a visual one, so each has its chunk, in record order.
  for (CFmtEntityRecord& r : entities.records) {
    if (r.id == 1011) r.variants = 2;
    entities.states.push_back(r.id == 1011   ? EntityKeyChunk(10)
                              : r.id == 1012 ? EntityKeyChunk(20)
                                             : std::vector<uint8_t>{0});
  }
  // The list's own night-only records stand at night only, as 1011 now does.
  size_t byDay = 0, byNight = 0;
  for (const CFmtEntityRecord& r : entities.records) {
    byDay += (r.variants & 1u) != 0;
    byNight += (r.variants & 2u) != 0;
  }
  ASSERT_TRUE(CLevelFileWriter::TakeEntityFile(CFmtEntityFileWriter::WriteLevelEntities(entities), level));
  // The writer refuses an entity part that does not end where its state block says.
  for (size_t drop : {size_t(1), level.entities.size() - 3}) {
    CLevelFileParts cut = level;
    cut.entities.resize(cut.entities.size() - drop);
    EXPECT_FALSE(CLevelFileWriter::SetVersion(cut, 1)) << drop;
    EXPECT_EQ(cut.version, 2) << drop;
  }

  PrivateWorkingFolder folder("level_versions");
  std::filesystem::create_directories("bin_win32/levels");
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  ASSERT_TRUE(game.LoadConfig("main", nullptr, 1));
  for (uint8_t version : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
    CLevelFileParts file = level;
    ASSERT_TRUE(CLevelFileWriter::SetVersion(file, version));
    const std::string name = "version" + std::to_string(version) + ".lvl";
    const std::vector<uint8_t> bytes = CLevelFileWriter::Write(file);
    std::ofstream("bin_win32/levels/" + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    for (int variant : {0, 1}) {
      const std::string what = name + " variant " + std::to_string(variant);
      StepLog progress;
      ASSERT_TRUE(game.LoadLevel(name, CMatVector3(0, 0, 0), 100000.0f, variant, &progress)) << what;
      EXPECT_EQ(HasStep(progress, "Logic Level"), version >= 1) << what;
      EXPECT_TRUE(HasStep(progress, "First Work")) << what;
      Game::CLevel* loaded = game.GetGameLevel();
      ASSERT_NE(loaded, nullptr) << what;
      // The level is this load's: its version, and below its variant's entities (consecutive loads differ
      // in one or the other; the old level's address may well come back for the new one).
      EXPECT_EQ(loaded->GetVersion(), version) << what;
      // Only this load's entities stand in the scene.
      Visual::CEntityScene& scene = game.GetVisual()->GetLevel()->GetEntityScene();
      EXPECT_EQ(scene.GetEntityCount(), variant == 1 ? byNight : byDay) << what;
      EXPECT_EQ(loaded->GetEntityManager().GetStaticCount(), scene.GetEntityCount()) << what;
      EXPECT_EQ(loaded->FindEntity(1011) != nullptr, variant == 1) << what;
      if (variant == 1) EXPECT_EQ(EntityKeyA(scene, 1011), 10) << what;
      EXPECT_EQ(EntityKeyA(scene, 1012), 20) << what;
      ASSERT_NE(scene.FindStaticEntity(1001), nullptr) << what;
      EXPECT_EQ(scene.FindStaticEntity(1001)->GetRenderFlags(), version >= 2 ? 4 : 0) << what;
      // The rules' level: read with its doors and bounded by the terrain, or left empty in version 0.
      const Logic::CLevel* rules = game.GetLogicSystem()->GetLevel();
      ASSERT_NE(rules, nullptr) << what;
      std::vector<Logic::CObject*> markers;
      for (int16_t type = 0; type < rules->GetTypeCount(); ++type) rules->GetObjectsOfType(type, markers);
      EXPECT_EQ(markers.empty(), version == 0) << what;
      const CMatBox& terrain = game.GetVisual()->GetTerrain().GetWorld()->GetBounds();
      const CMatVector3 lo = version >= 1 ? terrain.min : CMatVector3(-0.5f, -0.5f, -0.5f);
      const CMatVector3 hi = version >= 1 ? terrain.max : CMatVector3(0.5f, 0.5f, 0.5f);
      EXPECT_EQ(rules->GetBoundsMin().x, lo.x) << what;
      EXPECT_EQ(rules->GetBoundsMin().y, lo.y) << what;
      EXPECT_EQ(rules->GetBoundsMin().z, lo.z) << what;
      EXPECT_EQ(rules->GetBoundsMax().x, hi.x) << what;
      EXPECT_EQ(rules->GetBoundsMax().y, hi.y) << what;
      EXPECT_EQ(rules->GetBoundsMax().z, hi.z) << what;
      if (version >= 1) EXPECT_GT(hi.x - lo.x, 100.0f) << what;
    }
  }
  game.UnloadLevel();
  std::error_code ec;
  std::filesystem::remove_all("bin_win32", ec);
}

namespace {

// Stops the light-map workers of the level being loaded as its first step after the reading, so that no
// page it asked for is ever decoded; counts the redraws of the wait.
class StallingProgress : public StepLog {
 public:
  explicit StallingProgress(Game::BK::CSystem& game) : m_game(game) {}
  void OnProgress() override {
    StepLog::OnProgress();
    if (GetLabel() == "Decoding Lightmaps") {
      const auto now = std::chrono::steady_clock::now();
      if (waitRedraws++ == 0) firstRedraw = now;
      lastRedraw = now;
    }
    if (m_stalled || GetLabel() != "Frustums") return;
    m_stalled = true;
    Visual::CLightMaps& maps = m_game.GetVisual()->GetLevel()->GetLightScene()->GetCurrentLightMaps();
    // The workers end, and what they finished before is dropped: the pages asked for stay undecoded.
    for (size_t i = 0; i < maps.GetWorkerCount(); ++i) {
      Visual::CLightMapWorker* worker = maps.GetWorker(i);
      worker->Stop();
      static_cast<CBaseThread*>(worker)->Stop(CBaseThread::kInfinite);
      std::vector<Visual::CLightMapWorker::Result> dropped;
      worker->TakeResults(dropped);
    }
  }
  int waitRedraws = 0;
  std::chrono::steady_clock::time_point firstRedraw, lastRedraw;

 private:
  Game::BK::CSystem& m_game;
  bool m_stalled = false;
};

}  // namespace

// A light-map set whose workers never deliver: the wait ends after its time, the pages still pending
// get the default texture, a line says how many, and the level's set-up goes on.
TEST(GameSystem, ALightMapSetThatNeverDecodesEndsTheWaitAndTheLoadGoesOn) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  ASSERT_TRUE(game.LoadConfig("main", nullptr, 1));
  game.SetLightMapWaitLimit(0.5f);
  Win32::ClearMessageSinks();
  StallingProgress progress(game);
  ASSERT_TRUE(game.LoadLevel("harbour.lvl", CMatVector3(0, 0, 0), 100000.0f, 1, &progress));
  EXPECT_EQ(progress.GetLabel(), "First Work");
  // The step's begin and end and a redraw a poll, over the half second and not much more, however long
  // each poll's visual update takes.
  EXPECT_GE(progress.waitRedraws, 2 + 1);
  const double waited = std::chrono::duration<double>(progress.lastRedraw - progress.firstRedraw).count();
  EXPECT_GE(waited, 0.45);
  EXPECT_LT(waited, 5.0);
  Visual::CLightMaps& maps = game.GetVisual()->GetLevel()->GetLightScene()->GetCurrentLightMaps();
  EXPECT_TRUE(maps.IsDecoded());
  size_t defaults = 0;
  for (const auto& [id, page] : maps.GetPages()) defaults += page.usesDefault ? 1 : 0;
  EXPECT_GT(defaults, 0u);
  const std::string line = "Decoding Lightmaps: " + std::to_string(defaults) + " pages not decoded in time\n";
  const std::vector<std::string>& output = Win32::GetDebugOutput();
  EXPECT_NE(std::find(output.begin(), output.end(), line), output.end()) << line;
  game.UnloadLevel();
}

// A description file cut short, or one whose count or name length claims more than it holds, is the
// fatal data error of severity 0, like a missing one.
TEST(GameSystem, ACutOrLyingDescriptionFileIsTheFatalDataError) {
  HarbourSampleWorld world;
  ASSERT_TRUE(world.Ready()) << "the sample archives are built with the tests";
  const std::vector<uint8_t> whole = ReadSampleFile("bin_win32\\main.dsc");
  ASSERT_GT(whole.size(), 40u);
  std::vector<std::pair<uint32_t, std::string>> reports;
  CFsFileSystem::Instance().SetErrorCallback(&reports, RecordReport);
  PrivateWorkingFolder folder("cut_descriptions");
  std::filesystem::create_directories("bin_win32");
  Client::CNetwork network("bin_win32\\", "", false);
  Game::BK::CSystem game("bin_win32\\", "", nullptr, &network);
  ASSERT_TRUE(game.Init(0));
  std::vector<uint8_t> longCount = whole, longName = whole;
  for (int i = 0; i < 4; ++i) longCount[1 + i] = 0xFF;
  for (int i = 0; i < 4; ++i) longName[1 + 4 + 5 + i] = 0xFF;  // the first name's length
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"cut", std::vector<uint8_t>(whole.begin(), whole.end() - 3)},
      {"long count", longCount},
      {"long name", longName}};
  for (const auto& [what, bytes] : cases) {
    std::ofstream("bin_win32/main.dsc", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    reports.clear();
    EXPECT_FALSE(game.LoadConfig("main", nullptr, 1)) << what;
    ASSERT_EQ(reports.size(), 1u) << what;
    EXPECT_EQ(reports[0], (std::pair<uint32_t, std::string>{0, "bin_win32\\main.dsc"})) << what;
  }
  CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
  std::error_code ec;
  std::filesystem::remove_all("bin_win32", ec);
}
