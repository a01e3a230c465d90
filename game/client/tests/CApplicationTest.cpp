/*
 * Runs the client program inside the test process against scripted platform replacements, and
 * checks its start-up, frame loop, window messages and shutdown. A test first writes archives and
 * registry values into its own temporary folder and then constructs the application, because the
 * settings are read from that state. RunProgram then enters the real program entry and calls the
 * test's hook from the message loop; the hook inspects live objects and posts messages, and the
 * results are compared after the program has returned. Tests that need just one stage call
 * InitServices and MountArchives themselves and unmount by hand. Runs that must end the process
 * are wrapped in EXPECT_EXIT, so a child process takes the exit. The registry, clock hooks, file
 * system and engine singletons are global, so whatever a test changes has to be put back.
 */
#include "game/client/CApplication.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "code_shared/base/CBaseChecksum32.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspEngineConstants.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspMaterialCallbacks.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "engine/display/postfx/CDspPostEffectSequence.h"
#include "engine/input/CCntrlDirectXMain.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/sound/dx8/CSndMainDX8.h"
#include "engine/sound/fmodex/CSndMainFMODEx.h"
#include "game/client/CInterfaceHost.h"
#include "game/client/CNetwork.h"
#include "game/client/CSystem.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/tests/ProgramPlatformReset.h"
#include "game/client/tests/SoldierAssetArchive.h"
#include "game/game/tactical/CSystem.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/CMain.h"
#include "game/network/CNetworkContentKey.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/fmod/FmodStandIn.h"
#include "platform/physx/NxPhysics.h"
#include "platform/steam/SteamClient.h"
#include "platform/steam/SteamUniverse.h"
#include "platform/win32/WinEntry.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinWindow.h"
#include "tools/formats/CFmtChecksumListWriter.h"
#include "tools/formats/CFmtContainerWriter.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"
#include "tools/navbuild/CNavBuild.h"
#include "tools/paktool/CContentSampleBuild.h"
#include "tools/pfxwriter/CFmtPostEffectWriter.h"
#include "tools/soundsynth/CSynthScore.h"
#include "tools/soundsynth/CSynthWriters.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The configuration's template package without templates: the ignored byte and no groups.
const std::string kEmptyTemplatePackage("\0\0", 2);
// A configuration's ground materials without a record; its water template list is empty too.
const std::string kEmptyGroundMaterials("\0\0\0\0", 4);

// Relative paths land in the test's folder, since SetUp makes that the current directory. Folders
// are not created here; a test that writes below a subfolder has to make it first.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A post-effect sequence file from its text form.
std::string PfxFile(const char* text) {
  // Parse failures are reported with EXPECT because an ASSERT cannot be used in a function that
  // returns a value; the parser's message is printed and the test goes on to fail.
  CFmtPfxSequence sequence;
  std::string error;
  EXPECT_TRUE(CFmtPostEffectWriter::Parse(text, sequence, error)) << error;
  const std::vector<uint8_t> bytes = CFmtPostEffectWriter::Write(sequence);
  return std::string(bytes.begin(), bytes.end());
}
// The two start-up sequences, shaped as the sample's.
const char kFadeInPfx[] = "sequence 2 0.8\nelement comx\n offset -1 -1 -1 0\n key 0 0.8 out 0 1 0.8\n";
// Two elements here and one in the fade-in text: later tests recognise the loaded sequences by
// these counts, so adding or removing an element means changing their expectations.
const char kCombatHudPfx[] =
    "sequence 2 1\nelement comx\n desaturation 0.65 0.65 0.65 0\n key 0 1\n"
    "element glow\n passes 2\n width 32\n height 18\n key 0 1\n";

// Call this before constructing the application when the value is a display setting; the
// constructor has already taken those over when a later write arrives.
void SetDword(const std::string& key, const std::string& name, uint32_t value) {
  CGameRegistryKey registry(key);
  registry.WriteDword(name, value);
}

// A data folder with the three archives start-up reads, a clean registry and platform, and the current
// folder set to it for the test.
class ApplicationTest : public ::testing::Test {
 protected:
  // The assertions run in dependency order: no folder, no place to change to. The pattern is a
  // writable array because mkdtemp replaces the six X characters in place.
  void SetUp() override {
    char pattern[] = "/tmp/ef_client_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // On success getcwd returns the very buffer it was given, and null if the path does not fit.
    // The old directory has to be saved before the chdir so that TearDown can return to it.
    ASSERT_EQ(::getcwd(previous_, sizeof previous_), previous_);
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    // Points the per-user data directory at the temporary folder, so files the program keeps for
    // its user are removed with it. The last argument makes the call replace a value already set.
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    ProgramTesting::ResetPlatformForProgram();
    ProgramTesting::UseFrameClock();
    SetDword("BrennockEF\\display", "vsynch", 0);  // no limiter: frames as fast as the loop runs
  }
  // Resets the process-wide switches that individual tests turn, whether or not those tests
  // reached their end. Leaving a failure script or an idle hook in place would change the start-up
  // of the next test in the same process.
  void TearDown() override {
    ProgramTesting::UseMachineClock();
    Win32::WindowScript::Reset();
    Network::CMain::DestroyInstance();
    Steam::SetInitFailure(false);
    NxScriptCreateFailure(NXCE_NO_ERROR);
    Win32::SetMessageEcho(true);
    // The current directory is moved back before the folder is deleted; otherwise the process
    // would be left standing in a directory that no longer exists.
    ASSERT_EQ(::chdir(previous_), 0);
    std::system(("rm -rf " + folder_).c_str());
  }

  // The configuration's entity descriptions (none) and its level effect texts.
  static void AddConfigurationFiles(CFmtPakWriter& data) {
    // Shared by WriteArchives and by the test that replaces the data archive with one of its own.
    // Tests that stop after mounting do without these entries.
    data.AddFile("bin_win32\\main.dsc", std::string(10, '\0'));
    data.AddFile("bin_win32\\configs\\water\\main_effects.txt", "");
    data.AddFile("bin_win32\\configs\\main_dynamicdecals.txt", "");
    data.AddFile("bin_win32\\configs\\main_moveeffects.txt", "");
  }

  // Writes one plain archive and two enciphered ones, the latter wrapped in a container under the
  // first 16 bytes of the archive key. The file order.txt is in all three with different content,
  // so reading it tells which archive wins, while only_here.txt proves that the configuration
  // archive was deciphered and mounted. Passing false leaves out the fade-in sequence, which
  // start-up cannot do without.
  void WriteArchives(bool withFadeIn) {
    CFmtPakWriter data;
    if (withFadeIn) data.AddFile("bin_win32\\postfx\\fadein.pfx", PfxFile(kFadeInPfx));
    data.AddFile("bin_win32\\main.vtp", kEmptyTemplatePackage);
    data.AddFile("bin_win32\\configs\\main.deg", kEmptyGroundMaterials);
    data.AddFile("bin_win32\\configs\\water\\main.txt", "");
    AddConfigurationFiles(data);
    data.AddFile("bin_win32\\postfx\\combat_hud.pfx", PfxFile(kCombatHudPfx));
    data.AddFile("bin_win32\\order.txt", "data");
    soldier_asset_archive::AddTo(data, "bin_win32\\");
    WriteFile("data_win32.pak", data.Write(false));
    CFmtPakWriter configs;
    configs.AddFile("bin_win32\\order.txt", "configs");
    configs.AddFile("bin_win32\\configs\\only_here.txt", "configs");
    // The rules root reads its perception settings and the AI templates when the game system starts.
    configs.AddFile("bin_win32\\configs\\perception.txt", "");
    configs.AddFile("bin_win32\\configs\\templatesAIdescription.txt", "");
    for (const char* text : {"weapons", "clothings", "items", "ammunition", "consumables", "collectibles"})
      configs.AddFile(std::string("bin_win32\\configs\\") + text + ".txt", "");
    WriteFile("configs_ef_win32.pak.crypt",
              CFmtContainerWriter::Write(std::string(kFsArchiveKey, 16), configs.Write(false)));
    CFmtPakWriter interface;
    interface.AddFile("bin_win32\\order.txt", "interface");
    WriteFile("interface_win32.pak.crypt",
              CFmtContainerWriter::Write(std::string(kFsArchiveKey, 16), interface.Write(false)));
  }

  // Runs the program; hook runs on every pump that finds no message, with the pump's number.
  int RunProgram(Client::CApplication& app, int frames, std::function<void(int)> hook = nullptr) {
    // Both the counter and the test's hook are captured by reference, which works because the loop
    // that calls the idle hook runs inside the GameWinMain call below.
    int pumps = 0;
    Win32::WindowScript::SetIdleHook([&, frames] {
      ++pumps;
      if (hook) hook(pumps);
      // The close is posted once, on the pump whose number equals the budget. Tests that end the
      // run themselves pass a budget such as 1000000, which then serves as a backstop against a
      // loop that never reaches the awaited state. The window is looked up by class and may be
      // absent, in which case nothing is posted.
      if (pumps == frames) {
        Win32::HWND window = Win32::WindowScript::FindWindowOfClass("UlvarClass");
        if (window != nullptr) Win32::PostMessageA(window, Win32::WM_CLOSE, 0, 0);
      }
    });
    // The return value is the program's exit code: the tests expect 0 after an ordinary close and
    // -1 when a start-up stage failed.
    return Client::GameWinMain(&app, nullptr, "");
  }

  std::string folder_;
  char previous_[4096];
};

TEST_F(ApplicationTest, DisplaySettingsFromTheRegistry) {
  // SetUp has stored vsynch as 0, so the registry is emptied first; otherwise the defaults checked
  // below would be mixed with that value.
  Win32::GetMemoryRegistry().Clear();
  {
    Client::CApplication app;  // no "display" key at all
    const CDspDisplaySettings& d = app.GetDisplaySettings();
    // This is the fall-back size before a window exists. It is not yet fitted to the screen: the
    // clamping test sees the height of 1080 become 800 once the program has run on a smaller
    // screen.
    EXPECT_EQ(d.width, 1280);
    EXPECT_EQ(d.height, 1080);
    EXPECT_FALSE(d.fullscreen);
    EXPECT_TRUE(d.verticalSync);
    EXPECT_EQ(d.multisampling, 1);
    EXPECT_EQ(d.anisotropy, 1);
    EXPECT_EQ(d.refreshRate, 60);
    EXPECT_EQ(d.vertexShaderVersion, 0x300);
    EXPECT_TRUE(app.IsFrameLimiterOn());
    // The step is 1 / 60.1 s, about 0.016639, a little shorter than the 0.016667 of an exact 60 Hz
    // frame. The frame limiter test uses the same bound.
    EXPECT_FLOAT_EQ(app.GetFrameStep(), 0.016638935f);
    EXPECT_EQ(app.GetTitle(), "Brennock - Emberfall");
  }
  // A stored value counts as on when it is 1: fullscreen 2 stays windowed and vsynch 3 is off,
  // although a missing vsynch means on. Each row gives both results, so it also shows that setting
  // one name leaves the other at its default.
  struct Case {
    const char* name;
    uint32_t value;
    bool fullscreen, vsync;
  } cases[] = {{"fullscreen", 2, false, true},
               {"fullscreen", 1, true, true},
               {"vsynch", 0, false, false},
               {"vsynch", 3, false, false}};
  for (const Case& c : cases) {
    // Emptied in each round so that the value of the previous row cannot leak into this one.
    Win32::GetMemoryRegistry().Clear();
    SetDword("BrennockEF\\display", c.name, c.value);
    Client::CApplication app;
    EXPECT_EQ(app.GetDisplaySettings().fullscreen, c.fullscreen) << c.name << "=" << c.value;
    EXPECT_EQ(app.GetDisplaySettings().verticalSync, c.vsync) << c.name << "=" << c.value;
    // The limiter has no registry value of its own here; it follows the vertical sync setting.
    EXPECT_EQ(app.IsFrameLimiterOn(), c.vsync);
  }
  // A capital letter does not prevent the match, and a name that is not in the list gives -1
  // rather than some default language, so callers have to handle that result.
  EXPECT_EQ(Client::GameLanguageNumber("German"), 2);
  EXPECT_EQ(Client::GameLanguageNumber("koreana"), 11);
  EXPECT_EQ(Client::GameLanguageNumber("portuguese"), -1);
}

TEST_F(ApplicationTest, StartsRunsTheStartSequenceAndExitsAfterClose) {
  WriteArchives(true);
  // Start-up fills in settings that are missing. One is stored beforehand to show that an existing
  // value survives: 55 must still be there at the end.
  SetDword("BrennockEF\\gamesettings", "music_volume", 55);
  Client::CApplication app;
  size_t clearsAtFirstPump = 0;
  // Starts at a value other than the expected 0, so a run that never found a clear call cannot
  // pass as black.
  uint32_t firstClearColour = 1;
  int moduleSeen = -1;
  std::string order, onlyInConfigs;
  int menuPumps = 0;
  int language = -1;
  // The language has to be set before the run, because the system information takes it up during
  // start-up. It is put back to English after the checks so that later tests do not start in
  // German.
  Steam::SetGameLanguage("german");
  int rc = RunProgram(app, 1000000, [&](int pump) {
    Client::CSystem* system = app.GetClientSystem();
    // Pumps begin before the client system and its interface exist, so both pointers are tested on
    // each one.
    if (system != nullptr && system->GetInterfaceHost() != nullptr) {
      moduleSeen = system->GetInterfaceHost()->GetDesktop()->GetModule();
      // A few frames of the main menu after the start sequence, then the user closes the window.
      if (moduleSeen == Client::Interface::kModuleMainMenu && ++menuPumps == 3) {
        Win32::PostMessageA(app.GetWindow(), Win32::WM_CLOSE, 0, 0);
      }
    }
    // The remaining samples are taken once, on the first pump: by then the services are up and the
    // archives mounted, and after the run they could no longer be asked.
    if (pump != 1) return;
    D3D9Rec::Log* log = D3D9Rec::CurrentLog();
    // A failed ASSERT inside the hook leaves just the hook; the program keeps running and still
    // has to be closed in the usual way.
    ASSERT_NE(log, nullptr);
    clearsAtFirstPump = log->Count(D3D9Rec::Op::Clear);
    for (const D3D9Rec::Call& call : log->calls) {
      if (call.op == D3D9Rec::Op::Clear) {
        firstClearColour = call.args[1];
        break;
      }
    }
    // Raised from the platform side while the program runs, to show that its warnings are passed
    // on to the debug output searched below.
    Steam::RaiseWarning(1, "platform warning\n");
    language = CBaseSystemInfo::Instance()->GetLanguageIndex();
    order = ReadFileToString("bin_win32\\order.txt");
    onlyInConfigs = ReadFileToString("bin_win32\\configs\\only_here.txt");
  });
  EXPECT_EQ(rc, 0);
  EXPECT_NE(Win32::FindClassA("UlvarClass"), nullptr);
  EXPECT_GE(clearsAtFirstPump, 1u);
  EXPECT_EQ(firstClearColour, 0u);  // the first frame is black
  EXPECT_EQ(order, "data");         // "data" is mounted before the enciphered archives
  EXPECT_EQ(onlyInConfigs, "configs");
  EXPECT_EQ(moduleSeen, Client::Interface::kModuleMainMenu);
  EXPECT_EQ(language, 2);
  Steam::SetGameLanguage("english");
  EXPECT_NE(std::find(Win32::GetDebugOutput().begin(), Win32::GetDebugOutput().end(), "platform warning\n"),
            Win32::GetDebugOutput().end());

  CGameRegistryKey settings("BrennockEF\\gamesettings");
  const char* names[] = {"shader_quality",     "terrain_quality", "texture_quality",
                         "reflection_quality", "view_distance",   "sound_volume",
                         "music_volume",       "speech_volume",   "interface_volume"};
  // The default 0xFFFFFFFF marks a value that is not stored, so a result different from it proves
  // that the program wrote the setting.
  for (const char* name : names) EXPECT_NE(settings.ReadDword(name, 0xFFFFFFFFu), 0xFFFFFFFFu) << name;
  EXPECT_EQ(settings.ReadDword("music_volume", 0), 55u);
  // The physics root has to be gone once the program has returned; another run in this process
  // would otherwise start with a stale one.
  EXPECT_EQ(g_pPskMain, nullptr);
}

// The processor the routine-mode test pretends to run on: SSE in leaf 1, extended 3DNow! in 0x80000001.
bool g_routineTestSse = false, g_routineTest3DNowExt = false;
// Registers start at zero, so a leaf that is not listed reports no feature. Leaves 0 and
// 0x80000000 announce the highest leaf of the basic and the extended range; without them a caller
// that checks the range first would never ask for the feature bits. Those sit in edx: bit 25 for
// SSE and bit 30 for extended 3DNow!.
bool RoutineTestCpuId(uint32_t leaf, Win32::CpuIdRegisters* r) {
  *r = Win32::CpuIdRegisters();
  if (leaf == 0) r->eax = 1;
  if (leaf == 1) r->edx = g_routineTestSse ? 1u << 25 : 0u;
  if (leaf == 0x80000000u) r->eax = 0x80000001u;
  if (leaf == 0x80000001u) r->edx = g_routineTest3DNowExt ? 1u << 30 : 0u;
  return true;
}

TEST_F(ApplicationTest, StartUpSelectsTheRoutineModeOfTheProcessor) {
  WriteArchives(true);
  // Each row marked with its mode, as the animation code fills them.
  static int marks[3];
  // The address of marks[mode] identifies a row and the trailing number 100 + mode identifies its
  // end, so comparing both shows that the whole row became active and not just its routine
  // entries.
  for (int mode = 0; mode < 3; ++mode) {
    for (int i = 0; i < 3; ++i) CDspRoutineTable::Row(mode).entries[i].routine = &marks[mode];
    CDspRoutineTable::Row(mode).trailing = 100 + mode;
  }
  // SSE takes precedence: with both features present the mode is 1, the same as with SSE alone.
  // Mode 2 is chosen when extended 3DNow! is the sole feature, and mode 0 when there is neither.
  const struct {
    bool sse, ext3DNow;
    int mode;
  } cases[] = {{true, true, 1}, {true, false, 1}, {false, true, 2}, {false, false, 0}};
  for (const auto& c : cases) {
    CDspRoutineTable::ActivatePlain();
    // The system information is a singleton that may hold the answers of the previous round. It is
    // destroyed so that the coming start creates it anew and asks the hook installed below.
    CBaseSystemInfo::Destroy();
    g_routineTestSse = c.sse;
    g_routineTest3DNowExt = c.ext3DNow;
    const Win32::CpuIdHook previous = Win32::SetCpuIdHook(&RoutineTestCpuId);
    Client::CApplication app;
    EXPECT_EQ(RunProgram(app, 1), 0);
    // The hook is taken out before the checks, since the selected row stays active after the
    // program has returned.
    Win32::SetCpuIdHook(previous);
    EXPECT_EQ(CDspRoutineTable::GetMode(), c.mode) << c.sse << c.ext3DNow;
    for (const CDspRoutineEntry& e : CDspRoutineTable::Active().entries) EXPECT_EQ(e.routine, &marks[c.mode]);
    EXPECT_EQ(CDspRoutineTable::Active().trailing, uint32_t(100 + c.mode));
  }
  // Created again without the hook, so later tests see the real processor. The rows are emptied as
  // well, because they still hold the marker addresses.
  CBaseSystemInfo::Destroy();
  CBaseSystemInfo::Create();
  for (int mode = 0; mode < 3; ++mode) CDspRoutineTable::Row(mode) = CDspRoutineRow();
  CDspRoutineTable::ActivatePlain();
}

TEST_F(ApplicationTest, OnlyPresentArchivesAreMountedAndTheCheckStillRuns) {
  // The data archive is valid, the music and configuration archives are absent, and the interface
  // archive is present but not a container. That covers a mounted, a missing and an unreadable
  // archive in one folder.
  CFmtPakWriter data;
  data.AddFile("bin_win32\\postfx\\fadein.pfx", PfxFile(kFadeInPfx));
  data.AddFile("bin_win32\\main.vtp", kEmptyTemplatePackage);
  data.AddFile("bin_win32\\configs\\main.deg", kEmptyGroundMaterials);
  data.AddFile("bin_win32\\configs\\water\\main.txt", "");
  data.AddFile("bin_win32\\postfx\\combat_hud.pfx", PfxFile(kCombatHudPfx));
  soldier_asset_archive::AddTo(data, "bin_win32\\");
  WriteFile("data_win32.pak", data.Write(false));
  WriteFile("interface_win32.pak.crypt", "not a container");
  // With mounting switched off no archive object is made, yet MountArchives still has to set the
  // root path and run the data check; the row therefore shares the remaining expectations with the
  // first.
  struct Case {
    bool mount;
    bool dataSource;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    Client::CApplication app;
    app.SetMountArchives(c.mount);
    app.InitServices();
    app.MountArchives();
    EXPECT_EQ(app.GetRootPath(), "bin_win32\\");
    // An ASSERT, because the lines below follow the pointer. Slot 0 is the data archive, slot 1
    // the music and slot 3 the interface.
    ASSERT_EQ(app.GetArchive(0) != nullptr, c.mount);
    if (c.mount) {
      EXPECT_TRUE(app.GetArchive(0)->HasSource());
      EXPECT_FALSE(app.GetArchive(1)->HasSource());  // "music" is missing: kept, not mounted
      EXPECT_EQ(app.GetArchive(3), nullptr);         // undecipherable: skipped
    }
    EXPECT_TRUE(app.IsDataModified());  // this test program carries no checksum list
    // The program's own shutdown does not run here, so the archives are taken out of the global
    // file system by hand before the next round mounts its own.
    for (int slot = 0; slot < Client::CApplication::kArchiveCount; ++slot) {
      if (app.GetArchive(slot) != nullptr) CFsFileSystem::Instance().UnmountPak(app.GetArchive(slot));
    }
  }
  Client::CApplication app;
  app.InitServices();
  // The second argument selects the enciphered form, which adds ".crypt" to the name. The path
  // begins with the current folder, which is why SetUp changes into the test's folder.
  EXPECT_EQ(app.BuildArchivePath("interface", true), folder_ + "\\interface_win32.pak.crypt");
  EXPECT_EQ(app.BuildArchivePath("data", false), folder_ + "\\data_win32.pak");
}

// Reaches the texture manager's file access, which the services point at the file system.
struct TextureFiles : CDspTextures {
  using CDspTextures::FileExists;
  using CDspTextures::ReadFile;
};

TEST_F(ApplicationTest, TexturesAreReadThroughTheFileSystem) {
  Client::CApplication app;
  app.InitServices();
  CFmtPakWriter writer;
  writer.AddFile("textures\\wall.dds", "DDS bytes");
  const std::string bytes = writer.Write(false);
  CFsPak pak(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(CFsFileSystem::Instance().MountPak(&pak));
  // The entry was stored as textures\wall.dds. It is found with other capitals here and with a
  // forward slash below, so a lookup depends neither on case nor on the kind of separator.
  EXPECT_TRUE(TextureFiles::FileExists("Textures\\Wall.DDS"));
  std::vector<uint8_t> read;
  EXPECT_TRUE(TextureFiles::ReadFile("textures/wall.dds", &read));
  EXPECT_EQ(std::string(read.begin(), read.end()), "DDS bytes");
  // A missing texture is no fatal error: the manager falls back to its placeholder.
  EXPECT_FALSE(TextureFiles::FileExists("textures\\none.dds"));
  EXPECT_FALSE(TextureFiles::ReadFile("textures\\none.dds", &read));
  EXPECT_EQ(app.GetFatalState(), 0u);
  // The file system was given the address of a local object, so it has to let go of the pak before
  // the function ends.
  CFsFileSystem::Instance().UnmountPak(&pak);
}

// The navigation block of a level older than version 3: its version, then a byte count it skips.
std::string OldLevelNavigationBlock() {
  // The result is 11 bytes long: four for version 2, four for the count 3, and the three filler
  // bytes that the count announces.
  std::vector<uint8_t> block;
  NavBuildPutU32(block, 2, false);
  NavBuildPutU32(block, 3, false);
  block.insert(block.end(), {7, 7, 7});
  return std::string(block.begin(), block.end());
}

// The old block holds no mesh, so the loader derives the file's name from the level path: for
// Levels\Old.lvl it finds the archive entry levels\old.nav. A path without such a file leads to
// the fatal report.
bool LoadOldLevelNavigation(Navigation::CNavMeshRECAST& mesh, const std::string& levelPath) {
  const std::string block = OldLevelNavigationBlock();
  CBaseMemoryStreamIn in(block.data(), uint32_t(block.size()), false, false);
  return mesh.Load(in, levelPath, 0);
}

TEST_F(ApplicationTest, OldLevelsFindTheirNavigationFileInTheArchives) {
  Client::CApplication app;
  app.InitServices();
  CNavBuild build;
  CNavBuildBox floor;
  // The floor is small enough that the built navigation file has a single tile, the count expected
  // after loading.
  floor.max[0] = floor.max[2] = 100;
  floor.min[1] = -1;
  build.AddBox(floor);
  const std::vector<uint8_t> nav = build.BuildNavigationFile(CNavBuildSettings());
  CFmtPakWriter writer;
  writer.AddFile("levels\\old.nav", std::string(nav.begin(), nav.end()));
  const std::string bytes = writer.Write(false);
  CFsPak pak(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(CFsFileSystem::Instance().MountPak(&pak));
  Navigation::CNavMeshRECAST mesh("level");
  EXPECT_TRUE(LoadOldLevelNavigation(mesh, "Levels\\Old.lvl"));
  EXPECT_EQ(mesh.GetTileCount(), 1);
  EXPECT_EQ(app.GetFatalState(), 0u);
  // A level whose navigation file is missing cannot be played: the report is fatal.
  EXPECT_EXIT(LoadOldLevelNavigation(mesh, "levels\\gone.lvl"), ::testing::ExitedWithCode(1), "");
  // Reached in the parent process, because the fatal load above ran in a child. The pak is a local
  // object and must be unmounted before it goes away.
  CFsFileSystem::Instance().UnmountPak(&pak);
}

TEST_F(ApplicationTest, DataCheckNoticesAModifiedLooseFile) {
  WriteArchives(true);
  const std::string original = PfxFile(kFadeInPfx);
  // The resource is registered by pointer and length, so the list is static: its bytes stay in
  // place even if a failed ASSERT leaves the test early.
  static std::string list;
  list = CFmtChecksumListWriter::Write(
      {{"\\bin_win32\\postfx\\fadein.pfx", CBaseChecksum32::Update(0, original.data(), original.size())}});
  Win32::AddResource("BINARY", Client::CApplication::kChecksumResourceId, list.data(), list.size());
  const std::string changed = "changed";
  // The order of the rows matters, since a loose file is overwritten but never deleted between
  // rounds. The row without one comes first; then the loose copy equals the packed file, and last
  // it differs.
  struct Case {
    const std::string* looseContent;  // null: no loose file
    bool modified;
  } cases[] = {{nullptr, false}, {&original, false}, {&changed, true}};
  for (const Case& c : cases) {
    if (c.looseContent != nullptr) {
      ASSERT_EQ(std::system("mkdir -p bin_win32/postfx"), 0);
      WriteFile("bin_win32/postfx/fadein.pfx", *c.looseContent);
      // The previous round may have looked for this path already; flushing makes the newly written
      // file visible to the lookup.
      Win32::FlushPathCache();
    }
    Client::CApplication app;
    app.InitServices();
    app.MountArchives();
    // The list holds the checksum of the original bytes. Without a loose file the packed copy
    // matches it, an identical loose file matches too, and the changed one takes the place of the
    // packed copy and is noticed.
    EXPECT_EQ(app.IsDataModified(), c.modified) << (c.looseContent ? c.looseContent->size() : 0u);
    // The verdict is handed to the network object by the caller, so this checks that it arrives
    // there unchanged in both directions.
    Client::CNetwork network("bin_win32\\", "", false);
    network.SetDataModified(app.IsDataModified());
    EXPECT_EQ(network.IsModified(), c.modified);
    for (int slot = 0; slot < Client::CApplication::kArchiveCount; ++slot) {
      if (app.GetArchive(slot) != nullptr) CFsFileSystem::Instance().UnmountPak(app.GetArchive(slot));
    }
  }
  // Other tests rely on the program carrying no list: the mounting test expects its data to count
  // as modified for that very reason.
  Win32::RemoveResource("BINARY", Client::CApplication::kChecksumResourceId);
}

TEST_F(ApplicationTest, PlatformClientFailureShowsTheBoxAndExitsMinusOne) {
  Steam::SetInitFailure(true);
  Client::CApplication app;
  // Called without RunProgram and without archives, because the start gives up before it reads any
  // data or enters the message loop.
  EXPECT_EQ(Client::GameWinMain(&app, nullptr, ""), -1);
  ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
  EXPECT_EQ(Win32::GetMessageBoxes()[0].text,
            "Failed to initialize Steam API. Make sure Steam client is running.");
  EXPECT_EQ(Win32::GetMessageBoxes()[0].caption, "Error");
  // Masked with the flag itself, so the box may carry further style bits without breaking the
  // comparison.
  EXPECT_EQ(Win32::GetMessageBoxes()[0].flags & Win32::MB_ICONERROR, Win32::MB_ICONERROR);
}

TEST_F(ApplicationTest, PhysicsFailureShowsItsBoxAndEndsWithAFailureCode) {
  WriteArchives(true);
  // Scripted before the run, so that creating the physics SDK fails during start-up; TearDown
  // clears it again. The budget of 5 pumps would close the program if it started in spite of this,
  // and the exit code would then not be -1.
  NxScriptCreateFailure(NXCE_RUNTIME_NOT_FOUND);
  Client::CApplication app;
  EXPECT_EQ(RunProgram(app, 5), -1);
  ASSERT_EQ(Win32::GetMessageBoxes().size(), 1u);
  EXPECT_FALSE(Win32::GetMessageBoxes()[0].text.empty());
  EXPECT_EQ(g_pPskMain, nullptr);
}

TEST_F(ApplicationTest, MissingStartUpFileEndsWithCodeOne) {
  // The block runs in a child process. If the program survived the missing file it would come back
  // from RunProgram and leave with 0, so the expected code 1 can only come from the fatal path.
  WriteArchives(false);  // no "postfx\fadein.pfx"
  EXPECT_EXIT(
      {
        Client::CApplication app;
        RunProgram(app, 50);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(ApplicationTest, WorkerReportingAFatalErrorReturnsAndTheMainThreadEndsTheProcess) {
  Client::CApplication app;
  app.InitServices();
  // Severity 3 must leave the fatal state untouched; severity 0, used by the worker below, sets
  // it.
  for (int severity : {3}) {
    app.OnFileError(0, severity, "ignored");
    EXPECT_EQ(app.GetFatalState(), 0u);
  }
  // Stays false if the report does not come back to the worker. A plain bool is enough here
  // because it is read after the join.
  bool returned = false;
  std::thread worker([&] {
    app.OnFileError(0, 0, "bin_win32\\missing.txt");  // a loader's fatal read on its own thread
    returned = true;
  });
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(app.GetFatalState(), 1u);
  // The report merely recorded the state; this call, made on the main thread, is what turns it
  // into an exit. It runs in a child process, so the test itself goes on.
  EXPECT_EXIT(app.CheckFatalError(), ::testing::ExitedWithCode(1), "");
}

// Only severity 0 ends the game: a missing optional file (the readers open those with 1) is named in the
// log with its reason and the reader goes on without it; a fatal one is named in the log and, in a window,
// in a box before the game ends with 1.
TEST_F(ApplicationTest, AnOptionalFileIsReportedAndOnlyAFatalOneEndsTheGameNamingTheFile) {
  Client::CApplication app;
  ASSERT_TRUE(app.InitServices());
  // The child leaves with 0 when the file is missing and the fatal state is still 0, and with 3
  // otherwise. The code 3 differs from the program's own fatal code 1, so the two outcomes cannot
  // be confused. The message echo is on because EXPECT_EXIT compares its pattern with the child's
  // error output.
  EXPECT_EXIT(
      {
        Win32::SetMessageEcho(true);
        CFsFileInput grid("bin_win32\\levels\\tutorial.ngrid", 1);
        std::_Exit(!grid.IsOpen() && app.GetFatalState() == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0),
      "File error: \"bin_win32.*levels.*tutorial\\.ngrid\" was not found; going on");
  WriteArchives(true);
  // Skipping the intro shortens the start. The value is written before the child constructs its
  // application.
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  EXPECT_EXIT(
      {
        Win32::SetMessageEcho(true);
        Win32::SetWindowedRun(true);
        Client::CApplication windowed;
        RunProgram(windowed, 1000, [](int pump) {
          // Opened with severity 0 from inside the running loop. The program must end with 1 from
          // there, so the exit with 3 after RunProgram is reached only if the fatal report had no
          // effect.
          if (pump == 3) CFsFileInput quests("bin_win32\\configs\\dlc_quests.txt", 0);
        });
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(1),
      "Fatal error: \"bin_win32.*configs.*dlc_quests\\.txt\" was not found; the game ends.*"
      "\\[Brennock - Emberfall\\] The game cannot go on: \"bin_win32.*dlc_quests\\.txt\" was not found\\.");
}

// A fatal error while a content package is mounted, as when a package lacks a file of its campaign: the
// package is released before the engine's pools go, so the game ends with 1 and the log line, and nothing
// touches freed memory (under the sanitizer such a touch would end the run with 99 instead).
TEST_F(ApplicationTest, AFatalErrorWithAMountedPackageEndsTheGameCleanly) {
  WriteArchives(true);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  // A copy of the sample package with its campaign's quests cut.
  const char* source = std::getenv("EF_SOURCE_DIR");
  // The sample content is found through this environment variable; without it the test fails here
  // instead of copying from a wrong path.
  ASSERT_NE(source, nullptr);
  const std::string sample = folder_ + "/package_copy";
  std::filesystem::create_directories(sample);
  std::filesystem::copy(std::string(source) + "/sample/content", sample + "/content",
                        std::filesystem::copy_options::recursive);
  // Removed from the copy before the package is built, so the finished package mounts normally and
  // lacks just the file that the fatal run asks for.
  std::filesystem::remove(sample + "/content/coast/coast/bin_win32/configs/dlc_quests.txt");
  std::string error;
  ASSERT_TRUE(BuildContentSample(sample, folder_, kNetworkContentKey, error)) << error;
  // The fatal read, and a plain quit with the package still mounted.
  for (const bool fatal : {true, false}) {
    // Adds the variant to a failure message, since both runs share the same lines.
    SCOPED_TRACE(fatal);
    EXPECT_EXIT(
        {
#if defined(__SANITIZE_ADDRESS__)
          __sanitizer_set_death_callback([] { std::_Exit(99); });
#endif
          Win32::SetMessageEcho(true);
          Client::CApplication app;
          bool mounted = false;
          const int rc = RunProgram(app, 5000, [&](int) {
            // The hook runs on each pump, and the network object and the package become available
            // at some later one. The mount count guards against mounting a second time on the
            // pumps that follow.
            Client::CNetwork* network = app.GetNetwork();
            if (network == nullptr || !network->IsContentAvailable(1) || network->GetMountCount(1) > 0)
              return;
            network->MountContent({1, 0});
            // Both conditions are needed: the count shows that the network booked the mount, the
            // file that the package's content can really be reached through the file system.
            mounted = network->GetMountCount(1) == 1 &&
                      CFsFileSystem::Instance().FileExists("bin_win32\\content\\coast\\coast.txt");
            // In the fatal run this read leads to exit code 1. The plain run skips it and goes on
            // to RequestQuit, which leaves the package for the program's shutdown to release.
            if (mounted && fatal) CFsFileInput quests("bin_win32\\configs\\dlc_quests.txt", 0);
            if (mounted) app.RequestQuit();
          });
          std::fprintf(stderr, "quit with %d, mounted %d\n", rc, int(mounted));
          std::_Exit(rc == 0 && mounted ? 0 : 3);
        },
        ::testing::ExitedWithCode(fatal ? 1 : 0),
        fatal ? "dlc_quests\\.txt\" was not found; the game ends" : "quit with 0, mounted 1");
  }
}

// Records the frame times of the main menu and asks to quit at the eighth, so frames spent on
// starting do not enter the measurement. The base Tick is still called in each case, because it
// does the frame's real work.
class TimedApplication : public Client::CApplication {
 public:
  bool Tick(float seconds) override {
    if (GetClientSystem() != nullptr && GetClientSystem()->GetInterfaceHost() != nullptr &&
        GetClientSystem()->GetInterfaceHost()->GetDesktop()->GetModule() ==
            Client::Interface::kModuleMainMenu) {
      ticks.push_back(seconds);
      // Called after the time has been stored, so a callback sees a size of 1 on the first menu
      // frame and 8 on the last.
      if (onTick) onTick();
      if (ticks.size() == 8) RequestQuit();
    }
    return Client::CApplication::Tick(seconds);
  }
  std::vector<float> ticks;
  std::function<void()> onTick;
};

TEST_F(ApplicationTest, FrameLimiterGivesEachFrameAtLeastItsStep) {
  WriteArchives(true);
  // Replaces the 0 written by SetUp, which otherwise keeps the limiter off in these tests.
  SetDword("BrennockEF\\display", "vsynch", 1);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  TimedApplication app;
  ASSERT_TRUE(app.IsFrameLimiterOn());
  EXPECT_EQ(RunProgram(app, 1000000), 0);
  ASSERT_EQ(app.ticks.size(), 8u);
  // The bound is the limiter's own step of 1 / 60.1 s. Frames may take longer, so there is no
  // upper bound.
  for (float seconds : app.ticks) EXPECT_GE(seconds, 1.0f / 60.1f);
}

// The fake clock of the limiter test: microseconds that every reading moves on a little and that the main
// thread's sleeps move on by what they ask for; other threads sleep for real and move nothing.
std::atomic<int64_t> g_limiterMicros{0};
// The part of the fake time that came from sleeping. Set against the total it shows how much of a
// wait was slept and how much was spent reading the clock.
std::atomic<int64_t> g_limiterSleptMicros{0};
// Set by the test before the program starts, since LimiterSleep compares against it from whichever
// thread calls it.
std::thread::id g_limiterMainThread;
// The step of 20 microseconds lets a loop that merely watches the clock come to an end too:
// waiting out a frame of 16639 microseconds that way takes about 832 readings.
int64_t LimiterClock() { return g_limiterMicros += 20; }
// For the main thread a sleep costs no real time: a request for 5 ms moves the clock and the slept
// total on by 5000 microseconds each.
void LimiterSleep(uint32_t milliseconds) {
  if (std::this_thread::get_id() != g_limiterMainThread) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  g_limiterMicros += int64_t(milliseconds) * 1000;
  g_limiterSleptMicros += int64_t(milliseconds) * 1000;
}

// The limiter sleeps out the time before the next frame is due instead of spinning on the clock: over
// menu frames that cost little, most of the time between them is slept.
TEST_F(ApplicationTest, TheFrameLimiterSleepsUntilTheNextFrameIsDue) {
  // A clock of the program's own has nothing to sleep out: the machine's is the one hooked here.
  ProgramTesting::UseMachineClock();
  WriteArchives(true);
  SetDword("BrennockEF\\display", "vsynch", 1);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  g_limiterMainThread = std::this_thread::get_id();
  // The frequency of 1000000 tells the program that one count is a microsecond, which matches the
  // units used by LimiterClock and LimiterSleep.
  const Win32::PerformanceCounterHook previousClock =
      Win32::SetPerformanceCounterHook(&LimiterClock, 1000000);
  const Win32::SleepHook previousSleep = Win32::SetSleepHook(&LimiterSleep);
  TimedApplication app;
  // From the first menu frame to the eighth.
  int64_t elapsed = 0, slept = 0;
  app.onTick = [&] {
    // The counters are subtracted at the first menu frame and added at the eighth, so the sums
    // become differences: readings of 500000 and 620000 would give 120000. Frames in between have
    // the sign 0 and change nothing.
    const int64_t sign = app.ticks.size() == 1 ? -1 : app.ticks.size() == 8 ? 1 : 0;
    elapsed += sign * g_limiterMicros;
    slept += sign * g_limiterSleptMicros;
  };
  EXPECT_EQ(RunProgram(app, 1000000), 0);
  // Both hooks are put back before the first ASSERT, so a failure cannot leave the fake clock
  // running for the next test.
  Win32::SetSleepHook(previousSleep);
  Win32::SetPerformanceCounterHook(previousClock, 0);
  ASSERT_EQ(app.ticks.size(), 8u);
  EXPECT_GT(elapsed, 0);
  // With a share of at least one half, a limiter that only spins on the clock fails, while the
  // readings made by ordinary frame work are tolerated.
  EXPECT_GE(double(slept), 0.5 * double(elapsed))
      << "slept " << slept << " of " << elapsed << " microseconds";
}

// A window no larger than the screen: the stored or fallen-back size is clamped to it and the window
// opens at its top left, never above or left of it; a window that fits stays as it is, centred.
TEST_F(ApplicationTest, AWindowLargerThanTheScreenIsClampedToIt) {
  // Width and height are limited separately: 1280 x 1080 on a 1280 x 800 screen loses height
  // alone, while 800 x 600 on a larger screen is not enlarged.
  const struct {
    int32_t width, height, screenWidth, screenHeight, wantWidth, wantHeight;
  } cases[] = {{1280, 1080, 1280, 800, 1280, 800},
               {1920, 1200, 1366, 768, 1366, 768},
               {1280, 720, 1280, 720, 1280, 720},
               {800, 600, 1920, 1080, 800, 600}};
  for (const auto& c : cases) {
    int32_t width = c.width, height = c.height;
    CGameApplication::ClampWindowToScreen(width, height, c.screenWidth, c.screenHeight);
    EXPECT_EQ(width, c.wantWidth) << c.width << "x" << c.height << " on " << c.screenWidth << "x"
                                  << c.screenHeight;
    EXPECT_EQ(height, c.wantHeight) << c.width << "x" << c.height << " on " << c.screenWidth << "x"
                                    << c.screenHeight;
  }
  // The program's own window on a 1280 x 800 screen with no stored size.
  WriteArchives(true);
  Win32::WindowScript::SetScreenSize(1280, 800);
  Client::CApplication app;
  Win32::RECT client{}, window{};
  // The rectangles are copied on each pump while the window exists, because it can no longer be
  // asked once the program has returned; the last copy is the one checked.
  EXPECT_EQ(RunProgram(app, 3,
                       [&](int) {
                         if (app.GetWindow() == nullptr) return;
                         Win32::GetClientRect(app.GetWindow(), &client);
                         Win32::GetWindowRect(app.GetWindow(), &window);
                       }),
            0);
  EXPECT_EQ(client.right - client.left, 1280);
  EXPECT_EQ(client.bottom - client.top, 800);
  // The client area alone fills the 800 lines of this screen, so a window with a caption is taller
  // than the screen. Centring it would give a negative top and put the caption out of reach.
  EXPECT_GE(window.top, 0);
  EXPECT_GE(window.left, 0);
  EXPECT_EQ(app.GetDisplaySettings().height, 800);
}

// Stands for services that never become idle: it refuses each request to shut down and counts how
// often it was asked.
class StuckApplication : public Client::CApplication {
 public:
  bool CanShutdown() override {
    ++polls;
    return false;
  }
  int polls = 0;
};

TEST_F(ApplicationTest, ShutdownWaitForIdleServicesIsBounded) {
  WriteArchives(true);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  StuckApplication app;
  app.SetShutdownWait(200);
  EXPECT_EQ(RunProgram(app, 3), 0);
  // More than one poll shows that the program does wait for its services; fewer than 100 shows
  // that it pauses between polls and gives up once the wait set above has run out.
  EXPECT_GT(app.polls, 1);
  EXPECT_LT(app.polls, 100);
}

TEST_F(ApplicationTest, ACutSequenceFileIsReadAsAnEmptySequence) {
  WriteArchives(true);
  CFmtPakWriter data;
  const std::string whole = PfxFile(kCombatHudPfx);
  data.AddFile("bin_win32\\postfx\\fadein.pfx", PfxFile(kFadeInPfx));
  data.AddFile("bin_win32\\main.vtp", kEmptyTemplatePackage);
  data.AddFile("bin_win32\\configs\\main.deg", kEmptyGroundMaterials);
  data.AddFile("bin_win32\\configs\\water\\main.txt", "");
  // Three bytes are missing at the end, so the file starts out valid and breaks off in its last
  // part. The reader has to drop the whole sequence rather than keep the elements it had already
  // read.
  data.AddFile("bin_win32\\postfx\\combat_hud.pfx", whole.substr(0, whole.size() - 3));
  AddConfigurationFiles(data);
  soldier_asset_archive::AddTo(data, "bin_win32\\");
  // Overwrites the data archive that WriteArchives made; the two enciphered archives from that
  // call stay in use.
  WriteFile("data_win32.pak", data.Write(false));
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  Client::CApplication app;
  // The starting values differ from the expected 1 and 0, so a hook that never reached the
  // interface cannot pass. The fade-in serves as the control: its file is whole and must keep its
  // element.
  size_t fadeIn = 0, combat = 99;
  EXPECT_EQ(
      RunProgram(
          app, 3,
          [&](int) {
            Client::CSystem* system = app.GetClientSystem();
            if (system == nullptr || system->GetInterfaceHost() == nullptr) return;
            fadeIn =
                system->GetInterfaceHost()->GetSequence(Client::CInterfaceHost::kFadeIn).GetElements().size();
            combat = system->GetInterfaceHost()
                         ->GetSequence(Client::CInterfaceHost::kCombatHud)
                         .GetElements()
                         .size();
          }),
      0);
  EXPECT_EQ(fadeIn, 1u);
  EXPECT_EQ(combat, 0u);
}

TEST_F(ApplicationTest, PauseLoopsTheCombatLookAndOnlyTheCombatModuleCollectsIt) {
  WriteArchives(true);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  Client::CApplication app;
  std::vector<CDspPostEffect*> fromHost, fromMenu, fromCombat;
  // Each step takes effect in a later frame, so the test advances through phases: 0 pauses the
  // game, 1 waits for the combat sequence to move, 2 waits for it to stop, and 3 means done. If a
  // step never happens, the budget of 400 pumps ends the run and the phase stays below 3.
  int phase = 0;
  RunProgram(app, 400, [&](int) {
    Client::CSystem* system = app.GetClientSystem();
    if (system == nullptr || system->GetInterfaceHost() == nullptr) return;
    Client::CInterfaceHost* host = system->GetInterfaceHost();
    Client::Interface::CDesktop* desktop = host->GetDesktop();
    if (desktop->GetModule() != Client::Interface::kModuleMainMenu) return;  // still starting
    CDspPostEffectSequence& combat = host->GetSequence(Client::CInterfaceHost::kCombatHud);
    if (phase == 0) {
      EXPECT_EQ(host->GetSequence(Client::CInterfaceHost::kFadeIn).GetElements().size(), 1u);
      EXPECT_EQ(combat.GetElements().size(), 2u);
      EXPECT_FALSE(combat.IsPlaying());
      system->GetGameSystem()->SetPlayerPaused(true);
      phase = 1;
    } else if (phase == 1 && combat.IsPlaying() && combat.GetTime() > 0.0f) {
      EXPECT_TRUE(combat.IsLooping());
      host->CollectPostEffects(fromHost);
      system->CollectPostEffects(fromMenu);
      // The combat module is active just for this one collection and is switched back within the
      // same pump, so no frame is run with it.
      desktop->SwitchModule(Client::Interface::kModuleCombat);
      system->CollectPostEffects(fromCombat);
      desktop->SwitchModule(Client::Interface::kModuleMainMenu);
      system->GetGameSystem()->SetPlayerPaused(false);
      phase = 2;
    } else if (phase == 2 && !combat.IsPlaying()) {
      // A sequence that has stopped is also rewound, so the next pause begins it from the start.
      EXPECT_EQ(combat.GetTime(), 0.0f);
      phase = 3;
      Win32::PostMessageA(app.GetWindow(), Win32::WM_CLOSE, 0, 0);
    }
  });
  EXPECT_EQ(phase, 3);
  EXPECT_EQ(fromHost.size(), 2u);
  EXPECT_TRUE(fromMenu.empty());  // the main menu draws no world
  EXPECT_EQ(fromCombat, fromHost);
}

TEST_F(ApplicationTest, WindowMessagesDriveTheApplicationState) {
  WriteArchives(true);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  Client::CApplication app;
  int activations = 0;
  size_t resetsBefore = 0, resetsSameSize = 0, resetsNewSize = 0;
  int32_t newClientHeight = 0;
  Win32::RECT rect;
  // The pump number serves as the script. A posted message is handled after the hook returns, so
  // each case checks what the previous one caused.
  RunProgram(app, 12, [&](int pump) {
    Win32::HWND window = app.GetWindow();
    switch (pump) {
      case 2:
        Win32::PostMessageA(window, Win32::WM_ACTIVATEAPP, 0, 0);
        break;
      case 3:
        EXPECT_FALSE(app.IsActive());
        EXPECT_EQ(Win32::WindowScript::IsCursorClipped(), false);
        Win32::PostMessageA(window, Win32::WM_ACTIVATEAPP, 1, 0);
        break;
      case 4:
        EXPECT_TRUE(app.IsActive());
        // Two activations are expected by now: one from the opening of the window and one from the
        // message posted on pump 3. The comparison yields 0 or 1 and is simply added up.
        for (const std::string& text : Win32::GetDebugOutput())
          activations += text == "Application activated\n";
        // Sent rather than posted, so the window procedure's answer comes back directly.
        EXPECT_EQ(Win32::SendMessageA(window, Win32::WM_NCHITTEST, 0, 0), Win32::HTCLIENT);
        resetsBefore = D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Reset);
        Win32::GetWindowRect(window, &rect);
        // Moves the window by 5 pixels and keeps its size. The size change follows on the next
        // pump, so that the device resets can be counted separately for the two.
        Win32::SetWindowPos(window, nullptr, rect.left + 5, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top, 0);
        break;
      case 5:
        resetsSameSize = D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Reset);
        Win32::SetWindowPos(window, nullptr, rect.left, rect.top, 800, 600, 0);
        break;
      case 6:
        resetsNewSize = D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Reset);
        newClientHeight = static_cast<CCntrlDirectXMain*>(CCntrlMain::Get())->GetClientHeight();
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(activations, 2);
  EXPECT_EQ(resetsSameSize, resetsBefore);  // moved, same client size: no reset
  EXPECT_GT(resetsNewSize, resetsSameSize);
  // The requested 800 x 600 is the outer size; the caption is taken off to get the client height
  // that the input device must have received.
  EXPECT_EQ(newClientHeight, 600 - Win32::kCaptionHeight);  // a new size reaches the input device
  EXPECT_EQ(std::count(Win32::GetDebugOutput().begin(), Win32::GetDebugOutput().end(),
                       std::string("Application deactivated\n")),
            1);
}

TEST_F(ApplicationTest, TheMenuMusicPlaysInTheMusicGroupAndDeactivationMutesEveryGroup) {
  WriteArchives(true);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  Synth::Rendered music;
  std::string error;
  ASSERT_TRUE(Synth::RenderScore("rate 22050\ntempo 120\nvoice v saw 0.5\nnote v 0 8 A3\n", &music, &error))
      << error;
  const std::vector<uint8_t> mp3 = Synth::EncodeMp3(music.samples, music.rate, music.channels);
  CFmtPakWriter pak;
  pak.AddFile("bin_win32\\music\\main.mp3", std::string(mp3.begin(), mp3.end()));
  // The music archive is the optional one that WriteArchives leaves out; here it supplies the
  // track for the menu.
  WriteFile("music_win32.pak", pak.Write(false));
  // Switched on before the run so that the output of each group is there to be examined, and off
  // again afterwards.
  FmodStandIn::SetKeepGroupOutput(true);
  Client::CApplication app;
  int menuFrames = 0;
  // Starts at -1, so a peak that was never taken differs from silence, which gives 0.
  float musicPeak = -1.0f;
  float interfacePeak = -1.0f;
  int mutedGroups = -1, mutedAfter = -1;
  // Returns -1 if the sound system is absent or of another type, otherwise the number of muted
  // groups. It is called from within the loop, while the sound system exists.
  auto countMuted = [] {
    auto* sound = dynamic_cast<CSndMainFMODEx*>(CSndMain::Get());
    if (sound == nullptr) return -1;
    int muted = 0;
    for (int i = 0; i < CSndMainFMODEx::kGroupCount; ++i) {
      bool groupMuted = false;
      sound->GetChannelGroup(i)->getMute(&groupMuted);
      muted += groupMuted;
    }
    return muted;
  };
  RunProgram(app, 1000000, [&](int) {
    Client::CSystem* system = app.GetClientSystem();
    if (system == nullptr || system->GetInterfaceHost() == nullptr ||
        system->GetInterfaceHost()->GetDesktop()->GetModule() != Client::Interface::kModuleMainMenu)
      return;
    ++menuFrames;
    // By frame 200 the music has had time to be heard. The deactivation posted here is visible on
    // frame 201 and the reactivation posted there on frame 202.
    if (menuFrames == 200) {
      auto peak = [](const std::vector<float>& samples) {
        float value = 0.0f;
        for (float sample : samples) value = std::max(value, std::fabs(sample));
        return value;
      };
      // The largest absolute sample decides: sound in "music" together with silence in "000" shows
      // that the track went to its own group.
      musicPeak = peak(FmodStandIn::LastGroupOutput("music"));
      interfacePeak = peak(FmodStandIn::LastGroupOutput("000"));
      Win32::PostMessageA(app.GetWindow(), Win32::WM_ACTIVATEAPP, 0, 0);
    } else if (menuFrames == 201) {
      mutedGroups = countMuted();
      Win32::PostMessageA(app.GetWindow(), Win32::WM_ACTIVATEAPP, 1, 0);
    } else if (menuFrames == 202) {
      mutedAfter = countMuted();
      Win32::PostMessageA(app.GetWindow(), Win32::WM_CLOSE, 0, 0);
    }
  });
  FmodStandIn::SetKeepGroupOutput(false);
  EXPECT_GT(musicPeak, 0.0f);
  EXPECT_EQ(interfacePeak, 0.0f);
  EXPECT_EQ(mutedGroups, CSndMainFMODEx::kGroupCount);
  EXPECT_EQ(mutedAfter, 0);
}

TEST_F(ApplicationTest, TheMenuRunsOnTheDirectSoundBackEnd) {
  // The game never asks for type 0; made first, it is the one the program keeps and plays on.
  WriteArchives(true);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  CreateSoundMain(kSndMainDirectSound, nullptr);
  // Kept to compare by address on each menu frame; a program that replaced the sound system along
  // the way would turn the flag false for good.
  CSndMain* made = CSndMain::Get();
  ASSERT_NE(dynamic_cast<CSndMainDX8*>(made), nullptr);
  Client::CApplication app;
  int menuFrames = 0;
  bool kept = true;
  int mutedOnDeactivation = -1, mutedAfter = -1;
  RunProgram(app, 1000000, [&](int) {
    Client::CSystem* system = app.GetClientSystem();
    if (system == nullptr || system->GetInterfaceHost() == nullptr ||
        system->GetInterfaceHost()->GetDesktop()->GetModule() != Client::Interface::kModuleMainMenu)
      return;
    kept = kept && CSndMain::Get() == made;
    ++menuFrames;
    if (menuFrames == 200) {
      Win32::PostMessageA(app.GetWindow(), Win32::WM_ACTIVATEAPP, 0, 0);
    } else if (menuFrames == 201) {
      mutedOnDeactivation = CSndMain::Get()->IsMuted();
      Win32::PostMessageA(app.GetWindow(), Win32::WM_ACTIVATEAPP, 1, 0);
    } else if (menuFrames == 202) {
      mutedAfter = CSndMain::Get()->IsMuted();
      Win32::PostMessageA(app.GetWindow(), Win32::WM_CLOSE, 0, 0);
    }
  });
  // The counts below have meaning only if frame 202 was reached, where the last state is read and
  // the close is posted.
  EXPECT_GE(menuFrames, 202);
  EXPECT_TRUE(kept);
  EXPECT_EQ(mutedOnDeactivation, 1);
  EXPECT_EQ(mutedAfter, 0);
  EXPECT_EQ(CSndMain::Get(), nullptr);  // the program let it go at its end
}

}  // namespace

TEST_F(ApplicationTest, TheMaterialFactoryIsRegisteredWhileTheDisplayRuns) {
  WriteArchives(true);
  Client::CApplication app;
  // Stays -1 if the hook never saw a display, which keeps that case apart from a display without
  // the factory, where it is 0.
  int factories = -1;
  bool made = false;
  EXPECT_EQ(RunProgram(app, 2,
                       [&](int) {
                         CDspMain* display = CDspMain::Get();
                         if (!display) return;
                         // Set back on each pump, so the count belongs to one pass over the list
                         // and does not add up over the two pumps.
                         factories = 0;
                         for (CDspMaterialCallbacks* callbacks : display->GetMaterialCallbacks())
                           if (dynamic_cast<CMtlMaterialCallbacks*>(callbacks)) ++factories;
                         // A mesh's MP material is made through it.
                         const std::vector<uint8_t> bytes = CMaterialStreamWriter(0x6D64).Write();
                         CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
                         // The material is released at the end of the hook, while the display that
                         // made it is still running.
                         std::unique_ptr<CDspMaterial> material(CDspMaterial::Read(stream));
                         made = material && material->GetTypeCode() == 0x6D64;
                       }),
            0);
  EXPECT_EQ(factories, 1);
  EXPECT_TRUE(made);
  EXPECT_EQ(CDspMain::Get(), nullptr);
}

// The platform's answer to the request for the stored statistics, and a clock that runs half a second per
// reading while the start waits for the network.
Steam::CUserStats::ERequest g_startRequest = Steam::CUserStats::ERequest::kAnswer;
// With the frequency of 1000 given to the hook, a step of 500 is half a second. The counter is set
// to 0 before each run so that both variants start alike.
int64_t g_startTicks = 0;
int64_t HalfSecondClock() { return g_startTicks += 500; }

// The parameter tells whether the platform answers the request for the statistics; the rest of the
// set-up comes from the common fixture.
class StartWaitTest : public ApplicationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StartWaitTest, TheStartWaitsForTheStoredStatisticsOrTenSeconds) {
  const bool answering = GetParam();
  WriteArchives(true);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  g_startRequest = answering ? Steam::CUserStats::ERequest::kAnswer : Steam::CUserStats::ERequest::kNever;
  // The set-up function captures nothing, so the wanted mode reaches it through the global
  // assigned just before. It is registered before the run because the client is created during
  // start-up.
  Steam::SetClientSetup([](Steam::CClient& client) { client.UserStats().SetRequestMode(g_startRequest); });
  g_startTicks = 0;
  const Win32::PerformanceCounterHook previous = Win32::SetPerformanceCounterHook(&HalfSecondClock, 1000);
  Client::CApplication app;
  int waits = -1;
  int state = -1;
  bool received = false;
  RunProgram(app, 1000000, [&](int) {
    Client::CSystem* system = app.GetClientSystem();
    // A value of 0 or more means the samples have been taken, so they come from the first pump on
    // which the menu is up.
    if (waits >= 0 || system == nullptr || system->GetInterfaceHost() == nullptr ||
        system->GetInterfaceHost()->GetDesktop()->GetModule() != Client::Interface::kModuleMainMenu)
      return;
    // The main menu is up: the start has left its wait.
    waits = system->GetNetworkWaits();
    // The network must reach the same state whether or not an answer came. One request and an
    // empty queue show that it asked once and left nothing unhandled.
    state = Network::GetMain()->GetState();
    received =
        Steam::GetClient().UserStats().GetRequestCount() == 1 && Steam::GetClient().GetQueuedCount() == 0;
    Win32::PostMessageA(app.GetWindow(), Win32::WM_CLOSE, 0, 0);
  });
  Win32::SetPerformanceCounterHook(previous, 0);
  Steam::SetClientSetup(nullptr);
  EXPECT_EQ(state, 1);
  EXPECT_TRUE(received);
  if (answering) {
    // The loading stages before the wait already update the network, so the answer may be in by then.
    EXPECT_LE(waits, 1);
  } else {
    // Each pump's frame is a reading or more of the half-second clock: more than 10 s, in 21 pumps at most.
    EXPECT_GT(waits, 1);
    // At half a second per reading, 20 readings make 10 s exactly and the 21st passes it with 10.5
    // s. Pumps that read the clock more than once reach the limit sooner.
    EXPECT_LE(waits, 21);
  }
}

// Gives the two runs readable names, ending in Answering and Mute instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Platform, StartWaitTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Answering" : "Mute"; });

TEST_F(ApplicationTest, AWindowResizedDuringALoadResetsTheDeviceOnceAfterIt) {
  WriteArchives(true);
  SetDword("BrennockEF\\gamesettings", "disable_intro", 1);
  Client::CApplication app;
  size_t before = 0, duringLoad = 0, afterLoad = 0, later = 0;
  RunProgram(app, 8, [&](int pump) {
    Win32::HWND window = app.GetWindow();
    // The whole sequence takes place inside this one pump, so the ordinary loop cannot handle the
    // messages between the steps.
    if (pump != 4) return;
    Win32::RECT rect;
    Win32::GetWindowRect(window, &rect);
    before = D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Reset);
    // What a level load's progress does: the size change is only noted.
    Win32::SetWindowPos(window, nullptr, rect.left, rect.top, 900, 700, 0);
    CGameApplication::PumpMessagesDuringLoad();
    // A loss of focus is held back like the new size: after the next pump the application still
    // counts as active, and it becomes inactive only when the deferred changes are applied.
    Win32::PostMessageA(window, Win32::WM_ACTIVATEAPP, 0, 0);
    CGameApplication::PumpMessagesDuringLoad();
    duringLoad = D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Reset);
    EXPECT_TRUE(app.IsActive());
    CGameApplication::ApplyDeferredWindowChanges();
    afterLoad = D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Reset);
    EXPECT_FALSE(app.IsActive());
    // Applying a second time and pumping once more must find nothing left, which shows that the
    // noted change was used up by the first call.
    CGameApplication::ApplyDeferredWindowChanges();
    CGameApplication::PumpWaitingMessages();
    later = D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Reset);
    // Makes the application active again for the pumps that remain until the close on pump 8.
    Win32::PostMessageA(window, Win32::WM_ACTIVATEAPP, 1, 0);
  });
  EXPECT_EQ(duringLoad, before);
  EXPECT_GT(afterLoad, before);
  EXPECT_EQ(later, afterLoad);
}
