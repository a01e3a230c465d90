// The scenario driver: a data root built from the sample's sources, the client system on the headless
// faces, the statements run through the client's transitions, the event log and the final hash.
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/CRulesRunAudio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <time.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/input/CCntrlMain.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/sound/CSndMain.h"
#include "engine/ui/CUITemplates.h"
#include "game/client/CCursor.h"
#include "game/client/CInterfaceHost.h"
#include "game/client/CSystem.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CSystem.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/CMainSteam.h"
#include "game/network/CNetworkContentKey.h"
#include "game/network/content/CManager.h"
#include "tools/uiwriter/CUIDescription.h"
// The device whose counters a run sets frame by frame, as the input tests do.
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskRaycastHit.h"
#include "engine/scene/CEftManager.h"
#include "game/client/CLoadingScreen.h"
#include "game/client/CNetwork.h"
#include "game/game/CEntity.h"
#include "game/game/CEntityDescription.h"
#include "game/game/CLevel.h"
#include "game/game/CMoveEffectManager.h"
#include "game/game/CWorldView.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CAIDecisionLog.h"
#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/CBrainPlan.h"
#include "game/logic/ai/CGroupPath.h"
#include "game/logic/ai/CPathGroup.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldClock.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/network/CMain.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CWorld.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/steam/SteamClient.h"
#include "platform/steam/SteamUniverse.h"
#include "platform/win32/WinCrt.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinRegistry.h"
#include "tools/gridbuild/CGridWriter.h"
#include "tools/imagebuild/CImageBuild.h"
#include "tools/levelwriter/CLevelDescription.h"
#include "tools/levelwriter/CLevelSectionWriter.h"
#include "tools/navbuild/CNavBuild.h"
#include "tools/paktool/CContentSampleBuild.h"
#include "tools/pfxwriter/CFmtPostEffectWriter.h"
#include "tools/visualwriter/CVisualSampleBuild.h"

#ifndef EF_RULESRUN_SOURCE_DIR
#define EF_RULESRUN_SOURCE_DIR "."
#endif

namespace RulesRun {

using namespace Logic::BK;

namespace {

constexpr float kRulesRunStep = 1.0f / 60.0f;
constexpr float kRulesRunMapStep = 0.25f;
constexpr int32_t kRulesRunFirstSaveNumber = 50;

// The game names files with backslashes; the standard streams want the host's slashes.
std::string RulesRunHostPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string ReadRulesRunFile(const std::string& path) {
  std::ifstream in(RulesRunHostPath(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteRulesRunFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(RulesRunHostPath(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

std::vector<uint8_t> BuildRulesRunNav(const std::string& scenePath, std::string& error) {
  std::istringstream scene(ReadRulesRunFile(scenePath));
  CNavBuild build;
  CNavBuildSettings settings;
  if (scene.str().empty() || !ReadNavBuildScene(scene, build, settings, error)) {
    if (error.empty()) error = "cannot read " + scenePath;
    return {};
  }
  return build.BuildNavigationFile(settings);
}

// The harbour's cover grid as the sample build makes it: the scene's boxes stand in the physics while the
// probes run.
bool BuildRulesRunGrid(const std::vector<uint8_t>& section, const std::string& scenePath,
                       const std::string& out) {
  CPskMain* physics = CPskMain::Create(CMatVector3(0, -92, 0));
  CPskMain* previous = g_pPskMain;
  g_pPskMain = physics;
  CPskMaterial* material = physics->CreateMaterial("rulesrun");
  std::istringstream scene(ReadRulesRunFile(scenePath));
  std::string line;
  while (std::getline(scene, line)) {
    std::istringstream in(line);
    std::string word;
    CMatVector3 lo, hi;
    if (!(in >> word) || word != "box" || !(in >> lo.x >> lo.y >> lo.z >> hi.x >> hi.y >> hi.z)) continue;
    CPskActorLayout* layout = physics->CreateActorLayout("box", true, false, 0);
    layout->AddBox(material, (hi - lo) * 0.5f, CMatMatrix43());
    physics->CreateActor(layout, CMatMatrix43(CMatMatrix33(), (lo + hi) * 0.5f));
    layout->Release();
  }
  bool ok = false;
  {
    Navigation::CNavMeshRECAST mesh("level");
    Logic::CLevel level(&mesh, 11);
    CBaseMemoryStreamIn in(section.data(), uint32_t(section.size()), false, false);
    if (level.Read(in, out, nullptr)) {
      CGrid grid(&mesh);
      grid.Build();
      CBaseMemoryStreamOut bytes;
      WriteGridFile(bytes, grid);
      ok = WriteRulesRunFile(
          out, std::vector<uint8_t>(bytes.GetBuffer(), bytes.GetBuffer() + bytes.GetPosition()));
    }
  }
  g_pPskMain = previous;
  physics->Release();
  return ok;
}

// A plain data root from the sample's sources: the configuration texts, the strategic map's mesh, the
// harbour's level file (with its logic section and tiles) and its grid, the two post-effect sequences, the
// template package with the meshes it names and, with `characters`, the soldiers' figures, clips and
// ragdolls, so that their eyes and hit parts follow their skeletons.
bool BuildRulesRunData(const std::string& sample, const std::string& data, bool characters,
                       std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* sub : {"configs", "levels", "postfx"}) fs::create_directories(data + "/" + sub, ec);
  if (!fs::is_directory(sample + "/configs")) {
    error = "no sample content at " + sample;
    return false;
  }
  for (const auto& entry : fs::directory_iterator(sample + "/configs")) {
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), data + "/configs/" + entry.path().filename().string(),
                    fs::copy_options::overwrite_existing, ec);
  }
  const std::vector<uint8_t> world = BuildRulesRunNav(sample + "/world/main_worldnavmesh.txt", error);
  if (world.empty() || !WriteRulesRunFile(data + "/configs/main_worldnavmesh.nav", world)) return false;

  CLevelDescription description;
  if (!ReadLevelDescription(ReadRulesRunFile(sample + "/levels/harbour/harbour_logic.txt"), description,
                            error))
    return false;
  description.section.navigation = BuildRulesRunNav(sample + "/levels/harbour/harbour.txt", error);
  if (description.section.navigation.empty()) return false;
  const std::vector<uint8_t> section = CLevelSectionWriter::Write(description.section);
  if (!BuildRulesRunGrid(section, sample + "/levels/harbour/harbour.txt", data + "/levels/harbour.ngrid")) {
    error = "cannot build the harbour's grid";
    return false;
  }
  for (const char* name : {"fadein", "combat_hud"}) {
    CFmtPfxSequence sequence;
    if (!CFmtPostEffectWriter::Parse(ReadRulesRunFile(sample + "/postfx/" + name + ".txt"), sequence, error))
      return false;
    if (!WriteRulesRunFile(data + "/postfx/" + name + ".pfx", CFmtPostEffectWriter::Write(sequence)))
      return false;
  }
  if (!BuildContentSample(sample, data, kNetworkContentKey, error)) return false;
  // The combat screen's minimap draws the world map's tiles around the level ("wmap<column>_<row>.dds",
  // "ao_" before them for the second map), from the folder the display searches for a bare name.
  for (const char* prefix : {"", "ao_"}) {
    const std::string source = sample + "/images/worldmap/" + prefix + "wmap.txt";
    ImageBuild::Image picture;
    if (!ImageBuild::Parse(ReadRulesRunFile(source), &picture, &error)) {
      error = source + ": " + error;
      return false;
    }
    const std::vector<ImageBuild::Image> tiles = ImageBuild::CutTiles(picture, 4);
    if (tiles.empty()) {
      error = source + ": the world map does not cut into 4 x 4 tiles";
      return false;
    }
    fs::create_directories(data + "/textures", ec);
    for (int column = 0; column < 4; ++column)
      for (int row = 0; row < 4; ++row)
        if (!WriteRulesRunFile(data + "/textures/" + prefix + "wmap" + std::to_string(column) + "_" +
                                   std::to_string(row) + ".dds",
                               ImageBuild::WriteDds(tiles[size_t(column * 4 + row)]))) {
          error = "cannot write the world map's tiles into " + data + "/textures";
          return false;
        }
  }
  // The level file carries the logic section beside the visual one.
  if (!BuildVisualSample(sample, data, error, &section)) return false;
  return !characters || BuildCharacterSample(sample, data, error);
}

// The sight cones and the pointer's previews take the template library's text colours (own, own
// highlighted, hostile, hostile highlighted), handed to the game as its desktop hands them over. The
// driver's data root carries no interface, so the library is read from the sample's descriptions.
bool SetRulesRunConeColours(const std::string& sample, Game::BK::CSystem& game, std::string& error) {
  namespace fs = std::filesystem;
  std::vector<std::string> files = {sample + "/ui/interface.txt"};
  std::error_code ec;
  std::vector<std::string> families;
  for (const auto& entry : fs::directory_iterator(sample + "/ui/interface", ec))
    if (entry.is_regular_file() && entry.path().extension() == ".txt")
      families.push_back(entry.path().string());
  std::sort(families.begin(), families.end());
  files.insert(files.end(), families.begin(), families.end());
  CFmtUIWriter writer;
  for (const std::string& file : files) {
    if (!fs::is_regular_file(file)) {
      error = "no interface library description at " + file;
      return false;
    }
    if (!ParseUIDescription(ReadRulesRunFile(file), writer, error)) {
      error = file + ": " + error;
      return false;
    }
  }
  const std::string bytes = writer.Write();
  CUITemplates library;
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  if (!library.Load(in)) {
    error = "the interface library of " + sample + " does not load: " + library.GetLoadError();
    return false;
  }
  const int32_t coneColours[4] = {17, 16, 18, 19};
  uint32_t packed[4] = {};
  for (int i = 0; i < 4; ++i)
    packed[i] = Client::Interface::CUITemplatesLookup::GetTextColor(coneColours[i], library).first;
  game.SetColors(packed);
  return true;
}

void IgnoreRulesRunExit(int) {}

// A Picture statement's camera, standing in for the game's own through its still frame.
class RulesRunStillCamera : public Game::CCamera {
 public:
  RulesRunStillCamera(const CMatMatrix43& transform, float angle) : m_transform(transform) { fov = angle; }
  void GetViewTransform(CMatMatrix43& out) const override { out = m_transform; }

 private:
  CMatMatrix43 m_transform;
};

// The headless clock: it moves with the frames the driver runs and a millisecond with every reading, so
// the loops that wait on the timer (the fades, the loading screen) end.
std::atomic<int64_t> g_rulesRunCounter{0};
constexpr int64_t kRulesRunCounterFrequency = 1000000000;
constexpr int64_t kRulesRunCounterReading = 1000000;

int64_t RulesRunCounter() {
  return g_rulesRunCounter.fetch_add(kRulesRunCounterReading) + kRulesRunCounterReading;
}

// The tick count a shot's deviation is seeded from has a clock of its own, in nanoseconds: it moves with the
// frames and a millisecond with each of its readings, which only the rules make. The counter above also
// moves with every reading of the loading screen, the fades and the light-map wait, whose number depends on
// the level's content and on how fast the workers decode; seeded from it, every later shot would draw
// differently.
std::atomic<int64_t> g_rulesRunTicks{0};

uint32_t RulesRunTickCount() {
  return uint32_t((g_rulesRunTicks.fetch_add(kRulesRunCounterReading) + kRulesRunCounterReading) /
                  kRulesRunCounterReading);
}

std::string RulesRunClock(uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "day %u %02u:%02u", seconds / 86400 + 1, seconds / 3600 % 24,
                seconds / 60 % 60);
  return text;
}

// The calling thread's processor time: what a frame costs on one core, whatever else the machine runs.
double RulesRunThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string RulesRunNumber(float v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f", double(v));
  return text;
}

// The AI soldiers' decisions as log lines: alert changes with their cause, started plans (behaviour and
// command types; an attack names its target), refused attacks with their reason and calls for help with
// who answers.
class CRulesRunDecisions : public Logic::BK::CAIDecisionLog {
 public:
  CRulesRunDecisions(std::vector<std::string>& log, const float& clock, Logic::BK::CSystem*& rules)
      : m_log(log), m_clock(clock), m_rules(rules) {}

  void OnAlertChanged(const CPlayer& soldier, int32_t from, int32_t to, const std::string& cause) override {
    m_log.push_back(Prefix(soldier) + "alert " + std::to_string(from) + " -> " + std::to_string(to) + " " +
                    GetAlertLevelName(to) + (cause.empty() ? "" : ": " + cause));
  }

  void OnPlanStarted(const CPlayer& soldier, const CBrainPlan& plan) override {
    m_refused.erase(soldier.GetId());
    std::string line = Prefix(soldier) + "plan " + GetBehaviourName(plan.behaviour) + " commands";
    for (const CPlayerCommand& c : plan.commands) {
      line += " " + std::to_string(c.type);
      if (c.type == CMD_ATTACK_PLAYER || c.type == CMD_MELEE_ATTACK) line += " " + Name(c.first);
    }
    m_log.push_back(line);
  }

  // Once for each reason until the soldier starts a plan: he thinks again several times a second.
  void OnAttackRefused(const CPlayer& soldier, const char* why) override {
    std::string& last = m_refused[soldier.GetId()];
    if (last == why) return;
    last = why;
    m_log.push_back(Prefix(soldier) + "attack refused: " + why);
  }

  void OnHelpCalled(const CSharedCommand& call, const std::vector<int32_t>& answering) override {
    std::string line = "t " + RulesRunNumber(m_clock) + " ai " + std::to_string(call.callerId) + " " +
                       Name(call.callerId) + " calls for help kind " + std::to_string(call.kind) +
                       ", heard by " + std::to_string(call.heard.size()) + ", answered by";
    if (answering.empty()) line += " nobody";
    for (size_t i = 0; i < answering.size(); ++i) line += (i ? ", " : " ") + Name(answering[i]);
    m_log.push_back(line);
  }

 private:
  std::string Prefix(const CPlayer& soldier) const {
    return "t " + RulesRunNumber(m_clock) + " ai " + std::to_string(soldier.GetId()) + " " +
           soldier.GetCharacter().name + " ";
  }

  std::string Name(int32_t id) const {
    CSystemLevelInstance* level = m_rules ? m_rules->GetLevelInstance() : nullptr;
    const CPlayer* p = level ? level->GetCombat().GetPlayer(id) : nullptr;
    return p ? p->GetCharacter().name : "soldier " + std::to_string(id);
  }

  std::vector<std::string>& m_log;
  const float& m_clock;
  Logic::BK::CSystem*& m_rules;
  std::map<int32_t, std::string> m_refused;
};

// Folds a frame's calls on the display into a running digest: each call's kind, arguments and constants
// and each draw's counts and render states, never an object's address.
uint64_t DigestDrawLog(uint64_t digest, const D3D9Rec::Log& log) {
  const auto fold = [&digest](const void* bytes, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i) digest = (digest ^ b[i]) * 1099511628211ull;
  };
  for (const D3D9Rec::Call& call : log.calls) {
    // A buffer is made when the first object that needs it reaches the device, which a frame that draws the
    // same may meet in another order: what is drawn counts, not when its storage was made.
    if (call.op == D3D9Rec::Op::CreateResource) continue;
    fold(&call.op, sizeof(call.op));
    // Handles and addresses passed as arguments differ from run to run.
    if (call.op != D3D9Rec::Op::SetTexture && call.op != D3D9Rec::Op::SetStreamSource &&
        call.op != D3D9Rec::Op::SetIndices && call.op != D3D9Rec::Op::SetRenderTarget &&
        call.op != D3D9Rec::Op::SetDepthStencilSurface && call.op != D3D9Rec::Op::CreateResource &&
        call.op != D3D9Rec::Op::StretchRect && call.op != D3D9Rec::Op::UpdateSurface &&
        call.op != D3D9Rec::Op::GetRenderTargetData)
      fold(call.args, sizeof(call.args));
    if (!call.data.empty()) fold(call.data.data(), call.data.size() * sizeof(float));
  }
  for (const D3D9Rec::DrawRecord& draw : log.draws) {
    const uint32_t counts[6] = {uint32_t(draw.type), uint32_t(draw.baseVertex),
                                draw.minIndex,       draw.vertexCount,
                                draw.primitiveCount, draw.indexed ? draw.startIndex : draw.startVertex};
    fold(counts, sizeof(counts));
    fold(draw.renderStates, sizeof(draw.renderStates));
  }
  return digest;
}

class CRulesRunner {
 public:
  CRulesRunner(const SScenario& scenario, const SRunOptions& options, SRunResult& result)
      : m_scenario(scenario), m_options(options), m_result(result), m_log(result.log) {}

  ~CRulesRunner() {
    if (m_root.empty()) return;  // refused before the set-up began
    m_system.reset();
    m_audio.reset();
    if (m_ownDisplay && CDspMain::Get()) CDspMain::Get()->Release();
    if (m_glFace) D3D9GL::Uninstall();
    m_cursor.reset();
    m_network.reset();
    Network::CMain::DestroyInstance();
    if (m_steamStarted) Steam::Shutdown();
    if (g_pPskMain) {
      g_pPskMain->Release();
      g_pPskMain = nullptr;
    }
    Win32::SetExitProcessHook(m_previousExit);
    CEftManager::SetEffectsShown(true);
    if (m_counterHooked) {
      Win32::SetPerformanceCounterHook(m_previousCounter, kRulesRunCounterFrequency);
      Win32::SetTickCountHook(m_previousTicks);
    }
    std::error_code ec;
    if (!m_options.savesFolder.empty()) {
      std::filesystem::create_directories(m_options.savesFolder, ec);
      std::filesystem::copy(
          m_root + "/saves", m_options.savesFolder,
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
      if (ec)
        std::fprintf(stderr, "rulesrun: cannot copy the savegames to %s: %s\n", m_options.savesFolder.c_str(),
                     ec.message().c_str());
    }
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }

  bool Run() {
    if (!Setup()) return false;
    size_t first = 0;
    if (m_options.loadBytes) {
      // Everything up to the first save came from the loaded game.
      while (first < m_scenario.statements.size() && m_scenario.statements[first].keyword != "Save") ++first;
      ++first;
      if (!LoadFromBytes()) return false;
      m_saves = 1;
    }
    for (size_t i = first; i < m_scenario.statements.size() && !m_stopped; ++i) {
      if (!Execute(m_scenario.statements[i])) return false;
    }
    Finish();
    if (m_audio) m_result.audioClock = m_audio->GetClockPoints();
    return !m_frameFailed;
  }

 private:
  bool Fail(const std::string& why) {
    m_result.error = why;
    return false;
  }

  static bool DisplayPresent() {
    const char* x = std::getenv("DISPLAY");
    return x != nullptr && *x != 0 && D3D9GL::Available();
  }

  bool Setup() {
    // A window was asked for: without one to show, the run is refused before anything starts.
    if (m_options.window && !CDspMain::Get() && !DisplayPresent()) return Fail("no display");
    char pattern[] = "/tmp/ef_rulesrun_XXXXXX";
    if (!::mkdtemp(pattern)) return Fail("cannot make a temporary folder");
    m_root = pattern;
    std::string error;
    if (!BuildRulesRunData(m_options.sampleFolder, m_root + "/data", m_options.characters, error))
      return Fail(error);
    if (m_options.audio.on && !BuildRulesRunSounds(m_options.sampleFolder, m_root + "/data", error))
      return Fail(error);
    std::filesystem::create_directories(m_root + "/saves");
    m_previousExit = Win32::SetExitProcessHook(IgnoreRulesRunExit);
    CEftManager::SetEffectsShown(m_options.effects);
    g_rulesRunCounter = 0;
    m_previousCounter = Win32::SetPerformanceCounterHook(RulesRunCounter, kRulesRunCounterFrequency);
    g_rulesRunTicks = 0;
    m_previousTicks = Win32::SetTickCountHook(RulesRunTickCount);
    m_counterHooked = true;
    Win32::SetRegistryStore(nullptr);
    Win32::GetMemoryRegistry().Clear();
    CGameRegistryKey("BrennockEF\\gamesettings").WriteDword("disable_intro", 1);
    // A fresh platform client per run, so each run's store holds only what that run reported.
    Network::CMain::DestroyInstance();
    m_steamStarted = Steam::Init();
    m_network = std::make_unique<Client::CNetwork>(m_root + "\\data\\", m_root + "\\saves\\", false,
                                                   m_root + "\\data\\");
    m_cursor = std::make_unique<Client::CCursor>(nullptr);
    // The level's meshes load into the display's buffers: the recording display comes first, as on screen.
    if (!CDspMain::Get()) {
      // Pictures want the GL face: with an X server the display draws there (offscreen), else it records.
      bool pictures = false;
      for (const SStatement& s : m_scenario.statements) pictures = pictures || s.keyword == "Picture";
      pictures = pictures || !m_options.framesAt.empty() || !m_options.pauseFrames.empty();
      const bool display = DisplayPresent();
      if ((pictures || m_options.window) && display) {
        D3D9GL::Options gl;
        gl.hiddenWindow = !m_options.window;
        m_glFace = D3D9GL::Install(gl);
      }
      m_window = m_options.window && m_glFace;
      if (m_options.window && !m_window) return Fail("no display");
      // The window keeps no log of the calls it draws: nobody reads it, and it cost the main thread a copy
      // of every constant upload and a digest pass each frame.
      D3D9Rec::Script& script = D3D9Rec::CurrentScript();
      const bool logged = script.logEnabled;
      script.logEnabled = logged && !m_window;
      const bool started =
          CDspMain::Create(nullptr, nullptr, false) && CDspMain::Get()->Initialize(CDspDisplaySettings());
      script.logEnabled = logged;
      if (!started) return Fail("the display did not start");
      m_ownDisplay = true;
    }
    if (m_options.audio.on) m_audio = std::make_unique<CRulesRunAudio>(m_options.audio, m_root + "\\data\\");
    m_system = std::make_unique<Client::CSystem>(m_root + "\\saves\\", m_cursor.get(), m_root + "\\data\\",
                                                 m_network.get());
    if (!m_system->GetGameSystem() || !m_system->GetGameSystem()->GetRules())
      return Fail("the game system did not start");
    m_game = m_system->GetGameSystem();
    m_rules = m_game->GetRules();
    m_rules->GetArmy().GetController().SetDecisionLog(&m_decisions);
    m_desktop = m_system->GetInterfaceHost()->GetDesktop();
    if (!SetRulesRunConeColours(m_options.sampleFolder, *m_game, error)) return Fail(error);
    if (Client::CLoadingScreen* loading = m_system->GetLoadingScreen())
      loading->SetStepListener([this](const std::string& label, float weight, uint32_t depth) {
        LogLoadStep(label, weight, depth);
      });
    m_system->Start();
    m_orders.Seed(m_options.randomOrders);
    return true;
  }

  CWorld* World() const { return m_rules->GetWorld(); }

  // The level load's stages, from "Level" to "First Work", with their weights and their direct parts
  // indented below them.
  // "First Work" ends the load's list as a part of "Init Level", however deep the set-up steps it opens
  // nest it.
  void LogLoadStep(const std::string& label, float weight, uint32_t depth) {
    if (label == "Level") m_loadDepth = depth;
    const bool last = label == "First Work" && m_loadDepth != 0 && depth > m_loadDepth;
    if (last) depth = m_loadDepth + 1;
    if (m_loadDepth == 0 || depth < m_loadDepth || depth > m_loadDepth + 1) return;
    char text[32];
    std::snprintf(text, sizeof(text), " %.2f", double(weight));
    m_log.push_back("load " + std::string(2 * (depth - m_loadDepth), ' ') + label + text);
    if (last) m_loadDepth = 0;
  }

  void WatchWorld() {
    if (CWorld* world = World()) {
      world->SetBlockObserver([this](EClockBlock block) {
        if (block == EClockBlock::Hour) m_log.push_back("clock " + RulesRunClock(World()->seconds));
      });
    }
  }

  // The content descriptors are read on the loader's worker from the first network update on: the packages
  // they describe count for the new game (a package's welcome mail and goods), so they are waited for.
  void WaitForContent() {
    auto* main = dynamic_cast<Network::CMainSteam*>(Network::GetMain());
    if (!main) return;
    for (int i = 0; i < 30000 && main->GetContent().AreDescriptorsPending(); ++i) {
      m_network->Update(0.0f);
      if (main->GetContent().AreDescriptorsPending()) Win32::Sleep(1);
    }
    for (int32_t id : main->GetContent().GetContentIds()) {
      if (auto item = main->GetContent().GetContent(id))
        m_log.push_back("content " + std::to_string(id) + " \"" + item->GetDescriptor().name + "\"");
    }
  }

  bool NewGame() {
    WaitForContent();
    // The C runtime generator as a fresh process has it, so two runs in one process play alike.
    Win32::srand(1);
    m_rules->SelectContent(nullptr, false, false);
    m_rules->GetOptions().difficulty = m_scenario.difficulty;
    m_rules->GetRandom().Seed(m_options.seed ? m_options.seed : m_scenario.seed);
    m_rules->NewGame();
    if (!World()) return Fail("no world after the new game");
    m_openingMoney = World()->GetFinances().money;
    m_invariants.openingMoney = m_openingMoney;
    m_knownSaves = SavesFingerprint();
    m_desktop->SwitchModule(Client::Interface::kModuleStrategicMap);
    WatchWorld();
    m_log.push_back("new game seed " + std::to_string(m_options.seed ? m_options.seed : m_scenario.seed) +
                    " difficulty " + std::to_string(m_scenario.difficulty) + " money " +
                    std::to_string(m_openingMoney));
    return true;
  }

  bool LoadFromBytes() {
    const int32_t number = kRulesRunFirstSaveNumber;
    if (!WriteRulesRunFile(m_rules->GetSavegames().GetFileName(number), *m_options.loadBytes))
      return Fail("cannot write the savegame to load");
    m_system->LoadSavegame(number);
    if (!m_system->GetLoadFailure().empty() || !World()) return Fail("load: " + m_system->GetLoadFailure());
    if (m_options.afterLoad) m_options.afterLoad(*m_rules);
    WatchWorld();
    if (m_options.loadUnsaved) ApplyUnsaved(*m_options.loadUnsaved);
    m_knownSaves = SavesFingerprint();
    m_invariants.openingMoney = m_openingMoney = World()->GetFinances().money;
    m_log.push_back("loaded " + RulesRunClock(World()->seconds));
    // What the loaded game already had is no news.
    m_battles = World()->GetBattles().size();
    m_pending = World()->GetPendingEntry() != nullptr;
    Observe();
    return true;
  }

  SUnsavedState CaptureUnsaved() const {
    SUnsavedState s;
    CWorld& world = *World();
    s.compression = world.compression;
    s.savedCompression = world.savedCompression;
    s.fraction = world.fraction;
    s.moveCounter = world.moveCounter;
    s.crtSeed = world.seconds ^ 0x5EEDu;
    s.levelClock = m_clock;
    s.paused = m_game->IsPlayerPaused();
    s.counter = g_rulesRunCounter.load();
    s.ticks = g_rulesRunTicks.load();
    for (const auto& c : world.GetCharacters()) {
      SUnsavedState::SCharacterTimers t;
      t.id = c->playerId;
      const float values[7] = {c->staminaRestTimer, c->bleedingTimer,  c->dyingTimer, c->stunTimer,
                               c->gasExposure,      c->gasDamageTimer, c->gasBuildUp};
      std::copy(std::begin(values), std::end(values), t.timers);
      t.flags = c->flags;
      s.characters.push_back(t);
    }
    return s;
  }

  void ApplyUnsaved(const SUnsavedState& s) {
    CWorld& world = *World();
    world.compression = s.compression;
    world.savedCompression = s.savedCompression;
    world.fraction = s.fraction;
    world.moveCounter = s.moveCounter;
    Win32::srand(s.crtSeed);
    m_clock = s.levelClock;
    m_game->SetPlayerPaused(s.paused);
    g_rulesRunCounter = s.counter;
    g_rulesRunTicks = s.ticks;
    for (const SUnsavedState::SCharacterTimers& t : s.characters) {
      CWorldCharacter* c = world.FindCharacterById(t.id);
      if (!c) continue;
      float* fields[7] = {&c->staminaRestTimer, &c->bleedingTimer,  &c->dyingTimer, &c->stunTimer,
                          &c->gasExposure,      &c->gasDamageTimer, &c->gasBuildUp};
      for (int i = 0; i < 7; ++i) *fields[i] = t.timers[i];
      c->flags = t.flags;
    }
  }

  CPlayer* FindSoldier(const std::string& name) const {
    CSystemLevelInstance* level = m_rules->GetLevelInstance();
    if (!level) return nullptr;
    for (const auto& [id, player] : level->GetCombat().GetPlayers()) {
      if (player->GetCharacter().name == name) return player;
    }
    return nullptr;
  }

  static bool IsDown(const CPlayer& p) {
    return (p.GetCharacter().flags & (CHARFLAG_DEAD | CHARFLAG_DYING)) != 0;
  }

  // Where the soldier stands once its current and queued orders are done: what planning shows the player.
  CMatVector3 PlannedPosition(const CPlayer& soldier) const {
    const CPlayerControlLocal* control = m_rules->GetArmy().FindLocalControlConst(soldier.GetId());
    if (!control) return soldier.GetPosition();
    CPlayerPose pose;
    return control->PredictPose(pose).GetPosition();
  }

  // The targets of the attacks the player's soldiers have now or queued.
  std::set<int32_t> TargetedSoldiers() const {
    std::set<int32_t> out;
    for (const CPlayerControlLocal* control : m_rules->GetArmy().GetLocalControls()) {
      const auto add = [&](const CPlayerCommand& c) {
        if (c.type == CMD_ATTACK_REPEATED || c.type == CMD_ATTACK_PLAYER) out.insert(c.first);
      };
      add(control->GetCurrent());
      for (const CPlayerCommand& c : control->GetQueue()) add(c);
    }
    return out;
  }

  // The nearest living enemy no attack of the player's is aimed at yet (any, when all are).
  CPlayer* NearestEnemy(const CPlayer& from) const {
    const std::set<int32_t> taken = TargetedSoldiers();
    CPlayer* free = NearestEnemyOf(from, &taken);
    return free ? free : NearestEnemyOf(from, nullptr);
  }

  CPlayer* NearestEnemyOf(const CPlayer& from, const std::set<int32_t>* skip) const {
    const CMatVector3 at = PlannedPosition(from);
    CPlayer* best = nullptr;
    float bestDistance = 1e30f;
    for (const auto& [id, player] : m_rules->GetLevelInstance()->GetCombat().GetPlayers()) {
      if (player->GetSide() == from.GetSide() || player->GetSide() == 5 || player->GetSide() == 4 ||
          IsDown(*player) || (skip && skip->count(id)))
        continue;
      const CMatVector3 d = player->GetPosition() - at;
      const float distance = d.x * d.x + d.z * d.z;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = player;
      }
    }
    return best;
  }

  int32_t ItemIdByNumber(int32_t kind, int32_t number) const {
    std::vector<CCombatItem*> items;
    m_rules->GetLevelInstance()->GetCombat().GetCombatItemsOfKind(items, kind);
    for (CCombatItem* item : items) {
      if (kind == ITEMKIND_DOOR && static_cast<CCombatItemDoor*>(item)->GetNumber() == number)
        return item->GetId();
    }
    if (kind != ITEMKIND_DOOR && number >= 1 && size_t(number) <= items.size())
      return items[size_t(number - 1)]->GetId();
    return -1;
  }

  bool SoldierOrder(const SStatement& s) {
    CPlayer* soldier = FindSoldier(s.words[0]);
    if (!soldier || IsDown(*soldier)) {
      // A fallen or absent soldier takes no orders; the scenario goes on.
      m_log.push_back("t " + RulesRunNumber(m_clock) + " order " + s.words[0] + " " + s.keyword +
                      ": not standing");
      return true;
    }
    CPlayerControlLocal* control = m_rules->GetArmy().FindLocalControl(soldier->GetId());
    if (!control) return Fail("line " + std::to_string(s.line) + ": " + s.words[0] + " is not the player's");
    const std::string& k = s.keyword;
    const size_t queued = control->GetQueue().size();
    if (k == "Plan") {
      control->SetPlanning(s.numbers[0] != 0.0f);
    } else if (k == "Goto") {
      const CMatVector3 to(s.numbers[0], soldier->GetPosition().y, s.numbers[1]);
      if (!m_options.mouse || !MouseGoto(*control, to)) control->QueueGoto(to);
    } else if (k == "Door") {
      control->QueueHandleDoor(int32_t(s.numbers[1]), ItemIdByNumber(ITEMKIND_DOOR, int32_t(s.numbers[0])));
    } else if (k == "Ladder") {
      control->QueueAccessLadder(ItemIdByNumber(ITEMKIND_LADDER, int32_t(s.numbers[0])));
    } else if (k == "Grenade") {
      // Thrown from where the queued orders leave the soldier, as planning shows it.
      control->QueueThrowGrenade(CMatVector3(s.numbers[0], 0, s.numbers[1]), PlannedPosition(*soldier), 1.0f);
    } else if (k == "Attack") {
      CPlayer* target = s.words[1] == "nearest" ? NearestEnemy(*soldier) : FindSoldier(s.words[1]);
      if (!target) {
        m_log.push_back("t " + RulesRunNumber(m_clock) + " order " + s.words[0] + " attack: no target");
        return true;
      }
      control->QueueAttackRepeated(target->GetId(), 1);
    } else if (k == "Wait") {
      control->QueueWait(s.numbers[0]);
    } else if (k == "Approach") {
      // The player clicks the ground a few steps short of the target.
      CPlayer* target = s.words[1] == "nearest" ? NearestEnemy(*soldier) : FindSoldier(s.words[1]);
      if (!target) {
        m_log.push_back("t " + RulesRunNumber(m_clock) + " order " + s.words[0] + " approach: no target");
        return true;
      }
      const CMatVector3 from = PlannedPosition(*soldier);
      CMatVector3 to = target->GetPosition();
      CMatVector3 d = from - to;
      d.y = 0.0f;
      const float length = std::sqrt(d.x * d.x + d.z * d.z);
      if (length > 1e-3f) to += d * (std::min(length, s.numbers.empty() ? 4.0f : s.numbers[0]) / length);
      control->QueueGoto(to);
    }
    FollowSoldier(*soldier);
    if (k != "Plan") {
      m_log.push_back("t " + RulesRunNumber(m_clock) + " order " + s.words[0] + " " + k + " queue " +
                      std::to_string(control->GetQueue().size()) +
                      (control->GetQueue().size() == queued && control->IsPlanning() ? " (full)" : ""));
    }
    return true;
  }

  // The camera goes to the soldier the last order named and follows him from then on, as a player's view
  // stays with the soldier he is handling.
  void FollowSoldier(const CPlayer& soldier) {
    Game::BK::CCameraController& camera = m_game->GetCameraController();
    if (camera.GetFocusSoldier() != soldier.GetId())
      m_log.push_back("t " + RulesRunNumber(m_clock) + " camera on " + soldier.GetCharacter().name);
    camera.Focus(soldier.GetPosition(), soldier.GetId());
  }

  // Each level frame the camera's goal moves on with the followed soldier, wherever he walks or falls.
  void KeepCameraOnSoldier() {
    if (const CPlayer* soldier = FollowedSoldier())
      m_game->GetCameraController().Focus(soldier->GetPosition(), soldier->GetId());
  }

  // The soldier the camera follows while he is in the level, else none.
  const CPlayer* FollowedSoldier() const {
    const int32_t id = m_game->GetCameraController().GetFocusSoldier();
    if (id < 0 || !InLevel()) return nullptr;
    const auto& players = m_rules->GetLevelInstance()->GetCombat().GetPlayers();
    const auto it = players.find(id);
    return it == players.end() ? nullptr : it->second;
  }

  // The player's clicks for a move: the soldier's digit selects him, then a right click with the cursor
  // over the point. False when the mouse control cannot give it (no squad slot, nothing under the cursor).
  bool MouseGoto(CPlayerControlLocal& control, const CMatVector3& to) {
    Game::BK::CPlayerControlMouse* mouse = m_game->GetMouseControl();
    Logic::BK::CPlayerSquad* squad = mouse ? mouse->GetCurrentSquad() : nullptr;
    if (!squad) return false;
    int digit = 0;
    for (size_t i = 0; i < squad->members.GetCount() && i < 6; ++i)
      if (squad->members.GetAt(i) == &control) digit = int(i) + 1;
    if (digit == 0) return false;
    const CCamBase& camera = m_game->GetCameraController().GetCamera().orbit;
    float x = 0, y = 0;
    if (!mouse->GetProjection().ScreenPoint(camera, to, x, y)) return false;
    if (!m_mouseInput) m_mouseInput = std::make_unique<CScriptedInput>();
    CScriptedInput& input = *m_mouseInput;
    const uint32_t counter = control.GetCounter();
    input.m_cursorX = int32_t(x);
    input.m_cursorY = int32_t(y);
    const auto frame = [&] {
      static const Game::BK::CCombat::PlayerMap kNone;
      mouse->SetInput(&input);
      mouse->Update(m_game->GetCombat() ? m_game->GetCombat()->GetPlayers() : kNone, kRulesRunStep, &camera,
                    m_rules, true, true);
      mouse->SetInput(nullptr);
      for (int32_t& key : input.m_keys) key = CCntrlMain::AdvanceCounter(key, false);
      for (int32_t& button : input.m_buttons) button = CCntrlMain::AdvanceCounter(button, false);
    };
    input.m_keys[digit] = 1;
    frame();
    input.m_buttons[1] = 1;
    frame();
    input.m_buttons[1] = -1;
    frame();
    const bool given = control.GetCounter() != counter;
    m_log.push_back("t " + RulesRunNumber(m_clock) + " mouse " + std::to_string(digit) + " at " +
                    std::to_string(int32_t(x)) + "," + std::to_string(int32_t(y)) +
                    (given ? " queued" : " refused"));
    return given;
  }

  bool Link(const SStatement& s) {
    CPlayer* a = FindSoldier(s.words[0]);
    CPlayer* b = FindSoldier(s.words[1]);
    CPlayerControlLocal* ca = a ? m_rules->GetArmy().FindLocalControl(a->GetId()) : nullptr;
    CPlayerControlLocal* cb = b ? m_rules->GetArmy().FindLocalControl(b->GetId()) : nullptr;
    if (!ca || !cb || ca->GetQueue().empty() || cb->GetQueue().empty()) {
      m_log.push_back("t " + RulesRunNumber(m_clock) + " link " + s.words[0] + " + " + s.words[1] +
                      ": nothing to link");
      return true;
    }
    m_rules->GetArmy().GetLinks().LinkPair(a->GetId(), ca->GetQueue().back().id, b->GetId(),
                                           cb->GetQueue().back().id);
    m_log.push_back("t " + RulesRunNumber(m_clock) + " link " + s.words[0] + " + " + s.words[1]);
    return true;
  }

  // A soldier hostile to the player's side still standing in the level.
  bool HasLivingEnemies() const {
    for (const auto& [id, player] : m_rules->GetLevelInstance()->GetCombat().GetPlayers()) {
      if (player->IsActive() && !IsDown(*player) && GetSideRelation(0, player->GetSide()) == RELATION_HOSTILE)
        return true;
    }
    return false;
  }

  bool InLevel() const {
    return m_rules->GetLevelInstance() && m_desktop->GetModule() == Client::Interface::kModuleCombat;
  }

  // One frame through the client: the map or the level.
  void Frame(float dt) {
    const bool level = InLevel();
    const int64_t step = int64_t(double(dt) * double(kRulesRunCounterFrequency));
    g_rulesRunCounter += step;
    g_rulesRunTicks += step;
    const Game::BK::CTacticalOptions& interruptions = m_game->GetTacticalOptions();
    const uint32_t releases = interruptions.GetReleaseCount(), killCams = interruptions.GetKillCamStarts();
    if (m_audio) m_audio->Frame(dt);
    if (level) KeepCameraOnSoldier();
    if (m_options.soundLog) HearSteps();
    const double updateStart = RulesRunThreadSeconds();
    m_system->Update(dt);
    const double updateSeconds = RulesRunThreadSeconds() - updateStart;
    if (interruptions.GetReleaseCount() != releases && !interruptions.GetCurrentPauses().empty())
      m_log.push_back("auto pause " + std::to_string(interruptions.GetCurrentPauses().front().index) +
                      " at " + RulesRunNumber(m_clock));
    if (interruptions.GetKillCamStarts() != killCams)
      m_log.push_back("kill camera at " + RulesRunNumber(m_clock));
    // The game's tick updates the online services after the client system.
    m_network->Update(dt);
    const bool clockMoves = level && InLevel() && !m_game->IsPlayerPaused();
    if (clockMoves) m_clock += dt;
    if (m_options.levelClock) *m_options.levelClock = m_clock;
    if (m_audio) m_audio->NoteLevelClock(m_clock, clockMoves);
    if (level && InLevel()) WatchCombat();
    LogSteps();
    if (level && InLevel()) TakeDueFrames();
    if (level && InLevel() && (m_window || m_options.present)) {
      m_result.updateSeconds += updateSeconds;
      m_frameUpdateSeconds = updateSeconds;
      Present();
      TakePauseFrame();
    }
    if (level) {
      ++m_result.levelSteps;
      if (m_options.afterStep) m_options.afterStep(*m_rules);
      if (m_options.randomOrders) RandomOrders();
    }
    Observe();
    if (m_options.check) Check();
  }

  // The level's move effects tell where each step they play lands; the log gets it once the frame's
  // clock has moved, as the combat's lines do.
  void HearSteps() {
    Game::CMoveEffectManager* move = m_game->GetMoveEffectManager();
    if (move == nullptr || move == m_stepsFrom) return;
    m_stepsFrom = move;
    move->SetPlayedListener([this](const CMatVector3& at) { m_steps.push_back(at); });
  }

  // Steps are short sounds: their times go to the hundredth.
  void LogSteps() {
    for (const CMatVector3& at : m_steps) {
      char time[32];
      std::snprintf(time, sizeof(time), "%.2f", double(m_clock));
      std::string line = "t " + std::string(time) + " step at " + RulesRunNumber(at.x) + " " +
                         RulesRunNumber(at.y) + " " + RulesRunNumber(at.z);
      // How far the listener (the camera) is from it: the distance the mixer fades the step by.
      if (const CSndMain* sound = CSndMain::Get())
        line += " from " + RulesRunNumber((at - sound->GetListener().translation).Length());
      m_log.push_back(line);
    }
    m_steps.clear();
  }

  // Each shot wears the weapon in hand by one: a shot that lands nowhere (over the quay, into the sea) has
  // no impact to tell of it, yet it is heard.
  void WatchShots(CCombat& combat) {
    for (const auto& [id, player] : combat.GetPlayers()) {
      if (!player) continue;
      const CItemStack& weapon = player->GetCharacter().inventory.GetSlotStack(SLOT_WEAPON, 0);
      auto known = m_weapons.find(id);
      // The fallen drop what they carry: what is left in the hand then is no shot.
      const bool standing =
          player->IsActive() && !(player->GetCharacter().flags & (CHARFLAG_DEAD | CHARFLAG_DYING));
      if (standing && known != m_weapons.end() && known->second.id == weapon.id && !weapon.IsEmpty())
        for (int shots = known->second.condition - weapon.condition; shots > 0; --shots)
          m_log.push_back("t " + RulesRunNumber(m_clock) + " fired by " + player->GetCharacter().name);
      m_weapons[id] = weapon;
    }
  }

  // What the statements do not print: each bullet a wall stopped and each explosion, once each.
  void WatchCombat() {
    CSystemLevelInstance* level = m_rules->GetLevelInstance();
    if (!level) return;
    CCombat& combat = level->GetCombat();
    std::vector<CCombatItem*> items;
    combat.GetCombatItemsOfKind(items, ITEMKIND_EXPLOSION);
    for (CCombatItem* item : items) {
      if (!m_seenItems.insert(item->GetId()).second) continue;
      const CMatVector3 at = item->GetPosition();
      m_log.push_back("t " + RulesRunNumber(m_clock) + " explosion at " + RulesRunNumber(at.x) + " " +
                      RulesRunNumber(at.z));
    }
    if (m_options.soundLog) WatchShots(combat);
    items.clear();
    combat.GetCombatItemsOfKind(items, ITEMKIND_BULLET_IMPACT);
    for (CCombatItem* item : items) {
      if (!m_seenItems.insert(item->GetId()).second) continue;
      // A shot that meets something leaves an impact: the line tells when it was fired (the bullets fly no
      // time). One that meets nothing leaves none; the sound log's "fired by" lines count those too.
      {
        const CPlayer* by = combat.GetPlayer(item->GetOwnerId());
        const CMatVector3 lands = item->GetPosition();
        m_log.push_back("t " + RulesRunNumber(m_clock) + " shot by " +
                        (by ? by->GetCharacter().name : "soldier " + std::to_string(item->GetOwnerId())) +
                        " lands at " + RulesRunNumber(lands.x) + " " + RulesRunNumber(lands.z));
      }
      if (!g_pPskMain) continue;
      // The surface under the impact, found again by a short ray into it against its normal.
      const CMatVector3 normal = item->GetEffectVector();
      if (normal.Dot(normal) < 0.25f) continue;
      const CMatVector3 at = item->GetPosition();
      const CPskRaycastHit hit =
          g_pPskMain->Raycast(at + normal * 0.25f, normal * -1.0f, 0xFFFFFFFFu, 0.5f, false);
      // Soldiers' and vehicles' bodies (groups 3 and 4) carry character ids, not entity ids.
      if (!hit.m_hit || !hit.m_userObject || hit.m_shapeGroup == 3 || hit.m_shapeGroup == 4) continue;
      const Game::CLevel* visual = m_game->GetGameLevel();
      const Game::CEntity* entity =
          visual ? visual->FindEntity(uint32_t(hit.m_userObject->m_userId)) : nullptr;
      if (!entity || entity->GetDescription().name.find("wall") == std::string::npos) continue;
      const CPlayer* shooter = combat.GetPlayer(item->GetOwnerId());
      m_log.push_back(
          "t " + RulesRunNumber(m_clock) + " shot by " +
          (shooter ? shooter->GetCharacter().name : "soldier " + std::to_string(item->GetOwnerId())) +
          " stopped by wall " + std::to_string(hit.m_userObject->m_userId) + " " +
          entity->GetDescription().name);
    }
  }

  bool InPeace() {
    Logic::BK::CSystemLevelInstance* level = m_rules->GetLevelInstance();
    return level == nullptr || level->GetCombat().IsPeaceful();
  }

  bool RunLevelUntil(float clock, bool untilEnemiesGone) {
    if (!InLevel()) return true;
    uint32_t guard = 0;
    while (InLevel() && m_clock < clock && !m_stopped) {
      // Paused without random orders: the scenario's next statements are what resumes.
      if (m_game->IsPlayerPaused() && !m_options.randomOrders && ++guard > 10) break;
      Frame(kRulesRunStep);
      if (untilEnemiesGone && InLevel() && !HasLivingEnemies()) {
        // The combat ends a moment after its last enemy falls: play on until it says so, ten seconds at most.
        for (int n = 0; n < 600 && InLevel() && !InPeace(); ++n) Frame(kRulesRunStep);
        break;
      }
      if (m_options.levelTimeLimit > 0.0f && m_clock >= m_options.levelTimeLimit) m_stopped = true;
    }
    return true;
  }

  bool Advance(float minutes) {
    CWorld& world = *World();
    const uint32_t end = world.seconds + uint32_t(minutes * 60.0f);
    world.compression = 64;
    for (uint32_t n = 0; world.seconds < end && !InLevel() && n < 2000000; ++n) Frame(kRulesRunMapStep);
    return true;
  }

  bool Execute(const SStatement& s) {
    const std::string& k = s.keyword;
    if (k == "Seed" || k == "Difficulty" || k == "Expect") return true;
    if (k == "NewGame") return NewGame();
    if (!World()) return Fail("line " + std::to_string(s.line) + ": " + k + " before NewGame");
    CWorld& world = *World();
    if (k == "Hire") {
      CWorldCharacter* c = world.FindCharacter(s.words[0]);
      if (!c || !world.HireMercenary(c->GetDefinition().values[CHARVAL_HIRING_FEE], *c))
        return Fail("line " + std::to_string(s.line) + ": cannot hire " + s.words[0]);
      m_log.push_back("hired " + s.words[0] + " money " + std::to_string(world.GetFinances().money));
    } else if (k == "EndOpening") {
      world.EndOpening();
    } else if (k == "Travel") {
      CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(int32_t(s.numbers[0]));
      CWorldObjectLocation* location =
          world.GetWorldMap().GetLocations().FindLocationById(int32_t(s.numbers[1]));
      if (!squad || !location || !squad->SetTarget(location, 1, false))
        return Fail("line " + std::to_string(s.line) + ": no way for that squad to that location");
      m_log.push_back("travel squad " + std::to_string(int32_t(s.numbers[0])) + " to " +
                      location->definition.name);
    } else if (k == "Advance") {
      return Advance(s.numbers[0]);
    } else if (k == "Days") {
      return Advance(s.numbers[0] * 1440.0f);
    } else if (k == "Pause" || k == "Resume") {
      if (k == "Resume") PresentPauseFrames();
      if (InLevel() && m_game->IsPlayerPaused() != (k == "Pause")) m_game->TogglePause();
      m_log.push_back("t " + RulesRunNumber(m_clock) + " " + (k == "Pause" ? "paused" : "resumed"));
    } else if (k == "AutoPause") {
      m_game->SetAutoPause(int32_t(s.numbers[0]), true);
    } else if (k == "Plan" || k == "Goto" || k == "Door" || k == "Ladder" || k == "Grenade" ||
               k == "Attack" || k == "Wait" || k == "Approach") {
      if (!InLevel()) return true;  // the soldier's level did not come: nothing to order
      return SoldierOrder(s);
    } else if (k == "Link") {
      if (!InLevel()) return true;
      return Link(s);
    } else if (k == "At") {
      return RunLevelUntil(s.numbers[0], false);
    } else if (k == "Fight") {
      if (InLevel() && m_game->IsPlayerPaused()) m_game->SetPlayerPaused(false);
      return RunLevelUntil(m_clock + s.numbers[0], true);
    } else if (k == "Leave") {
      if (!InLevel()) return true;
      Report();
      m_game->UnloadLevel();
      m_desktop->SwitchModule(Client::Interface::kModuleStrategicMap);
      size_t members = 0;
      for (const auto& squad : world.GetTroops().GetPlayerSquads()) members += squad->members.size();
      m_log.push_back("level left " + RulesRunClock(world.seconds) + " mercenaries on the map " +
                      std::to_string(members) + " money " + std::to_string(world.GetFinances().money));
      Observe();
    } else if (k == "Save") {
      return Save();
    } else if (k == "Report") {
      Report();
    } else if (k == "Picture") {
      return Picture(s);
    } else if (k == "Hour") {
      return Hour(s);
    }
    return true;
  }

  // The world clock moves on to the next h o'clock. A level being played is left and its sector entered
  // again at that hour, so that it loads as the map would load it then (its night variant from 23:00 to
  // 06:00).
  bool Hour(const SStatement& s) {
    const float hour = s.numbers[0];
    if (!(hour >= 0.0f && hour < 24.0f))
      return Fail("line " + std::to_string(s.line) + ": Hour needs 0 to 23");
    CWorld& world = *World();
    const uint32_t into = world.seconds % 86400u, target = uint32_t(hour) * 3600u;
    world.seconds += (target + 86400u - into) % 86400u;
    m_log.push_back("clock set " + RulesRunClock(world.seconds));
    if (!InLevel()) return true;
    const std::string name = m_rules->GetLevelInfo() ? m_rules->GetLevelInfo()->name : std::string();
    const SSectorEntry* sector = world.GetWorldMap().FindSectorByName(name);
    if (!sector) return Fail("line " + std::to_string(s.line) + ": the level " + name + " has no sector");
    SPendingEntry entry;
    entry.position =
        CMatVector2((sector->rect.x0 + sector->rect.x1) * 0.5f, (sector->rect.y0 + sector->rect.y1) * 0.5f);
    m_game->UnloadLevel();
    m_desktop->SwitchModule(Client::Interface::kModuleStrategicMap);
    Observe();
    if (!m_system->EnterPendingLevel(entry, false))
      return Fail("line " + std::to_string(s.line) + ": the sector of " + name + " cannot be entered");
    Observe();
    return true;
  }

  // One frame of the world view from the statement's camera, saved as the named picture.
  bool Picture(const SStatement& s) {
    CMatMatrix43 camera;
    camera.SetLookAt(CMatVector3(s.numbers[3], s.numbers[4], s.numbers[5]),
                     CMatVector3(s.numbers[0], s.numbers[1], s.numbers[2]), CMatVector3(0.0f, 1.0f, 0.0f));
    return SavePicture(s.words[0], &camera, 54.0f * 0.017453292f, "line " + std::to_string(s.line) + ": ");
  }

  // The level's frame on the display; in a window at the level's pace: a frame of game time takes as long on
  // the clock. What it drew goes into the run's digest and leaves the device's log.
  void Present() {
    CDspMain* display = CDspMain::Get();
    if (display == nullptr) return;
    if (D3D9Rec::Log* log = D3D9Rec::CurrentLog()) log->Clear();
    const double renderStart = RulesRunThreadSeconds();
    // Without a window the GL face only draws the frames that are saved: the others go to the recording
    // device alone. The frame before each saved one is drawn too, as the frames around a picture are on
    // screen (what a frame leaves in the targets for the next one is there).
    D3D9GL::SetDrawing(!m_glFace || m_window || PictureDueNext());
    const D3D9GL::Counters sentBefore = D3D9GL::GetCounters();
    if (!display->BeginFrame()) return D3D9GL::SetDrawing(true);
    m_system->Render();
    display->EndFrame();
    D3D9GL::SetDrawing(true);
    const double renderSeconds = RulesRunThreadSeconds() - renderStart;
    m_result.renderSeconds += renderSeconds;
    m_result.frameSeconds.push_back(float(m_frameUpdateSeconds + renderSeconds));
    const auto presented = std::chrono::steady_clock::now();
    if (m_result.presentedFrames == 0) m_firstPresent = presented;
    m_result.presentWallSeconds = std::chrono::duration<double>(presented - m_firstPresent).count();
    const D3D9GL::Counters sent = D3D9GL::GetCounters();
    m_result.glDraws += sent.draws - sentBefore.draws;
    m_result.glStateChanges += sent.stateChanges - sentBefore.stateChanges;
    m_result.glUploads += sent.uploads - sentBefore.uploads;
    if (D3D9Rec::Log* log = D3D9Rec::CurrentLog()) {
      m_result.drawDigest = DigestDrawLog(m_result.drawDigest, *log);
      m_result.draws += log->draws.size();
      log->Clear();
    }
    ++m_result.presentedFrames;
    if (!m_window || !m_options.paced) return;
    const auto now = std::chrono::steady_clock::now();
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<float>(kRulesRunStep));
    if (m_lastPresent.time_since_epoch().count() != 0 && now < m_lastPresent + frame)
      std::this_thread::sleep_until(m_lastPresent + frame);
    m_lastPresent = std::max(now, m_lastPresent + frame);
  }

  // Whether the next frame saves a picture: a frame due by the level clock in the next step, or the next
  // frame of a pause that is asked for.
  bool PictureDueNext() const {
    const std::vector<float>& times = m_options.framesAt;
    if (m_nextFrame < times.size() && !m_game->IsPlayerPaused() &&
        m_clock + kRulesRunStep + 1e-4f >= times[m_nextFrame])
      return true;
    const std::vector<uint32_t>& pause = m_options.pauseFrames;
    if (pause.empty() || !m_game->IsPlayerPaused()) return false;
    const uint32_t next = m_inPause ? m_pauseFrame + 1 : 1;
    return std::find(pause.begin(), pause.end(), next) != pause.end();
  }

  // Counts the frames presented in each pause and saves those asked for: "pause-K-N.png", the N-th frame of
  // the K-th pause, through the game's own camera.
  void TakePauseFrame() {
    if (m_options.pauseFrames.empty() || !InLevel()) return;
    const bool paused = m_game->IsPlayerPaused();
    if (!paused) {
      m_inPause = false;
      return;
    }
    if (!m_inPause) {
      m_inPause = true;
      ++m_pauses;
      m_pauseFrame = 0;
    }
    ++m_pauseFrame;
    const std::vector<uint32_t>& wanted = m_options.pauseFrames;
    if (std::find(wanted.begin(), wanted.end(), m_pauseFrame) == wanted.end()) return;
    const std::string folder = m_options.outFolder.empty() ? std::string(".") : m_options.outFolder;
    std::error_code ec;
    if (m_glFace) std::filesystem::create_directories(folder, ec);
    const std::string where =
        "pause " + std::to_string(m_pauses) + " frame " + std::to_string(m_pauseFrame) + ": ";
    if (!SavePicture(folder + "/" + PauseFrameFileName(m_pauses, m_pauseFrame), nullptr, 0.0f, where)) {
      m_log.push_back(m_result.error);
      m_frameFailed = true;
      m_stopped = true;
    }
  }

  // Before the scenario's Resume() ends a pause: the frames of the pause asked for are presented first, as a
  // player who plans looks at them (the run's clocks move by them as by a player's pause).
  void PresentPauseFrames() {
    if (m_options.pauseFrames.empty() || !InLevel() || !m_game->IsPlayerPaused()) return;
    const uint32_t last = *std::max_element(m_options.pauseFrames.begin(), m_options.pauseFrames.end());
    for (uint32_t n = 0; n < last && InLevel() && m_game->IsPlayerPaused() && !m_stopped; ++n) {
      if (m_inPause && m_pauseFrame >= last) break;
      Frame(kRulesRunStep);
    }
  }

  // The frames due by the level clock, through the game's own camera.
  void TakeDueFrames() {
    const std::vector<float>& times = m_options.framesAt;
    while (m_nextFrame < times.size() && m_clock + 1e-4f >= times[m_nextFrame] && !m_stopped) {
      const float at = times[m_nextFrame++];
      const std::string folder = m_options.outFolder.empty() ? std::string(".") : m_options.outFolder;
      std::error_code ec;
      if (m_glFace) std::filesystem::create_directories(folder, ec);
      const std::string where = "frame at " + RulesRunNumber(at) + ": ";
      if (!SavePicture(folder + "/" + FrameFileName(at), nullptr, 0.0f, where) ||
          (m_options.emptyFrames && !SaveEmptyFrame(folder + "/" + EmptyFrameFileName(at), where))) {
        // The run ends here and fails: a frame asked for and not written is no success.
        m_log.push_back(m_result.error);
        m_frameFailed = true;
        m_stopped = true;
      } else if (m_options.onFrame && m_glFace) {
        m_options.onFrame(at, m_game->GetWorldView()->GetCamera().translation, *m_rules);
      }
    }
  }

  // The frame just saved drawn again with every soldier left out (bodies, weapons, shadows). Shadow volumes
  // are drawn a frame after their casters were gathered: a first frame without the soldiers gathers, the
  // second is saved, and one more with them puts their shadows back for the frames to come. Nothing steps
  // in between, so the two pictures differ only by the soldiers.
  bool SaveEmptyFrame(const std::string& path, const std::string& where) {
    Game::CWorldView* world = m_game->GetWorldView();
    CDspMain* display = CDspMain::Get();
    if (!m_glFace || world == nullptr || display == nullptr || world->GetMainView() == nullptr) return true;
    std::vector<Game::BK::CPlayer*> hidden;
    if (Game::BK::CCombat* combat = m_game->GetCombat())
      for (const auto& [id, player] : combat->GetPlayers())
        if (player && player->IsShown()) {
          player->SetShown(false);
          hidden.push_back(player.get());
        }
    const auto draw = [&](const char* file) {
      if (!display->BeginFrame()) return false;
      m_system->Render();
      const bool saved = file == nullptr || world->GetMainView()->SaveScreenshot(file, 3);
      display->EndFrame();
      return saved;
    };
    const bool drawn = draw(nullptr);
    const bool saved = drawn && draw(path.c_str());
    for (Game::BK::CPlayer* player : hidden) player->SetShown(true);
    draw(nullptr);
    if (!drawn) return Fail(where + "the display cannot draw");
    if (!saved) return Fail(where + "cannot write " + path);
    return true;
  }

  // Draws one still frame and saves the main view as a PNG: from the given camera, or without one from the
  // camera the game system places itself.
  bool SavePicture(const std::string& path, const CMatMatrix43* camera, float fov, const std::string& where) {
    if (!m_glFace) {
      m_log.push_back("picture skipped: no display");
      return true;
    }
    Game::CWorldView* world = m_game->GetWorldView();
    CDspMain* display = CDspMain::Get();
    if (world == nullptr || display == nullptr || world->GetMainView() == nullptr)
      return Fail(where + "no world view for the picture");
    // The still frame is made for the picture's camera, its effects included.
    RulesRunStillCamera still(camera ? *camera : CMatMatrix43(), fov);
    if (camera) {
      world->SetCamera(*camera, fov);
      m_game->SetCameraPosition(camera->translation);
      m_game->SetStillCamera(&still);
      // A still frame: the level updates for the new camera (culling, light maps) without time passing.
      m_system->Update(0.0f);
      m_game->SetStillCamera(nullptr);
      // The update may have placed the game's own camera.
      world->SetCamera(*camera, fov);
    }
    // The game's own camera was updated with this frame's step: a further update would step the rules
    // once more, and a run that saves frames would fight another fight.
    if (!display->BeginFrame()) return Fail(where + "the display cannot draw");
    m_system->Render();
    const bool saved = world->GetMainView()->SaveScreenshot(path.c_str(), 3);
    display->EndFrame();
    if (!saved) return Fail(where + "cannot write " + path);
    if (camera) {
      m_log.push_back("picture " + path);
    } else {
      // Where the game's camera stood and looked, so that what the frame shows can be placed.
      const CMatMatrix43& used = world->GetCamera();
      const CMatVector3& at = used.translation;
      const CMatVector3& forward = used.rotation.row[2];
      char text[160];
      std::snprintf(text, sizeof(text), " camera %.3f %.3f %.3f forward %.5f %.5f %.5f fov %.5f",
                    double(at.x), double(at.y), double(at.z), double(forward.x), double(forward.y),
                    double(forward.z), double(m_game->GetCamera().fov));
      m_log.push_back("frame " + path + text);
    }
    return true;
  }

  // Each soldier's state, orders and the holder of each location's ground.
  void Report() {
    if (!InLevel()) return;
    for (const auto& [id, player] : m_rules->GetLevelInstance()->GetCombat().GetPlayers()) {
      const CWorldCharacter& c = player->GetCharacter();
      const CMatVector3 p = player->GetPosition();
      std::string orders;
      if (const CPlayerControlLocal* control = m_rules->GetArmy().FindLocalControl(id)) {
        const CItemDescription* weapon = c.inventory.GetWeapon();
        if (Navigation::CNavMoveEntity* agent = player->GetAgent()) {
          CMatVector3 target;
          agent->GetTarget(target);
          if (target.x < 1e30f)
            orders += " walking to " + RulesRunNumber(target.x) + " " + RulesRunNumber(target.z) + " left " +
                      RulesRunNumber(agent->GetDistanceToTarget()) + " state " +
                      std::to_string(agent->GetState());
        }
        orders += " weapon " + std::to_string(weapon ? weapon->GetId() : -1) + " clip " +
                  RulesRunNumber(c.inventory.GetClipFill()) + " rounds " +
                  std::to_string(c.inventory.CountAmmunition()) + " current " +
                  std::to_string(control->GetCurrent().type) + " queue";
        for (const CPlayerCommand& command : control->GetQueue())
          orders += " " + std::to_string(command.type);
      } else if (m_rules->GetArmy().GetController().GetControl(id)) {
        orders += " alert " + std::to_string(player->GetAlertLevel()) + " " +
                  GetAlertLevelName(player->GetAlertLevel());
      }
      m_log.push_back("  soldier " + std::to_string(id) + " " + c.name + " side " +
                      std::to_string(player->GetSide()) + " at " + RulesRunNumber(p.x) + " " +
                      RulesRunNumber(p.y) + " " + RulesRunNumber(p.z) + " health " +
                      RulesRunNumber(c.health) +
                      ((c.flags & CHARFLAG_DEAD)    ? " dead"
                       : (c.flags & CHARFLAG_DYING) ? " dying"
                                                    : "") +
                      orders);
    }
    for (const auto& group : m_rules->GetLevelInstance()->GetCombat().GetPathManager().GetGroups())
      m_log.push_back("  ground of location " + std::to_string(group->GetId()) + " side " +
                      std::to_string(group->GetSide()));
  }

  bool Save() {
    const int32_t number = kRulesRunFirstSaveNumber + m_saves;
    const SUnsavedState unsaved = CaptureUnsaved();
    if (!m_system->SaveSavegame(0, number)) return Fail("the save failed");
    ++m_saves;
    m_log.push_back("saved " + std::to_string(number) + " " + RulesRunClock(World()->seconds));
    if (m_saves == 1) {
      if (m_options.atFirstSave) m_options.atFirstSave(*m_rules);
      // Both runs go on from the same unsaved state.
      ApplyUnsaved(unsaved);
      if (m_options.dropOrdersAtSave && InLevel()) {
        for (CPlayerControlLocal* control : m_rules->GetArmy().GetLocalControls()) {
          control->GetQueue().clear();
          control->CancelCurrent();
          // What is left of an action (a cancel's own steps) goes as well: a loaded soldier stands idle.
          if (control->GetPlayer().GetAction()) control->GetPlayer().SetAction(nullptr);
        }
      }
      const std::string bytes = ReadRulesRunFile(m_rules->GetSavegames().GetFileName(number));
      if (m_options.savedBytes) m_options.savedBytes->assign(bytes.begin(), bytes.end());
      if (m_options.savedUnsaved) *m_options.savedUnsaved = unsaved;
    }
    m_knownSaves = SavesFingerprint();
    return true;
  }

  // The register's entries and their files as one number: a save, also one that reuses its slot, changes it.
  uint64_t SavesFingerprint() const {
    CBaseMemoryStreamOut out;
    // The files' times of writing: a slot written again within the same second still shows.
    for (const SSavegameEntry& e : m_rules->GetSavegames().GetEntries()) {
      std::error_code ec;
      const auto written = std::filesystem::last_write_time(
          RulesRunHostPath(m_rules->GetSavegames().GetFileName(e.number)), ec);
      out << e.slotKey << e.number << uint64_t(ec ? 0 : written.time_since_epoch().count());
    }
    out << uint32_t(m_rules->GetSavegames().GetEntries().size());
    return HashBytes(out.GetBuffer(), out.GetPosition());
  }

  // Compares the world and the level with what the last step saw and logs what changed.
  void Observe() {
    CWorld* world = World();
    if (!world) return;
    const size_t battles = world->GetBattles().size();
    if (battles > m_battles) m_log.push_back("encounter " + RulesRunClock(world->seconds));
    m_battles = battles;
    const bool pending = world->GetPendingEntry() != nullptr;
    if (pending && !m_pending) {
      const CMatVector2 p = world->GetPendingEntry()->position;
      m_log.push_back("pending entry at " + RulesRunNumber(p.x) + " " + RulesRunNumber(p.y));
    }
    m_pending = pending;
    const uint64_t saves = SavesFingerprint();
    if (saves != m_knownSaves) m_log.push_back("autosave " + RulesRunClock(world->seconds));
    m_knownSaves = saves;

    CSystemLevelInstance* level = m_rules->GetLevelInstance();
    if (level != m_level) {
      m_level = level;
      m_seenItems.clear();
      m_stepsFrom = nullptr;  // a new level has move effects and soldiers of its own
      m_weapons.clear();
      if (level) {
        if (!m_options.loadBytes || m_enteredOnce) m_clock = 0.0f;
        m_enteredOnce = true;
        m_log.push_back("level entered " +
                        (m_rules->GetLevelInfo() ? m_rules->GetLevelInfo()->name : std::string("?")) +
                        " soldiers " + std::to_string(level->GetCombat().GetPlayers().size()));
        if (const PatchGround::CWorld* terrain =
                m_game->GetVisual() ? m_game->GetVisual()->GetTerrain().GetWorld() : nullptr)
          m_log.push_back("terrain: " + std::to_string(terrain->GetPatches().size()) + " patches");
        m_log.push_back(m_game->GetEffectRulesReport());
        for (const auto& [id, player] : level->GetCombat().GetPlayers()) {
          const auto& controls = m_rules->GetArmy().GetController().GetControls();
          const auto ai = controls.find(id);
          const CMatVector3 p = player->GetPosition();
          m_log.push_back(
              "  soldier " + std::to_string(id) + " " + player->GetCharacter().name + " side " +
              std::to_string(player->GetSide()) + " at " + RulesRunNumber(p.x) + " " + RulesRunNumber(p.z) +
              (ai != controls.end() ? " brain " + std::to_string(ai->second->GetBrainInfo().order.kind)
                                    : " player"));
        }
        m_peaceful = level->GetCombat().IsPeaceful();
        if (!m_peaceful) m_log.push_back("t " + RulesRunNumber(m_clock) + " combat started");
        if (m_options.onLevelEntered) m_options.onLevelEntered(*m_rules);
      }
    }
    if (level) {
      const bool peaceful = level->GetCombat().IsPeaceful();
      if (peaceful != m_peaceful)
        m_log.push_back("t " + RulesRunNumber(m_clock) + (peaceful ? " combat ended" : " combat started"));
      m_peaceful = peaceful;
    }
    for (const auto& c : world->GetCharacters()) {
      auto [health, fresh] = m_health.try_emplace(c->playerId, c->health);
      if (!fresh && c->health < health->second - 0.5f && level)
        m_log.push_back("t " + RulesRunNumber(m_clock) + " hit " + c->name + " health " +
                        RulesRunNumber(c->health));
      health->second = c->health;
      auto [down, newDown] = m_down.try_emplace(c->playerId, c->flags & (CHARFLAG_DYING | CHARFLAG_DEAD));
      const uint32_t nowDown = c->flags & (CHARFLAG_DYING | CHARFLAG_DEAD);
      if (!newDown && nowDown != down->second && level) {
        if ((nowDown & CHARFLAG_DEAD) && !(down->second & CHARFLAG_DEAD))
          m_log.push_back("t " + RulesRunNumber(m_clock) + " killed " + c->name + " side " +
                          std::to_string(c->GetSide()));
        else if ((nowDown & CHARFLAG_DYING) && !(down->second & CHARFLAG_DYING))
          m_log.push_back("t " + RulesRunNumber(m_clock) + " down " + c->name + " side " +
                          std::to_string(c->GetSide()));
      }
      down->second = nowDown;
      // A wound: bleeding that began in the level.
      const bool bleeding = (c->flags & CHARFLAG_BLEEDING) != 0;
      auto [wound, newWound] = m_bleeding.try_emplace(c->playerId, bleeding);
      if (!newWound && bleeding && !wound->second && level)
        m_log.push_back("t " + RulesRunNumber(m_clock) + " wounded " + c->name + " bleeding " +
                        std::to_string(c->bleeding));
      wound->second = bleeding;
      auto [points, newPoints] = m_experience.try_emplace(c->playerId, c->experience.points);
      if (!newPoints && c->experience.points != points->second)
        m_log.push_back("experience " + c->name + " +" +
                        std::to_string(c->experience.points - points->second));
      points->second = c->experience.points;
    }
  }

  void Check() {
    for (std::string& broken : CheckInvariants(*m_rules, m_invariants)) {
      const std::string where =
          (InLevel() ? "t " + RulesRunNumber(m_clock) : RulesRunClock(World() ? World()->seconds : 0));
      m_result.brokenInvariants.push_back(where + " " + broken);
      m_log.push_back("INVARIANT " + where + " " + broken);
    }
    if (m_result.brokenInvariants.size() > 50) m_stopped = true;
  }

  // A player's orders at random: the kinds a player gives, to soldiers of side 0, with planning and pauses.
  void RandomOrders() {
    // Once a second of frames: the player plans while paused too, and resumes after half a second.
    if (m_game->IsPlayerPaused() && ++m_pausedFrames > 30) {
      m_game->SetPlayerPaused(false);
      m_pausedFrames = 0;
    }
    if (++m_orderFrames < 60) return;
    m_orderFrames = 0;
    CSystemLevelInstance* level = m_rules->GetLevelInstance();
    if (!level) return;
    if (m_orders.NextU32() % 8 == 0) m_game->SetPlayerPaused(true);
    for (CPlayerControlLocal* control : m_rules->GetArmy().GetLocalControls()) {
      CPlayer& p = control->GetPlayer();
      if (IsDown(p) || m_orders.NextU32() % 3 != 0) continue;
      control->SetPlanning(m_orders.NextU32() % 2 == 0);
      const CMatVector3 at = p.GetPosition();
      const float dx = m_orders.NextRange(-40.0f, 40.0f), dz = m_orders.NextRange(-40.0f, 40.0f);
      switch (m_orders.NextU32() % 9) {
        case 0:
        case 1:
          control->QueueGoto(CMatVector3(at.x + dx, at.y, at.z + dz));
          break;
        case 2:
          if (CPlayer* enemy = NearestEnemy(p))
            control->QueueAttackRepeated(enemy->GetId(), int32_t(m_orders.NextU32() % 4));
          break;
        case 3:
          control->QueueWait(m_orders.NextRange(0.1f, 2.0f));
          break;
        case 4:
          control->QueueHandleDoor(int32_t(m_orders.NextU32() % 5),
                                   ItemIdByNumber(ITEMKIND_DOOR, 1 + int32_t(m_orders.NextU32() % 2)));
          break;
        case 5:
          control->QueueAccessLadder(ItemIdByNumber(ITEMKIND_LADDER, 1));
          break;
        case 6:
          control->QueueThrowGrenade(CMatVector3(at.x + dx, at.y, at.z + dz), at, 1.0f);
          break;
        case 7:
          control->QueueReload();
          break;
        default:
          control->QueueTakeStance(int32_t(m_orders.NextU32() % 3));
          break;
      }
      if (m_orders.NextU32() % 16 == 0) control->RemoveLastQueued();
    }
    // Now and then two soldiers' last orders go together.
    const auto& controls = m_rules->GetArmy().GetLocalControls();
    if (controls.size() >= 2 && m_orders.NextU32() % 6 == 0) {
      CPlayerControlLocal* a = controls[m_orders.NextU32() % controls.size()];
      CPlayerControlLocal* b = controls[m_orders.NextU32() % controls.size()];
      if (a != b && !a->GetQueue().empty() && !b->GetQueue().empty())
        m_rules->GetArmy().GetLinks().LinkPair(a->GetPlayer().GetId(), a->GetQueue().back().id,
                                               b->GetPlayer().GetId(), b->GetQueue().back().id);
    }
  }

  void Finish() {
    CWorld* world = World();
    if (m_scenario.expectLocation >= 0 && world) {
      if (CWorldObjectLocation* l =
              world->GetWorldMap().GetLocations().FindLocationById(m_scenario.expectLocation)) {
        m_result.holder = l->side;
        m_log.push_back("holder " + l->definition.name + " side " + std::to_string(l->side));
      }
    }
    if (const CPlayer* soldier = FollowedSoldier()) {
      const CMatVector3 d = m_game->GetCameraController().GetGoal() - soldier->GetPosition();
      m_result.cameraSoldier = soldier->GetCharacter().name;
      m_result.cameraSoldierOffset = std::sqrt(d.x * d.x + d.z * d.z);
    }
    CBaseMemoryStreamOut out;
    out << uint8_t(1);
    m_game->GetVisual()->SaveState(out);
    if (world && m_rules->Save(out)) {
      // A level being played keeps the rules' data root, which lies in this run's own temporary folder: its
      // random part is the same in every run's hash.
      std::string bytes(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
      const std::string random = m_root.substr(m_root.size() - 6);
      for (size_t at = bytes.find(m_root); at != std::string::npos;
           at = bytes.find(m_root, at + m_root.size()))
        bytes.replace(at + m_root.size() - random.size(), random.size(), "XXXXXX");
      m_result.hash = HashBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    char text[40];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(m_result.hash));
    m_log.push_back(std::string("hash ") + text);
    // What reached the platform's store.
    Steam::CStatsStore& store = Steam::GetClient().UserStats().GetStore();
    for (const auto& [name, achieved] : store.achievements)
      if (achieved) m_log.push_back("store achievement " + name);
    for (const auto& [name, value] : store.ints)
      m_log.push_back("store stat " + name + " " + std::to_string(value));
  }

  const SScenario& m_scenario;
  const SRunOptions& m_options;
  SRunResult& m_result;
  std::vector<std::string>& m_log;
  float m_clock = 0.0f;
  std::string m_root;
  Win32::ExitProcessHook m_previousExit = nullptr;
  Win32::PerformanceCounterHook m_previousCounter = nullptr;
  Win32::TickCountHook m_previousTicks = nullptr;
  bool m_counterHooked = false;
  bool m_steamStarted = false;
  std::unique_ptr<Client::CNetwork> m_network;
  std::unique_ptr<Client::CCursor> m_cursor;
  std::unique_ptr<CRulesRunAudio> m_audio;
  std::unique_ptr<Client::CSystem> m_system;
  bool m_ownDisplay = false;
  bool m_glFace = false;
  bool m_window = false;
  std::chrono::steady_clock::time_point m_lastPresent{};
  Game::BK::CSystem* m_game = nullptr;
  Logic::BK::CSystem* m_rules = nullptr;
  // Made by the first --mouse order; it is then the process's input device.
  std::unique_ptr<CScriptedInput> m_mouseInput;
  CRulesRunDecisions m_decisions{m_log, m_clock, m_rules};
  Client::Interface::CDesktop* m_desktop = nullptr;
  CBaseRandom m_orders;
  int32_t m_orderFrames = 0;
  int32_t m_pausedFrames = 0;
  int32_t m_openingMoney = 0;
  SInvariantState m_invariants;
  int32_t m_saves = 0;
  bool m_stopped = false;
  uint32_t m_loadDepth = 0;  // the depth of the level load's "Level" step while its stages are logged
  bool m_enteredOnce = false;
  size_t m_battles = 0;
  bool m_pending = false;
  uint64_t m_knownSaves = 0;
  CSystemLevelInstance* m_level = nullptr;
  bool m_peaceful = true;
  size_t m_nextFrame = 0;
  // The pauses seen and the frames presented in the current one (pause frames).
  double m_frameUpdateSeconds = 0.0;
  std::chrono::steady_clock::time_point m_firstPresent;
  bool m_inPause = false;
  uint32_t m_pauses = 0, m_pauseFrame = 0;
  Game::CMoveEffectManager* m_stepsFrom = nullptr;
  std::vector<CMatVector3> m_steps;
  std::map<int32_t, CItemStack> m_weapons;  // by soldier: the weapon in hand at the last step
  std::set<int32_t> m_seenItems;            // the current level's impacts and explosions already looked at
  bool m_frameFailed = false;
  std::map<int32_t, float> m_health;
  std::map<int32_t, int32_t> m_experience;
  std::map<int32_t, uint32_t> m_down;
  std::map<int32_t, bool> m_bleeding;
};

}  // namespace

uint64_t HashBytes(const uint8_t* data, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string DefaultSampleFolder() {
  const char* root = std::getenv("EF_SOURCE_DIR");
  return std::string(root ? root : EF_RULESRUN_SOURCE_DIR) + "/sample";
}

namespace {

// A comma-separated list, each item read by `read` (false with the error when it is no item), sorted and
// without repeats; on an error the list is empty.
template <class T, class Read>
bool ParseSortedList(const std::string& text, std::vector<T>& out, std::string& error, Read read) {
  out.clear();
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    T value{};
    if (!read(item, value, error)) {
      out.clear();
      return false;
    }
    out.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

}  // namespace

bool ParseFrameTimes(const std::string& text, std::vector<float>& out, std::string& error) {
  return ParseSortedList(text, out, error, [](const std::string& item, float& value, std::string& why) {
    const char* begin = item.c_str();
    char* end = nullptr;
    value = item.empty() ? 0.0f : std::strtof(begin, &end);
    if (item.empty() || end != begin + item.size() || !std::isfinite(value) || value < 0.0f ||
        (!(item[0] >= '0' && item[0] <= '9') && item[0] != '.')) {
      why = "a frame time must be a number of seconds, not \"" + item + "\"";
      return false;
    }
    return true;
  });
}

std::string FrameFileName(float seconds) {
  char text[48];
  std::snprintf(text, sizeof(text), "frame-%g.png", double(seconds));
  return text;
}

std::string PauseFrameFileName(uint32_t pause, uint32_t frame) {
  return "pause-" + std::to_string(pause) + "-" + std::to_string(frame) + ".png";
}

bool ParsePauseFrames(const std::string& text, std::vector<uint32_t>& out, std::string& error) {
  return ParseSortedList(text, out, error, [](const std::string& item, uint32_t& value, std::string& why) {
    bool digits = !item.empty() && item.size() <= 6;
    for (char c : item) digits = digits && c >= '0' && c <= '9';
    value = digits ? uint32_t(std::strtoul(item.c_str(), nullptr, 10)) : 0;
    if (value == 0) {
      why = "a pause frame must be a whole number from 1 to 999999, not \"" + item + "\"";
      return false;
    }
    return true;
  });
}

std::string EmptyFrameFileName(float seconds) {
  std::string name = FrameFileName(seconds);
  return name.insert(name.size() - 4, "-empty");
}

SRunResult RunScenario(const SScenario& scenario, const SRunOptions& options) {
  SRunResult result;
  SRunOptions own = options;
  if (own.sampleFolder.empty()) own.sampleFolder = DefaultSampleFolder();
  CRulesRunner runner(scenario, own, result);
  result.ok = runner.Run();
  return result;
}

}  // namespace RulesRun
