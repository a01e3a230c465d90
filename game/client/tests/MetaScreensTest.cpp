// The menu, options, savegame and package lists, starting team and ending screens over a template
// library and text table the test writes: what each page shows, which commands it sends and what it
// changes in the settings, the registry and the savegame register.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/tests/UITestFont.h"
#include "game/client/CNetwork.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CDesktopCallbacks.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/gameover/CGameOver.h"
#include "game/client/interface/gameover/CGameOverScreen.h"
#include "game/client/interface/gamestart/CGameStart.h"
#include "game/client/interface/gamestart/CGameStartWindow.h"
#include "game/client/interface/mainmenu/CMainMenu.h"
#include "game/client/interface/mainmenu/CMainMenuBGWindow.h"
#include "game/client/interface/mainmenu/CMainMenuStartWindow.h"
#include "game/client/interface/options/COptionsAudioWindow.h"
#include "game/client/interface/options/COptionsConfirmWindow.h"
#include "game/client/interface/options/COptionsDLCWindow.h"
#include "game/client/interface/options/COptionsGameplayWindow.h"
#include "game/client/interface/options/COptionsLoadingWindow.h"
#include "game/client/interface/options/COptionsMainWindow.h"
#include "game/client/interface/options/COptionsPages.h"
#include "game/client/interface/options/COptionsPreGameWindow.h"
#include "game/client/interface/options/COptionsVideoWindow.h"
#include "game/client/interface/options/COptionsWindow.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CPlayerFeedbackDisplay.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tactical/CTacticalOptions.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CQuestDefinition.h"
#include "game/logic/strategic/CSavegames.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/content/CDescriptor.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/formats/CFmtTextTableWriter.h"
#include "tools/navbuild/CNavBuild.h"
#include "tools/textbuild/CTextSource.h"
#include "tools/uiwriter/CUIDescription.h"

namespace {

using namespace Client::Interface;

// The pages' templates, laid out on a 1280 x 720 screen.
const char* const kLibrary = R"(named 0 EMainTextID
font 1 universe universe.jff
style 1 Plain font=1 size=14 line=16
template 139 ingame
  window MMENU_LoadGame kind=3 style=1 command=3201 layout=0,0,100,100,200,30 text=1,0
  window MMENU_SaveGame kind=3 style=1 command=3202 layout=0,0,100,140,200,30 text=1,0
  window MMENU_QuitGame kind=3 style=1 command=3206 layout=0,0,100,180,200,30 text=1,0
template 140 audio
  window SOITEM_Name kind=1 style=1 layout=0,0,100,60,200,20
  window AUDIO_VolumeSFX kind=3 style=1 command=3224 parameter=0 layout=0,0,100,100,210,20
  window audio_volumemusic kind=3 style=1 command=3224 parameter=1 layout=0,0,100,130,210,20
  window AUDIO_VolumeSpeech kind=3 style=1 command=3224 parameter=2 layout=0,0,100,160,210,20
  window AUDIO_VolumeInterface kind=3 style=1 command=3224 parameter=3 layout=0,0,100,190,210,20
  window AUDIO_Other kind=3 style=1 command=3224 parameter=4 layout=0,0,100,220,210,20
template 167 video
  window VSETT_ShaderQualityA kind=3 style=1 command=3220 parameter=0 layout=0,0,100,100,40,20
  window VSETT_ShaderQualityB kind=3 style=1 command=3220 parameter=1 layout=0,0,150,100,40,20
  window VSETT_TerrainQualityA kind=3 style=1 command=3221 parameter=0 layout=0,0,100,130,40,20
  window VSETT_TerrainQualityB kind=3 style=1 command=3221 parameter=1 layout=0,0,150,130,40,20
  window VSETT_TerrainQualityC kind=3 style=1 command=3221 parameter=2 layout=0,0,200,130,40,20
  window VSETT_TextureQualityA kind=3 style=1 command=3222 parameter=0 layout=0,0,100,160,40,20
  window VSETT_TextureQualityB kind=3 style=1 command=3222 parameter=1 layout=0,0,150,160,40,20
  window VSETT_ViewDistanceA kind=3 style=1 command=3223 parameter=0 layout=0,0,100,190,40,20
  window VSETT_ViewDistanceB kind=3 style=1 command=3223 parameter=1 layout=0,0,150,190,40,20
  window VSETT_ViewDistanceC kind=3 style=1 command=3223 parameter=2 layout=0,0,200,190,40,20
template 94 gameplay
  window P0 kind=3 style=1 flags=4 command=3217 parameter=0 layout=0,0,100,100,20,20
  window P3 kind=3 style=1 flags=4 command=3217 parameter=3 layout=0,0,100,130,20,20
  window P10 kind=3 style=1 flags=4 command=3217 parameter=10 layout=0,0,100,160,20,20
  window P11 kind=3 style=1 flags=4 command=3217 parameter=11 layout=0,0,100,190,20,20
  window Pminus kind=3 style=1 flags=4 command=3217 parameter=-1 layout=0,0,100,220,20,20
  window ToggleKillcam kind=3 style=1 flags=4 command=3225 layout=0,0,100,250,20,20
template 171 confirm
  window CONFIRM_Title kind=1 style=1 layout=0,0,100,60,300,20 text=2,0
  window CONFIRM_Yes kind=3 style=1 command=3235 layout=0,0,100,100,80,30 text=1,0
  window CONFIRM_No kind=3 style=1 command=3236 layout=0,0,200,100,80,30 text=1,0
template 178 pregame
  window PREGAME_ToggleDifficultyNormal kind=3 style=1 command=3300 layout=0,0,100,100,80,30
  window PREGAME_ToggleDifficultyHigh kind=3 style=1 command=3301 layout=0,0,200,100,80,30
  window PREGAME_ToggleTacticalOff kind=3 style=1 command=3302 layout=0,0,100,140,80,30
  window PREGAME_ToggleTacticalOn kind=3 style=1 command=3303 layout=0,0,200,140,80,30
  window PREGAME_AcceptOptions kind=3 style=1 command=3304 layout=0,0,100,180,80,30
template 5 loading
  window LOAD_ListFrame kind=0 style=1 layout=0,0,40,60,360,520
  window LOAD_ButtonDelete kind=3 style=1 command=3227 layout=0,0,420,600,80,30 text=1,0
  window LOAD_ButtonLoad kind=3 style=1 command=3228 layout=0,0,520,600,80,30 text=1,0
  window LOAD_Title kind=1 style=1 layout=0,0,40,20,300,30 text=2,0
  window SCROLL_Up kind=3 style=1 command=588 layout=0,0,410,60,20,20
  window SCROLL_Down kind=3 style=1 command=587 layout=0,0,410,560,20,20
  window SCROLL_Select kind=3 style=1 command=589 layout=0,0,410,80,20,480
template 168 loaditem
  window LOADITEM_MouseOver kind=3 style=1 command=3226 layout=0,0,0,0,344,80
  window LOADITEM_Frame kind=0 style=1 layout=0,0,0,0,344,80
  window LOADITEM_Selection kind=0 style=1 layout=0,0,0,0,344,80
  window LOADITEM_Date kind=1 style=1 layout=0,0,4,4,200,16
  window LOADITEM_Day kind=1 style=1 layout=0,0,4,20,60,16
  window LOADITEM_Balance kind=1 style=1 layout=0,0,70,20,80,16
  window LOADITEM_Income kind=1 style=1 layout=0,0,160,20,80,16
  window LOADITEM_MercsHired kind=1 style=1 layout=0,0,4,40,40,16
  window LOADITEM_MercsDead kind=1 style=1 layout=0,0,50,40,40,16
  window LOADITEM_Progress kind=1 style=1 layout=0,0,100,40,40,16
  window LOADITEM_Type kind=1 style=1 layout=0,0,4,60,200,16
  window DLC_Title kind=1 style=1 layout=0,0,220,4,100,16 text=3,0
  window DLC_Title_Background kind=0 style=1 layout=0,0,220,4,100,16
  window DLC_Background kind=0 style=1 layout=0,0,0,0,344,80
template 179 packages
  window DLC_ListFrame kind=0 style=1 layout=0,0,40,60,400,500
  window DLC_ButtonStart kind=3 style=1 command=3241 layout=0,0,40,600,80,30 text=1,0
  window SCROLL_Select kind=3 style=1 command=589 layout=0,0,450,60,20,480
template 190 package
  window DLC_MouseOver kind=3 style=1 command=3240 layout=0,0,0,0,400,240
  window DLC_Selection kind=0 style=1 layout=0,0,0,0,400,240
  window DLC_Text kind=1 style=1 layout=0,0,10,60,380,100
template 186 start
  window MAIN_NewGame kind=3 style=1 command=3200 layout=0,0,100,300,200,30 text=1,0
  window MAIN_ContinueGame kind=3 style=1 command=3203 layout=0,0,100,340,200,30 text=1,0
  window MAIN_LoadGame kind=3 style=1 command=3201 layout=0,0,100,380,200,30 text=1,0
  window MAIN_Options kind=3 style=1 command=3212 layout=0,0,100,420,200,30 text=1,0
  window MAIN_PlayTutorial kind=3 style=1 command=3205 layout=0,0,100,460,200,30 text=1,0
  window MAIN_BackToWindows kind=3 style=1 command=3207 layout=0,0,100,500,200,30 text=1,0
template 188 background
  window MAIN_Version kind=1 style=1 layout=0,0,10,690,400,20
  window MAIN_Copyright kind=1 style=1 layout=0,0,900,690,300,20 text=3,0
template 174 gameover
  window GO_Picture kind=2 style=1 layout=0,0,140,60,1000,500
  window GO_Frame kind=0 style=1 layout=0,0,140,580,1000,80
  window GO_Text kind=1 style=1 layout=0,0,150,590,980,60
  window GO_Next kind=3 style=1 command=3400 layout=0,0,1100,670,100,30 text=1,0
template 175 gamestart
  window GSTART_NumberOfMercs kind=1 style=1 layout=0,0,100,60,300,20
  window GSTART_StartButton kind=3 style=1 command=3237 layout=0,0,100,600,100,30 text=1,0
  window GSTART_Portrait kind=3 style=1 parameter=0 layout=0,0,100,100,96,96
  window GSTART_Portrait kind=3 style=1 parameter=1 layout=0,0,200,100,96,96
  window GSTART_Portrait kind=3 style=1 parameter=2 layout=0,0,300,100,96,96
  window GSTART_Portrait kind=3 style=1 parameter=3 layout=0,0,400,100,96,96
  window GSTART_Portrait kind=3 style=1 parameter=4 layout=0,0,500,100,96,96
  window GSTART_Portrait kind=3 style=1 parameter=5 layout=0,0,600,100,96,96
  window GSTART_Portrait kind=3 style=1 parameter=6 layout=0,0,700,100,96,96
  window GSTART_Portrait kind=3 style=1 parameter=-1 layout=0,0,800,100,96,96
)";

// Builds the path from the EF_SOURCE_DIR variable, or from the working directory when it is not
// set. A file that cannot be opened gives an empty string and no error here, so a wrong folder
// shows up later, where the text is parsed or compared.
std::string ReadSource(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Installed as the exit hook by SetUp and taken out again by TearDown. It drops the exit code and
// returns to its caller.
void IgnoreExit(int) {}

// Keeps the commands that climb out of a page.
class MetaCommandSink : public CUIWindow {
 public:
  // As large as the desktop and a child of it, so that a page added under it keeps its layout in
  // screen coordinates: a button at 100,100 in a template is clicked at 100,100 plus half its
  // size.
  MetaCommandSink() : CUIWindow(0, 0, 1280, 720, kUIInputTransparent) {}
  // Answering true ends the climb here. A page's 3304 or 3206 is kept for comparison and does not
  // reach the desktop, which would act on it. Commands gather until a test clears the list, so
  // tests clear it just before the step they look at.
  bool OnCommand(bool, int32_t command, int32_t parameter) override {
    commands.push_back({command, parameter});
    return true;
  }
  std::vector<std::pair<int32_t, int32_t>> commands;
};

// Keeps what the desktop asks of the client system.
class MetaCallbacks : public CDesktopCallbacks {
 public:
  // Keeps the level's name alone; the stream that comes with it is not read.
  void StartLevel(const std::string& level, CBaseStreamIn*) override { levels.push_back(level); }
  void LoadSavegame(int number) override { loads.push_back(number); }
  bool SaveSavegame(int, int) override { return false; }
  void EnterPendingLevel() override {}
  std::vector<std::string> levels;
  std::vector<int> loads;
};

// Sees every command that climbs past a window and lets it climb on.
class PassingListener : public CUICommandListener {
 public:
  // Answering false leaves the command on its way, so a test can watch what passes the main menu
  // while the desktop still answers it.
  bool OnCommand(bool, int32_t command, int32_t parameter) override {
    commands.push_back({command, parameter});
    return false;
  }
  std::vector<std::pair<int32_t, int32_t>> commands;
};

// Holds one interface archive, one desktop over it and, on demand, one rules root. SetUp mounts
// the default library. A test that needs other texts, templates or screens wired to the rules sets
// the m_ switches, calls Rules() if it needs them, and then calls MountInterface again, since the
// switches are read only while mounting. Remounting replaces desktop and sink, so page pointers
// taken before it must not be used after it.
class MetaScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of the test's own: the cases run side by side.
    m_root = std::filesystem::absolute(std::string("meta-screens-") +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name())
                 .string();
    // Language 0 is English here and 2 is German, as the date formats of the slot tests show. The
    // index is set before the first mount, which sets it again for the language asked for.
    CBaseSystemInfo::Create()->SetLanguageIndex(0);
    // A run that broke off leaves its folder behind. Its register and savegames would change what
    // the cases count and the numbers that new savegames get, so the folder is emptied before
    // anything is written.
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    std::filesystem::create_directories(m_root + "/saves");
    // Both prefixes get a copy of the sample's main_ tables, so the second campaign's files exist
    // under their own names with the same contents. Tests can then tell the campaigns apart by the
    // flags on the rules, but not by their data.
    for (const char* prefix : {"main_", "ao_"})
      for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"})
        std::ofstream(m_root + "/configs/" + prefix + file, std::ios::binary)
            << ReadSource(std::string("configs/main_") + file);
    // The world's navigation mesh is kept as a text scene in the sample data. It is built into the
    // binary form here and written once for either prefix, before a rules root is made on this
    // folder.
    std::istringstream scene(ReadSource("world/main_worldnavmesh.txt"));
    CNavBuild build;
    CNavBuildSettings navSettings;
    std::string error;
    // A failed assertion ends SetUp at this point. The message is the parser's own, so a broken
    // scene file is reported as such and not as a strange failure in some later case.
    ASSERT_TRUE(ReadNavBuildScene(scene, build, navSettings, error)) << error;
    const std::vector<uint8_t> mesh = build.BuildNavigationFile(navSettings);
    for (const char* prefix : {"main_", "ao_"})
      std::ofstream(m_root + "/configs/" + prefix + "worldnavmesh.nav", std::ios::binary)
          .write(reinterpret_cast<const char*>(mesh.data()), std::streamsize(mesh.size()));
    for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
      std::ofstream(m_root + "/" + file, std::ios::binary) << ReadSource(file);
    // The earlier hook is kept so that TearDown can put it back; the hook is shared by the whole
    // process.
    m_previousHook = Win32::SetExitProcessHook(IgnoreExit);
    MountInterface(0);
  }
  // The order matters. The desktop's screens may hold pointers to the rules, so the desktop goes
  // first, then the rules, then the archive the desktop was made over. The clock, the file faults
  // and the exit hook belong to the process, not to the fixture, and would reach into the next
  // case if they stayed. The folder is removed last, when the rules that work on it are gone.
  void TearDown() override {
    desktop.reset();
    rules.reset();
    CFsFileSystem::Instance().UnmountPak(m_pak.get());
    Logic::BK::CSavegames::SetClockForTest(nullptr);
    Win32::SetFileFaultsForTest(0, 0);
    Win32::SetExitProcessHook(m_previousHook);
    std::filesystem::remove_all(m_root);
  }

  // The interface archive in a language, and a desktop over it.
  void MountInterface(int language) {
    // The old desktop goes before its archive is unmounted, and that before m_pak is replaced
    // below. On the first call, from SetUp, there is neither a desktop nor an archive, hence the
    // test of m_pak.
    desktop.reset();
    if (m_pak) CFsFileSystem::Instance().UnmountPak(m_pak.get());
    CBaseSystemInfo::Instance()->SetLanguageIndex(language);
    CFmtUIWriter library;
    std::string error;
    // An empty m_library selects the small library above; otherwise the test's own description is
    // parsed, in practice the sample's interface.txt.
    EXPECT_TRUE(ParseUIDescription(m_library.empty() ? std::string(kLibrary) : m_library, library, error))
        << error;
    CFmtTextTableWriter texts;
    if (m_sampleTexts) {
      EXPECT_TRUE(ReadTextSource(ReadSource("ui/main.txt"), texts, error)) << error;
    } else {
      const std::pair<uint32_t, const char16_t*> english[] = {{1, u"Button"},
                                                              {2, u"Title"},
                                                              {3, u"Template"},
                                                              {10, u"Quit"},
                                                              {11, u"Leave tutorial"},
                                                              {16, u"Tutorial?"},
                                                              {17, u"Delete?"},
                                                              {18, u"Load?"},
                                                              {20, u"Overwrite?"},
                                                              {32, u"Quicksave"},
                                                              {33, u"Autosave"},
                                                              {34, u"Manual"},
                                                              {38, u"%2.2d/%2.2d/%d %2.2d:%2.2d"},
                                                              {42, u"New savegame"},
                                                              {43, u"Save game"},
                                                              {44, u"Save"},
                                                              {1340, u"%d mercenaries"},
                                                              {1341, u"No team"},
                                                              {1389, u"Package five"},
                                                              {1391, u"Package six"}};
      // German first gets the same English words, so a test that switches the language sees only
      // the date format change. Text 38 is then added a second time for German with dots, and the
      // later entry is the one that counts.
      for (const auto& [id, text] : english) {
        texts.AddText("eng", id, text);
        texts.AddText("ger", id, text);
      }
      texts.AddText("ger", 38, u"%2.2d.%2.2d.%d %2.2d:%2.2d");
      // Replaces the date format in English alone, so a test that sets m_date has to mount
      // language 0 to see it.
      if (!m_date.empty()) texts.AddText("eng", 38, m_date);
    }
    CFmtPakWriter pak;
    pak.AddFile("bin_win32\\interface\\interface.cui", library.Write());
    pak.AddFile("bin_win32\\interface\\main.ctx", texts.Write());
    // One test font is stored under the four names, so that a library naming another of them still
    // finds its file.
    for (const char* font : {"universe", "fixed", "courier", "verdana_bold"})
      pak.AddFile(std::string("bin_win32\\interface\\") + font + ".jff", TestFont());
    // The archive is made over the data pointer of m_pakBytes. The string is therefore a member
    // and is not touched again until the next mount, which has unmounted the old archive by then.
    m_pakBytes = pak.Write(false);
    m_pak = std::make_unique<CFsPak>(m_pakBytes.data(), m_pakBytes.size(), false);
    ASSERT_TRUE(CFsFileSystem::Instance().MountPak(m_pak.get()));
    desktop = std::make_unique<CDesktop>("", nullptr, "bin_win32\\", CDesktopRect{0, 0, 1280, 720}, nullptr,
                                         nullptr, m_callbacks);
    ASSERT_NE(desktop->GetTemplates(), nullptr);
    // The screens the desktop holds reach the fixture's rules, settings and sound.
    if (m_screensGame) desktop->SetMetaGame(Game());
    desktop->CreateScreens(nullptr);
    // The sink is added after the desktop's own screens and anew on each mount. Pages given to Add
    // hang under it, so their commands climb into it first.
    sink = new MetaCommandSink();
    desktop->AddChild(sink);
  }

  // A rules root with a new campaign on the sample configuration.
  Logic::BK::CSystem& Rules() {
    // Made on the first call and kept for the rest of the case, so later calls return the same
    // campaign with its savegames. Content is selected before NewGame: no package, no tutorial,
    // first campaign. Call this before Game() where a page needs rules, because Game() does not
    // make them.
    if (!rules) {
      rules = std::make_unique<Logic::BK::CSystem>(m_root + "\\", m_root + "\\saves\\", network);
      rules->SelectContent(nullptr, false, false);
      rules->NewGame();
    }
    return *rules;
  }
  // A snapshot of pointers into the fixture. Rules are null until Rules() has run, and a later
  // change of tactical or m_audio does not reach a page that already holds its copy. Applying the
  // settings only counts here, which lets a test tell a value that was stored from one that was
  // also applied.
  CMetaGame Game() {
    CMetaGame game;
    game.rules = rules.get();
    game.settings = &settings;
    game.tactical = tactical.get();
    game.network = &network;
    game.audio = m_audio;
    game.applySettings = [this] { ++applied; };
    return game;
  }
  // Gives back the page under its own type, so a test can create, attach and show it in one
  // expression. The page is attached before it is shown. A test that is done with a page early
  // takes it out with RemoveChild and then deletes it itself.
  template <class Page>
  Page* Add(Page* page) {
    sink->AddChild(page);
    page->Show(true);
    return page;
  }
  // One frame of pointer input over the desktop.
  void Frame(int16_t x, int16_t y, bool held) {
    CUIControls& controls = desktop->GetControls();
    // The mark that some window took the input belongs to one frame. It is cleared here so that
    // the frame before cannot make this one look taken already.
    controls.m_handled = false;
    controls.m_cursor = {x, y};
    controls.m_held = held ? 1u : 0u;
    // A frame lasts 0.02 seconds, so the 30 frames that some tests wait give fades and closing
    // windows 0.6 seconds.
    desktop->Update(controls, 0.02f);
  }
  // Three frames: the pointer rests on the spot, the button goes down, the button comes up. The
  // first lets the window under the pointer be found before the press, and the last completes the
  // click and leaves the button up for the next one.
  void Click(int16_t x, int16_t y) {
    Frame(x, y, false);
    Frame(x, y, true);
    Frame(x, y, false);
  }
  // Writes a savegame as the game would: two leading bytes and then the rules' own state. The key
  // is the kind of slot: 0 gives a manual savegame, 2 an automatic one. Answers the savegame's
  // number, which starts at 0 in an empty register, or -1 when the file cannot be written. The
  // time comes from the clock set for the test.
  static int32_t SaveNow(Logic::BK::CSystem& root, int32_t key) {
    CBaseMemoryStreamOut out;
    out << uint8_t(1) << uint8_t(1);
    EXPECT_TRUE(root.Save(out));
    return root.GetSavegames().WriteSavegame(key, -1, root, out.GetBuffer(), out.GetPosition());
  }
  // The raw bytes of the register file, so that comparing two readings shows any write at all,
  // even one that would load back to the same list. Without a register file the answer is empty.
  std::string RegisterBytes() const {
    std::ifstream in(m_root + "/saves/register.dat", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string m_root;
  void (*m_previousHook)(int) = nullptr;
  std::u16string m_date;  // another English text 38
  std::string m_library;  // another template library
  bool m_sampleTexts = false;
  bool m_screensGame = false;
  // Handed to the desktop when it is made, so it has to be set before the mount that should use
  // it. Null in most cases, which then watch the sink instead.
  Client::Interface::CDesktopCallbacks* m_callbacks = nullptr;
  MetaCallbacks calls;
  PassingListener passing;
  Game::BK::CAudio* m_audio = nullptr;
  // Stands before m_pak, so that the archive is destroyed before the bytes it was made over.
  std::string m_pakBytes;
  std::unique_ptr<CFsPak> m_pak;
  // The rules take this by reference. It is declared before them and so outlives them even without
  // TearDown.
  LogicTest::CRecordingNetwork network;
  Game::BK::CGameOptions settings;
  // Made without a registry to write to. The case about the pause switches puts in one that has a
  // registry, and has to put this kind back before that registry goes.
  std::unique_ptr<Game::BK::CTacticalOptions> tactical =
      std::make_unique<Game::BK::CTacticalOptions>(nullptr);
  // How often a page asked for the settings to be applied, through the function Game() hands out.
  int applied = 0;
  std::unique_ptr<Logic::BK::CSystem> rules;
  std::unique_ptr<CDesktop> desktop;
  MetaCommandSink* sink = nullptr;
};

// A global because the savegames take a plain function as their clock, which cannot carry a test's
// state. Tests set the whole value anew before they change the date, so that no hour or minute is
// left from an earlier step.
CBaseDateTime g_clock;
CBaseDateTime FixedClock() { return g_clock; }

// SetBuild composes the text and Refresh shows it. The mark for switched-off statistics is added
// when showing, so a change of the network's state needs a Refresh and no new build text.
TEST_F(MetaScreensTest, TheBuildTextShowsTheVersionAndIsMarkedWhileStatisticsAreOff) {
  auto* background = Add(new CMainMenuBGWindow(desktop.get(), {0, 0, 1280, 720}, Game(), "", nullptr));
  auto version = [&] { return background->GetTable().GetWindow(CMainMenuBGWindow::kVersion)->m_text; };
  background->SetBuild(1.0f, "", "FINAL Jan 02 2020");
  background->Refresh();
  EXPECT_EQ(version(), u"Build 1.00 (FINAL Jan 02 2020)");
  network.SetStatsDisabled(true);
  background->Refresh();
  EXPECT_EQ(version(), u"Build 1.00 (FINAL Jan 02 2020) [Modified]");
  // Twelve characters of "Build 1.00 (", 300 of text and the closing parenthesis would make 313.
  // The text is cut at 255, so the parenthesis is lost and the beginning stays.
  background->SetBuild(1.0f, "", std::string(300, 'x'));
  EXPECT_EQ(background->GetBuild().size(), 255u);
  EXPECT_EQ(background->GetBuild().substr(0, 12), "Build 1.00 (");
  // The copyright line is the template's.
  EXPECT_EQ(background->GetTable().GetWindow(CMainMenuBGWindow::kCopyright)->m_text, u"Template");
  // "FINAL Mmm dd yyyy": the day always has two digits.
  const std::string build = GetBuildText();
  // Six characters of "FINAL " and eleven of "Mmm dd yyyy" make 17. The month takes places 6 to 8
  // and a blank place 9, so the day's digits are at 10 and 11. A date as __DATE__ writes it has a
  // blank instead of the first digit for days 1 to 9, which the check of place 10 would catch.
  ASSERT_EQ(build.size(), 17u);
  EXPECT_EQ(build.substr(0, 6), "FINAL ");
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(build[10])) &&
              std::isdigit(static_cast<unsigned char>(build[11])));
  EXPECT_GT(GetBuildVersion(), 0.0f);
}

TEST_F(MetaScreensTest, ContinueAndLoadNeedSavegamesAndContinueTakesTheNewest) {
  Logic::BK::CSystem& root = Rules();
  auto* start = Add(new CMainMenuStartWindow(desktop.get(), {0, 0, 1280, 720}, Game()));
  auto enabled = [&](int n) { return !start->GetTable().GetWindow(uint32_t(n))->IsDisabled(); };
  // The page looks at the register when it is shown, so it is hidden and shown again after a
  // change. The same pair of calls comes once more below, after the three saves.
  start->Show(false);
  start->Show(true);
  EXPECT_FALSE(enabled(CMainMenuStartWindow::kContinueGame));
  EXPECT_FALSE(enabled(CMainMenuStartWindow::kLoadGame));
  EXPECT_TRUE(enabled(CMainMenuStartWindow::kNewGame));
  EXPECT_EQ(CMainMenuStartWindow::FindNewestSavegame(root.GetSavegames()), -1);
  // Three saves on different days, the newest made first in number order: Continue loads it, not the
  // register's first (oldest) entry.
  Logic::BK::CSavegames::SetClockForTest(FixedClock);
  // The order tells three possible rules apart. The newest day, 20, is saved first, the register
  // sorts day 5 to its front, and day 12 is saved last. Picking the last one made would give
  // numbers[2], picking the front numbers[1]; only comparing the times gives numbers[0].
  const int days[] = {20, 5, 12};
  std::vector<int32_t> numbers;
  for (int day : days) {
    g_clock = {};
    g_clock.date = {uint8_t(day), 3, 2024};
    numbers.push_back(SaveNow(root, 0));
  }
  ASSERT_EQ(root.GetSavegames().GetEntries().size(), 3u);
  EXPECT_EQ(root.GetSavegames().GetEntries().front().number, numbers[1]);  // the register stays oldest first
  EXPECT_EQ(CMainMenuStartWindow::FindNewestSavegame(root.GetSavegames()), numbers[0]);
  start->Show(false);
  start->Show(true);
  EXPECT_TRUE(enabled(CMainMenuStartWindow::kContinueGame));
  EXPECT_TRUE(enabled(CMainMenuStartWindow::kLoadGame));
}

// Runs one table of commands against both forms of the options: the main menu's, which has no page
// 0, and the one in the game. The numbers are page numbers, 0 to 13, and a page that opens takes
// the command's parameter.
TEST_F(MetaScreensTest, OptionsCommandsMoveBetweenThePagesOfEachVariant) {
  Logic::BK::CSystem& root = Rules();
  for (bool mainMenu : {true, false}) {
    SCOPED_TRACE(mainMenu);
    // The pages become children of this window, which lets the test count and inspect them without
    // a whole options window around them.
    auto* overlay = new CUIWindow(0, 0, 1280, 720, 2);
    sink->AddChild(overlay);
    COptionsPages pages(*overlay, desktop.get(), {0, 0, 1280, 720}, Game(), mainMenu);
    // Every page but the main one in the main menu, hidden, at layer 60.
    EXPECT_EQ(overlay->GetChildren().size(), mainMenu ? 13u : 14u);
    for (CUIWindow* page : overlay->GetChildren()) EXPECT_FALSE(page->IsVisible());
    EXPECT_EQ(pages.GetPage(COptionsPages::kMain) == nullptr, mainMenu);
    auto* title = pages.GetPage(COptionsPages::kConfirmTutorial)->GetTable().GetWindow(0);
    EXPECT_EQ(static_cast<CUIWindowElement*>(title)->m_layer, 60);
    struct Step {
      int from;
      int32_t command, parameter;
      int to;  // -1: stays
    };
    const int stay = -1;
    // Back (3213) on pages 1, 5, 6 and 7 leads to the main page in the game. The main menu has no
    // such page, so there the command is taken but the page stays.
    const int back15 = mainMenu ? stay : 0;
    // Starting at page 0 in the main menu means starting with no page open, and the commands must
    // still open theirs. The target 14 for 3209 is one past the last page, that is none: "no"
    // closes the pages in the main menu, while in the game it returns to page 0.
    const Step steps[] = {{0, 3200, 4, 12},
                          {0, 3201, 0, 5},
                          {0, 3202, 0, 6},
                          {0, 3206, 2, 7},
                          {1, 3209, 0, mainMenu ? 14 : 0},
                          {0, 3212, 0, 1},
                          {0, 3214, 0, 2},
                          {0, 3215, 0, 3},
                          {0, 3216, 0, 4},
                          {0, 3227, 9, 10},
                          {0, 3229, 9, 10},
                          {0, 3228, 9, 11},
                          {0, 3234, 9, 9},
                          {0, 3239, 0, 13},
                          {1, 3213, 0, back15},
                          {5, 3213, 0, back15},
                          {6, 3213, 0, back15},
                          {7, 3213, 0, back15},
                          {2, 3213, 0, 1},
                          {3, 3213, 0, 1},
                          {4, 3213, 0, 1},
                          {9, 3213, 0, 6},
                          {10, 3213, 0, 5},
                          {11, 3213, 0, 5},
                          {8, 3213, 0, stay},
                          {12, 3213, 0, stay},
                          {13, 3213, 0, stay}};
    for (const Step& step : steps) {
      // Puts command and starting page into one number for the failure message: 3213 from page 11
      // reads 321311.
      SCOPED_TRACE(step.command * 100 + step.from);
      pages.ShowPage(step.from, 0);
      const COptionsPages::SResult result = pages.OnCommand(step.command, step.parameter);
      EXPECT_TRUE(result.handled);
      // For a step that stays, the page to expect is the one it started from, or none if this
      // variant does not have that page.
      const int expected =
          step.to == stay ? (pages.GetPage(step.from) ? step.from : COptionsPages::kNone) : step.to;
      EXPECT_EQ(pages.GetCurrent(), expected);
      if (expected != COptionsPages::kNone) {
        EXPECT_TRUE(pages.GetPage(expected)->IsVisible());
        // A step that stays opens nothing, so its page keeps the parameter from ShowPage and is
        // not compared with the command's.
        if (step.to != stay) EXPECT_EQ(pages.GetPage(expected)->GetParameter(), step.parameter);
      }
      int visible = 0;
      for (CUIWindow* page : overlay->GetChildren()) visible += page->IsVisible() ? 1 : 0;
      // Opening a page must also hide the one before. Counting the visible children finds a page
      // left open underneath, which the check of the current page alone would miss.
      EXPECT_EQ(visible, expected == COptionsPages::kNone ? 0 : 1);
    }
    // Leaving the game goes to the desktop, not to a page; unknown commands are not the pages'.
    pages.ShowPage(7, 0);
    const COptionsPages::SResult leave = pages.OnCommand(3208, 3);
    EXPECT_EQ(leave.forwardCommand, 3206);
    EXPECT_EQ(leave.forwardParameter, 3);
    EXPECT_EQ(pages.GetCurrent(), 7);
    EXPECT_FALSE(pages.OnCommand(3304, 0).handled);
    EXPECT_FALSE(pages.OnCommand(416, 0).handled);
    // The back button's pages.
    for (int n = 0; n < COptionsPages::kPages; ++n) {
      // In the main menu back belongs to pages 2 to 4, those reached from the options page. In the
      // game it is there on every page but the main one.
      pages.ShowPage(n, 0);
      const bool shown = mainMenu ? n >= 2 && n <= 4 : n != 0;
      EXPECT_EQ(pages.IsBackShown(), shown) << n;
    }
    pages.ShowPage(99, 0);
    EXPECT_EQ(pages.GetCurrent(), COptionsPages::kNone);
    EXPECT_FALSE(pages.IsBackShown());
    // Deleting asks the register and returns to the load list with parameter 0.
    const int32_t number = SaveNow(root, 0);
    ASSERT_GE(number, 0);
    pages.ShowPage(10, number);
    pages.OnCommand(3231, number);
    EXPECT_EQ(pages.GetCurrent(), 5);
    EXPECT_EQ(pages.GetPage(5)->GetParameter(), 0);
    EXPECT_TRUE(root.GetSavegames().GetEntries().empty());
    sink->RemoveChild(overlay);
    delete overlay;
  }
}

// A confirmation page is a title and two commands chosen by whoever makes it. Its own buttons send
// 3235 and 3236, which the page turns into the given pair, each with the page's parameter, for
// example the number of the savegame to delete.
TEST_F(MetaScreensTest, ConfirmationsSendTheirPagesCommandsWithThePageParameter) {
  struct Page {
    int32_t title, yes, no;
    std::u16string shownTitle;
  };
  // Without a title text the template's own stays, here "Title". The other rows name a text of the
  // table, which replaces it.
  const Page pages[] = {{COptionsConfirmWindow::kNoTitle, 3208, 3209, u"Title"},
                        {16, 3210, 416, u"Tutorial?"},
                        {20, 3230, 3202, u"Overwrite?"},
                        {17, 3231, 3201, u"Delete?"},
                        {18, 3232, 3201, u"Load?"}};
  for (const Page& p : pages) {
    SCOPED_TRACE(p.yes);
    auto* page =
        Add(new COptionsConfirmWindow(desktop.get(), {0, 0, 1280, 720}, Game(), p.title, p.yes, p.no));
    EXPECT_EQ(page->GetTable().GetWindow(0)->m_text, p.shownTitle);
    page->SetParameter(7);
    sink->commands.clear();
    Click(140, 115);  // yes
    Click(240, 115);  // no
    // A command that is not one of the page's two buttons climbs on unchanged, with its own
    // parameter 5 and not the page's 7.
    page->OnCommand(false, 3999, 5);
    EXPECT_EQ(sink->commands, (std::vector<std::pair<int32_t, int32_t>>{{p.yes, 7}, {p.no, 7}, {3999, 5}}));
    sink->RemoveChild(page);
    // The next round puts a page with the same layout at the same place, so this one has to be
    // gone before the next clicks.
    delete page;
  }
}

TEST_F(MetaScreensTest, VolumeSlidersHaveTwentyOneDivisionsAndApplyAtOnce) {
  // A division is five percent: 37 / 5 gives 7 with the rest dropped, and 100 / 5 gives 20, the
  // last division. 105 / 5 would be 21, which the slider does not have, so nothing is selected.
  settings.values[5] = 37;   // sound: division 7
  settings.values[6] = 100;  // music: division 20
  settings.values[7] = 105;  // speech: past the slider, none
  auto* audio = Add(new COptionsAudioWindow(desktop.get(), {0, 0, 1280, 720}, Game()));
  audio->Show(false);
  audio->Show(true);
  for (int i = 0; i < COptionsAudioWindow::kSliders; ++i) {
    ASSERT_NE(audio->GetSlider(i), nullptr) << i;
    EXPECT_EQ(audio->GetSlider(i)->GetCount(), 21);
  }
  EXPECT_EQ(audio->GetSlider(0)->GetSelected(), 7);
  EXPECT_EQ(audio->GetSlider(1)->GetSelected(), 20);
  EXPECT_EQ(audio->GetSlider(2)->GetSelected(), -1);
  // Division 10 of the music slider: 210 pixels in 21 divisions from x = 100.
  Click(205, 140);
  EXPECT_EQ(audio->GetSlider(1)->GetSelected(), 10);
  EXPECT_EQ(settings.values[6], 50);
  EXPECT_TRUE(settings.changed[6]);
  EXPECT_EQ(applied, 1);
  // A slider past the four, and a parameter outside them, change nothing.
  Click(205, 230);
  audio->OnCommand(false, COptionsAudioWindow::kCommandVolume, -1);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(settings.values[5], 37);
  // A selection past the last division counts as division 0.
  audio->GetSlider(0)->SetSelected(21);
  audio->OnCommand(false, COptionsAudioWindow::kCommandVolume, 0);
  // The sound volume goes from 37 to 0 and is applied. A wrong selection is thus not ignored but
  // taken as silence.
  EXPECT_EQ(settings.values[5], 0);
  EXPECT_EQ(applied, 2);
}

// The game system's parts reach the pages: its settings, its automatic pauses and its applying.
TEST_F(MetaScreensTest, AGameSystemsSettingsAreAppliedThroughIt) {
  // Declared before the game system, so that the sound is there when the system is made and goes
  // only after it.
  CSndMainRecording sound;
  Game::BK::CSystem game("", "", nullptr, nullptr);
  // From takes the pages' parts from a game system instead of from the fixture. This one has no
  // rules, so the rules and the savegames are null, and for a null game the settings are null too.
  // Pages have to cope with that.
  const CMetaGame meta = CMetaGame::From(&game);
  EXPECT_EQ(meta.settings, &game.GetOptions());
  EXPECT_EQ(meta.tactical, &game.GetTacticalOptions());
  EXPECT_EQ(meta.rules, nullptr);
  EXPECT_EQ(meta.GetSavegames(), nullptr);
  game.GetOptions().values[6] = 0;  // away from the default the click sets
  auto* audio = Add(new COptionsAudioWindow(desktop.get(), {0, 0, 1280, 720}, meta));
  const int before = game.GetAppliedCount();
  Click(205, 140);
  EXPECT_EQ(game.GetOptions().values[6], 50);
  EXPECT_FALSE(game.GetOptions().changed[6]);  // applied and cleared at once
  // The music group takes the new volume at once; the others are not set again.
  EXPECT_FLOAT_EQ(sound.groups[3].volume, 0.5f);
  EXPECT_EQ(sound.groups[3].volumeSets, 1);
  EXPECT_EQ(sound.groups[1].volumeSets + sound.groups[4].volumeSets, 0);
  EXPECT_EQ(game.GetAppliedCount(), before + 1);
  // The page points into the settings of the local game system, while the fixture's desktop lives
  // until TearDown. So the page is removed and deleted before the game goes at the end of the
  // test.
  sink->RemoveChild(audio);
  delete audio;
  EXPECT_EQ(CMetaGame::From(nullptr).settings, nullptr);
}

TEST_F(MetaScreensTest, VideoChoicesAreStoredAndAppliedWhenThePageHides) {
  // Setting 4 is the view distance; 2 selects the last of its three buttons.
  settings.values[4] = 2;
  auto* video = Add(new COptionsVideoWindow(desktop.get(), {0, 0, 1280, 720}, Game()));
  video->Show(false);
  // Hiding the page applies the settings, so the Show(false) just before has already counted. The
  // count starts from zero for the part that follows.
  applied = 0;
  video->Show(true);
  auto selected = [&](uint32_t n) { return (video->GetTable().GetWindow(n)->GetFlags() & kUIChecked) != 0; };
  // Elements are numbered in the template's order: shader 0 and 1, terrain 2 to 4, texture 5 and
  // 6, view distance 7 to 9. So 7, 8 and 9 are the distances A, B and C.
  EXPECT_TRUE(selected(9));  // view distance C
  Click(170, 200);           // view distance B
  EXPECT_EQ(settings.values[4], 1);
  EXPECT_TRUE(settings.changed[4]);
  EXPECT_TRUE(selected(8));
  EXPECT_FALSE(selected(9));
  EXPECT_EQ(applied, 0);
  // Values the setting does not have are not stored.
  const struct { int32_t command, value; } outside[] = {{3220, 2}, {3221, 3}, {3222, -1}, {3223, 99}};
  const int32_t shader = settings.values[0], reflection = settings.values[1];
  for (const auto& o : outside) EXPECT_TRUE(video->OnCommand(false, o.command, o.value));
  EXPECT_EQ(settings.values[0], shader);
  EXPECT_EQ(settings.values[1], reflection);
  EXPECT_EQ(settings.values[4], 1);
  video->Show(false);
  EXPECT_EQ(applied, 1);
}

TEST_F(MetaScreensTest, PauseTogglesReachTheRegistryAtOnce) {
  // A network object of the client's own kind gives the switches a real registry to write to. It
  // is local, so whatever points to it has to go before the test ends.
  Client::CNetwork registry("", "", false);
  tactical = std::make_unique<Game::BK::CTacticalOptions>(&registry);
  auto* gameplay = Add(new COptionsGameplayWindow(desktop.get(), {0, 0, 1280, 720}, Game()));
  // Switched on before the page is shown again, so that the page has one toggle on and the others
  // off and can be seen to read the real state.
  tactical->SetAutoPause(10, true);
  gameplay->Show(false);
  gameplay->Show(true);
  // The stored pauses start off.
  EXPECT_EQ(gameplay->GetToggle(3)->GetFlags() & kUIChecked, 0u);
  EXPECT_EQ(gameplay->GetToggle(0)->GetFlags() & kUIChecked, 0u);
  EXPECT_NE(gameplay->GetToggle(10)->GetFlags() & kUIChecked, 0u);
  // Only parameters 0 to 10 make toggles.
  for (int i : {1, 2, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(gameplay->GetToggle(i), nullptr) << i;
  Click(110, 140);  // pause 3 on
  CGameRegistryKey key("BrennockEF\\AutoPauses");
  // The 7 is the answer for a value that is not there. The switches store 0 or 1, so 7 shows that
  // nothing was ever written under that name, as is expected for SpottedByEnemy below.
  EXPECT_EQ(key.ReadDword("EnemyKilled", 7), 1u);
  EXPECT_TRUE(tactical->IsAutoPauseOn(3));
  Click(110, 170);  // pause 10 off
  EXPECT_EQ(key.ReadDword("OrderNeeded", 7), 0u);
  Click(110, 200);  // parameter 11: no pause
  Click(110, 230);  // parameter -1: no pause
  EXPECT_EQ(key.ReadDword("SpottedByEnemy", 7), 7u);
  Click(110, 260);  // the kill camera, on by default
  EXPECT_EQ(key.ReadDword("KillCam", 7), 0u);
  EXPECT_FALSE(tactical->IsKillCamOn());
  // Sets each stored pause and reads it under its own name, which finds two pauses sharing a name
  // or a name standing in the wrong place.
  for (int i = 0; i < Game::BK::CTacticalOptions::kStoredPauses; ++i) {
    tactical->SetAutoPause(i, true);
    EXPECT_EQ(key.ReadDword(Game::BK::CTacticalOptions::kPauseNames[i], 7), 1u) << i;
  }
  // A fresh set reads them back.
  tactical->SetAutoPause(5, false);
  Game::BK::CTacticalOptions reread(&registry);
  EXPECT_FALSE(reread.IsAutoPauseOn(5));
  EXPECT_TRUE(reread.IsAutoPauseOn(4));
  EXPECT_FALSE(reread.IsKillCamOn());
  // The page and the switches go before the registry they write to.
  sink->RemoveChild(gameplay);
  delete gameplay;
  // The old switches keep a pointer to the local registry object. They are replaced here, after
  // the page that used them is gone and while the registry still exists.
  tactical = std::make_unique<Game::BK::CTacticalOptions>(nullptr);
}

TEST_F(MetaScreensTest, PreGameChoicesStartOverOnEveryShowAndHide) {
  Logic::BK::CSystem& root = Rules();
  auto* page = Add(new COptionsPreGameWindow(desktop.get(), {0, 0, 1280, 720}, Game()));
  // Both choices are moved away from their starting values, so that the reset on hiding can be
  // seen.
  root.GetOptions().difficulty = 1;
  root.GetOptions().presentationOption = true;
  page->Show(false);
  EXPECT_EQ(root.GetOptions().difficulty, 0);
  EXPECT_FALSE(root.GetOptions().presentationOption);
  page->Show(true);
  Click(240, 115);  // high
  Click(240, 155);  // tactical on
  EXPECT_EQ(root.GetOptions().difficulty, 1);
  EXPECT_TRUE(root.GetOptions().presentationOption);
  EXPECT_NE(page->GetTable().GetWindow(1)->GetFlags() & kUIChecked, 0u);
  EXPECT_EQ(page->GetTable().GetWindow(0)->GetFlags() & kUIChecked, 0u);
  sink->commands.clear();
  // Accept sends the command up and leaves the choices as they are. Hiding the page then resets
  // them, so whoever starts the game has to take them while the page is still open.
  Click(140, 195);  // accept goes up for the desktop
  EXPECT_EQ(sink->commands, (std::vector<std::pair<int32_t, int32_t>>{{3304, 0}}));
  EXPECT_EQ(root.GetOptions().difficulty, 1);
  page->Show(false);
  EXPECT_EQ(root.GetOptions().difficulty, 0);
}

TEST_F(MetaScreensTest, TheMainPageFollowsTheModuleTheTutorialAndThePeace) {
  struct Case {
    int module;
    bool tutorial, peaceful, save;
  };
  // The strategic map can save whether or not the place is peaceful. Combat can save only in
  // peace, and not in the tutorial even then. The main menu and the ending cannot save, even with
  // the peaceful flag set.
  const Case cases[] = {{kModuleStrategicMap, false, false, true}, {kModuleCombat, false, true, true},
                        {kModuleCombat, false, false, false},      {kModuleCombat, true, true, false},
                        {kModuleMainMenu, false, true, false},     {kModuleGameOver, false, true, false}};
  for (const Case& c : cases)
    EXPECT_EQ(COptionsMainWindow::CanSave(c.module, c.tutorial, c.peaceful), c.save) << c.module;
  // Called for its effect alone: Game() in the next line takes the rules' pointer and would find
  // null otherwise.
  Rules();
  auto* page = Add(new COptionsMainWindow(desktop.get(), {0, 0, 1280, 720}, Game()));
  page->Show(false);
  page->Show(true);
  EXPECT_EQ(page->GetTable().GetWindow(COptionsMainWindow::kQuitGame)->m_text, u"Quit");
  EXPECT_FALSE(page->GetTable().GetWindow(COptionsMainWindow::kLoadGame)->IsDisabled());
  EXPECT_TRUE(page->GetTable().GetWindow(COptionsMainWindow::kSaveGame)->IsDisabled());  // no module yet
  // The second argument selects the tutorial. The page is hidden and shown again because it
  // chooses the quit text and the usable buttons when it is shown.
  rules->SelectContent(nullptr, true, false);
  page->Show(false);
  page->Show(true);
  EXPECT_EQ(page->GetTable().GetWindow(COptionsMainWindow::kQuitGame)->m_text, u"Leave tutorial");
  EXPECT_TRUE(page->GetTable().GetWindow(COptionsMainWindow::kLoadGame)->IsDisabled());
}

TEST_F(MetaScreensTest, TheSaveListOffersANewSlotAndOnlyManualSavegames) {
  Logic::BK::CSystem& root = Rules();
  Logic::BK::CSavegames::SetClockForTest(FixedClock);
  // One class serves both lists. The last argument decides whether there is a slot for a new
  // savegame, whether automatic savegames are listed, whether Delete is shown, and which texts the
  // title and the main button have.
  auto* save =
      Add(new COptionsLoadingWindow(desktop.get(), {0, 0, 1280, 720}, Game(), COptionsLoadingWindow::kSave));
  auto* load =
      Add(new COptionsLoadingWindow(desktop.get(), {0, 0, 1280, 720}, Game(), COptionsLoadingWindow::kLoad));
  auto shownSlots = [](COptionsLoadingWindow* list) {
    int shown = 0;
    for (int i = 0; i < COptionsLoadingWindow::kSlots; ++i) shown += list->GetSlot(i)->IsVisible() ? 1 : 0;
    return shown;
  };
  for (auto* list : {save, load}) {
    list->Show(false);
    list->Show(true);
  }
  // Empty register: no slot and no page to load, only the new slot to save.
  EXPECT_EQ(shownSlots(load), 0);
  EXPECT_EQ(shownSlots(save), 1);
  EXPECT_EQ(save->GetSlot(0)->GetTable().GetWindow(COptionsLoadingItemWindow::kType)->m_text,
            u"New savegame");
  // The new slot needs a number that no savegame has. 0 will not do, since the first savegame gets
  // it, as the assertion further down shows. The same value comes back from GetSelected when the
  // slot is chosen.
  EXPECT_EQ(save->GetSlot(0)->GetTable().GetButton(COptionsLoadingItemWindow::kMouseOver)->m_parameter,
            268435455);
  EXPECT_EQ(save->GetTable().GetWindow(COptionsLoadingWindow::kButtonLoad)->m_text, u"Save");
  EXPECT_EQ(save->GetTable().GetWindow(COptionsLoadingWindow::kTitle)->m_text, u"Save game");
  EXPECT_FALSE(save->GetTable().GetWindow(COptionsLoadingWindow::kButtonDelete)->IsVisible());
  EXPECT_TRUE(save->GetTable().GetWindow(COptionsLoadingWindow::kButtonLoad)->IsDisabled());
  // Slots lie below each other in the list frame (40, 60).
  for (int k = 0; k < COptionsLoadingWindow::kSlots; ++k) {
    const CUIRect r = save->GetSlot(k)->GetRect();
    EXPECT_EQ(r.left, 40);
    // A slot is 80 high and the next one starts 84 below it, so there are 4 pixels between them.
    // The left edge and first top are the list frame's, and width and height are those of the
    // item's own template.
    EXPECT_EQ(r.top, 60 + 84 * k);
    EXPECT_EQ(r.right - r.left, 344);
    EXPECT_EQ(r.bottom - r.top, 80);
  }

  // Saving to the new slot asks the desktop to save without a number: the register is not touched first,
  // and a write that fails leaves it as it was.
  g_clock = {};
  g_clock.date = {7, 3, 2024};
  // The savegame with number 0 is the one that the overwrite part below selects.
  ASSERT_EQ(SaveNow(root, 0), 0);
  const std::string before = RegisterBytes();
  save->Show(false);
  save->Show(true);
  sink->commands.clear();
  Click(100, 100);  // the new slot
  EXPECT_EQ(save->GetSelected(), 268435455);
  EXPECT_TRUE(save->GetSlot(0)->GetTable().GetWindow(COptionsLoadingItemWindow::kSelection)->IsVisible());
  // The main button turns the selection into a command: the new slot becomes 3230 with -1, which
  // means no number yet, while an existing savegame becomes 3234 with its number and so leads to
  // the confirmation first.
  Click(560, 615);
  EXPECT_EQ(sink->commands, (std::vector<std::pair<int32_t, int32_t>>{{3230, -1}}));
  EXPECT_EQ(RegisterBytes(), before);
  // Makes the savegame's write fail. The fault belongs to the process, so it is cleared right
  // after the one attempt; the saves further down have to succeed.
  Win32::SetFileFaultsForTest(1, 0);
  EXPECT_EQ(SaveNow(root, 0), -1);
  Win32::SetFileFaultsForTest(0, 0);
  EXPECT_EQ(RegisterBytes(), before);
  // An existing savegame asks for the overwrite confirmation with its number.
  sink->commands.clear();
  // The second slot covers y = 144 to 224. The first is still the new slot, so this is savegame 0.
  Click(100, 184);
  Click(560, 615);
  EXPECT_EQ(sink->commands, (std::vector<std::pair<int32_t, int32_t>>{{3234, 0}}));

  // Seven manual savegames and an automatic one: the save list has the new slot and five, then two; the
  // load list all eight, the automatic one among them.
  for (int i = 0; i < 6; ++i) SaveNow(root, 0);
  SaveNow(root, 2);
  for (auto* list : {save, load}) {
    list->Show(false);
    list->Show(true);
  }
  // Eight places at six to a page make two pages, and the slider has one division for each.
  // Command 587 goes to the second page, where 8 - 6 = 2 slots remain.
  EXPECT_EQ(save->CountPositions(), 8);
  EXPECT_EQ(save->GetScroller().GetCount(), 2);
  EXPECT_EQ(save->GetSlider()->GetCount(), 2);
  EXPECT_EQ(shownSlots(save), 6);
  save->OnCommand(false, 587, 0);
  EXPECT_EQ(shownSlots(save), 2);
  EXPECT_EQ(load->CountPositions(), 8);
  load->OnCommand(false, 587, 0);
  EXPECT_EQ(shownSlots(load), 2);
  // The second page begins with place 6, so its slot 1 is place 7, the last entry. That is the
  // automatic savegame, made last with the same time as the others.
  EXPECT_EQ(load->GetSlot(1)->GetTable().GetWindow(COptionsLoadingItemWindow::kType)->m_text, u"Autosave");
  // A slider division past the pages stays on the last page; a negative one on the first.
  load->OnCommand(false, 589, 40);
  EXPECT_EQ(load->GetScroller().GetPosition(), 1);
  load->OnCommand(false, 589, -3);
  EXPECT_EQ(load->GetScroller().GetPosition(), 0);
  // Delete is the load list's only; nothing selected sends nothing.
  sink->commands.clear();
  save->OnCommand(false, 3227, 0);
  load->OnCommand(false, 3227, 0);
  load->OnCommand(false, 3228, 0);
  EXPECT_TRUE(sink->commands.empty());
  // Command 3226 is what a slot sends when it is clicked; its parameter is the savegame's number
  // and not the slot's place. After that both buttons send number 3.
  load->OnCommand(false, 3226, 3);
  load->OnCommand(false, 3227, 0);
  load->OnCommand(false, 3228, 0);
  EXPECT_EQ(sink->commands, (std::vector<std::pair<int32_t, int32_t>>{{3227, 3}, {3228, 3}}));
}

TEST_F(MetaScreensTest, SlotsShowTheEntryInTheLanguagesFormats) {
  // Day 7 and month 3 differ, so the order of the two in the date can be seen. An income of 0 is
  // shown as a dash, while the other numbers are printed.
  Logic::BK::SSavegameEntry entry;
  entry.time.date = {7, 3, 2024};
  entry.time.hour = 9;
  entry.time.minute = 5;
  entry.number = 12;
  entry.campaignDay = 4;
  entry.money = 40000;
  entry.dailyIncome = 0;
  entry.mercenaries = 5;
  entry.lostMercenaries = 1;
  entry.control = 57;
  struct Language {
    int index;
    std::u16string date, money;
  };
  for (const Language& language :
       {Language{0, u"03/07/2024 09:05", u"40,000"}, Language{2, u"07.03.2024 09:05", u"40.000"}}) {
    // Each language needs its own mount, since the texts come from the archive. The item is made
    // over the new desktop and goes at the end of the round, before the next mount deletes that
    // desktop.
    MountInterface(language.index);
    COptionsLoadingItemWindow item(desktop.get(), {0, 0, 344, 80});
    item.SetEntry(entry, language.index);
    auto text = [&](int n) { return item.GetTable().GetWindow(uint32_t(n))->m_text; };
    EXPECT_EQ(text(COptionsLoadingItemWindow::kDate), language.date);
    EXPECT_EQ(text(COptionsLoadingItemWindow::kDay), u"4");
    EXPECT_EQ(text(COptionsLoadingItemWindow::kBalance), language.money);
    EXPECT_EQ(text(COptionsLoadingItemWindow::kIncome), u"-");
    EXPECT_EQ(text(COptionsLoadingItemWindow::kProgress), u"57%");
    EXPECT_EQ(text(COptionsLoadingItemWindow::kMercsHired), u"5");
    EXPECT_EQ(text(COptionsLoadingItemWindow::kMercsDead), u"1");
    EXPECT_EQ(item.GetTable().GetButton(COptionsLoadingItemWindow::kMouseOver)->m_parameter, 12);
  }
  COptionsLoadingItemWindow item(desktop.get(), {0, 0, 344, 80});
  struct Kind {
    int32_t slotKey, contentId;
    std::u16string type, title;
    bool package;
  };
  // Key 0 is manual, 1 quick, 2 and the negative key automatic. Package 5 has its own title, while
  // 6 and 3 both get the title of package six. The row without a package comes first, on a fresh
  // item, so the template's title is still there and the package background stays hidden.
  const Kind kinds[] = {{0, -1, u"Manual", u"Template", false},
                        {1, 5, u"Quicksave", u"Package five", true},
                        {2, 6, u"Autosave", u"Package six", true},
                        {-4, 3, u"Autosave", u"Package six", true}};
  for (const Kind& k : kinds) {
    entry.slotKey = k.slotKey;
    entry.contentId = k.contentId;
    item.SetEntry(entry, 0);
    EXPECT_EQ(item.GetTable().GetWindow(COptionsLoadingItemWindow::kType)->m_text, k.type);
    EXPECT_EQ(item.GetTable().GetWindow(COptionsLoadingItemWindow::kPackageTitle)->m_text, k.title);
    EXPECT_EQ(item.GetTable().GetWindow(COptionsLoadingItemWindow::kPackageBackground)->IsVisible(),
              k.package);
  }
}

TEST_F(MetaScreensTest, AHostileDateTextTakesOnlyIntegers) {
  Logic::BK::SSavegameEntry entry;
  entry.time.date = {7, 3, 2024};
  entry.time.hour = 9;
  entry.time.minute = 5;
  struct Case {
    std::u16string format, shown;
  };
  // The text gets five numbers: month 3, day 7, year 2024, hour 9, minute 5. Six %d give 3, 7,
  // 2024, 9 and 5 run together, and the sixth, with no number left, stays as written. Forms that
  // are not integers stay as text too. A width is held to 64, so the 3 has 63 blanks before it,
  // and the whole text ends after 1023 characters.
  const Case cases[] = {{u"%s%n%ls", u"%s%n%ls"},
                        {u"%d%d%d%d%d%d", u"37202495%d"},
                        {u"%99999d", std::u16string(63, u' ') + u"3"},
                        {std::u16string(1100, u'a'), std::u16string(1023, u'a')}};
  for (const Case& c : cases) {
    // The format reaches the page through the text table, which is written during the mount, so it
    // has to be set first.
    m_date = c.format;
    MountInterface(0);
    COptionsLoadingItemWindow item(desktop.get(), {0, 0, 344, 80});
    item.SetEntry(entry, 0);
    EXPECT_EQ(item.GetTable().GetWindow(COptionsLoadingItemWindow::kDate)->m_text, c.shown);
  }
}

TEST_F(MetaScreensTest, ThePackageListTakesLevelGroupsOfLevelPackagesTwoToAPage) {
  using Network::Content::SDescriptor;
  // A null type or template leaves the key out altogether, which is not the same as an empty or
  // wrong value.
  auto group = [](const char* name, const char* type, const char* ui) {
    SDescriptor::SGroup g;
    g.name = name;
    if (type) g.data["Type"] = type;
    if (ui) g.data["UI"] = ui;
    return g;
  };
  SDescriptor coast;
  coast.contentId = 5;
  coast.data["Description"] = "Level package";
  // Only Coast and Hills pass. Extra has no type, and the template must be a positive number,
  // which "0", "many" and "-190" are not. The type is compared exactly, so the isle's "level" in
  // small letters fails as well.
  coast.groups = {group("Coast", "Level", "190"),  group("Extra", nullptr, nullptr),
                  group("Zero", "Level", "0"),     group("Words", "Level", "many"),
                  group("Minus", "Level", "-190"), group("Hills", "Level", "190")};
  SDescriptor music;
  music.contentId = 6;
  music.data["Description"] = "Soundtrack";
  music.groups = {group("Songs", "Level", "190")};
  SDescriptor isle;
  isle.contentId = 7;
  isle.data["Description"] = "Level package";
  isle.groups = {group("Isle", "level", "190"), group("Isle2", "Level", "190"),
                 group("Missing", "Level", "4321")};
  const std::vector<SLevelPackageItem> items = CollectLevelPackages({coast, music, isle});
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].pair.contentId, 5);
  EXPECT_EQ(items[0].pair.group, 0);
  // The group's number is its place in the package's descriptor and not in the result: Hills is
  // the second to pass but keeps number 5. The rules are given this number, so it must not be
  // counted anew after the filter.
  EXPECT_EQ(items[1].pair.group, 5);
  EXPECT_EQ(items[2].pair.contentId, 7);
  EXPECT_EQ(items[2].pair.group, 1);
  EXPECT_EQ(items[3].templateId, 4321);

  Logic::BK::CSystem& root = Rules();
  CMetaGame game = Game();
  // The page asks this function for the packages and filters them itself. It has its items as soon
  // as it is made, before it is shown again.
  game.listPackages = [&] { return std::vector<SDescriptor>{coast, music, isle}; };
  auto* list = Add(new COptionsDLCWindow(desktop.get(), {0, 0, 1280, 720}, game));
  // The group whose template the library lacks gets no item.
  ASSERT_EQ(list->GetItems().size(), 3u);
  list->Show(false);
  list->Show(true);
  EXPECT_EQ(list->GetScroller().GetCount(), 2);
  for (size_t i = 0; i < 3; ++i) {
    const CUIRect r = list->GetItems()[i]->GetRect();
    EXPECT_EQ(r.left, 48);
    // The frame starts at 40, 60 and the items lie 8 inside it. An item is 240 high, so the lower
    // place is 248 further down. Items 0 and 2 share the upper place, on different pages.
    EXPECT_EQ(r.top, i % 2 ? 68 + 248 : 68);
    EXPECT_EQ(r.bottom - r.top, 240);
    EXPECT_EQ(r.right - r.left, 400);
  }
  auto shown = [&] {
    std::vector<bool> v;
    for (auto* item : list->GetItems()) v.push_back(item->IsVisible());
    return v;
  };
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
  // Starting with nothing selected does nothing; an index outside the list keeps the selection.
  sink->commands.clear();
  Click(60, 615);
  // The items are 0 to 2, so 3 and -1 are just outside on either side.
  list->OnCommand(false, 3240, 3);
  list->OnCommand(false, 3240, -1);
  EXPECT_EQ(list->GetSelected(), -1);
  EXPECT_TRUE(sink->commands.empty());
  list->OnCommand(false, 587, 0);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
  // On the second page the upper place belongs to item 2, the isle's second group. The command
  // therefore carries the item's index over all pages.
  Click(100, 100);  // the upper place: item 2
  EXPECT_EQ(list->GetSelected(), 2);
  EXPECT_TRUE(list->GetItems()[2]->GetTable().GetWindow(0)->IsVisible());
  list->OnCommand(false, 3240, 9);
  EXPECT_EQ(list->GetSelected(), 2);
  Click(60, 615);
  // The page selects the content in the rules itself and then sends 3241 without a number. Whoever
  // receives the command finds the choice in the rules, as the next lines check.
  EXPECT_EQ(sink->commands, (std::vector<std::pair<int32_t, int32_t>>{{3241, 0}}));
  ASSERT_NE(root.GetContent(), nullptr);
  EXPECT_EQ(root.GetContent()->contentId, 7);
  EXPECT_EQ(root.GetContent()->group, 1);
  EXPECT_FALSE(root.IsAo());
}

// The network's answer for a package that lacks a file of its start.
class RefusingNetwork : public LogicTest::CRecordingNetwork {
 public:
  // An empty answer lets the start go on, and any other text is the reason shown to the player.
  // Only package 7 is refused. The list of files is kept so that a test can compare what was
  // asked.
  std::string RefuseContentStart(const Logic::BK::SContentPair& content,
                                 const std::vector<std::string>& files) override {
    asked = files;
    return content.contentId == 7 ? "\"Isle\" cannot start: it lacks bin_win32\\configs\\dlc_quests.txt."
                                  : "";
  }
  std::vector<std::string> asked;
};

// "Play" on a package the network refuses shows the refusal in the package's item and starts nothing:
// the content stays the base campaign's and the page stays open. The network is asked about what the
// start under the packages' prefix reads.
TEST_F(MetaScreensTest, APackageTheNetworkRefusesShowsWhyInTheListAndStartsNothing) {
  using Network::Content::SDescriptor;
  SDescriptor isle;
  isle.contentId = 7;
  isle.data["Description"] = "Level package";
  SDescriptor::SGroup group;
  group.name = "Isle";
  group.data["Type"] = "Level";
  group.data["UI"] = "190";
  isle.groups = {group};
  Logic::BK::CSystem& root = Rules();
  RefusingNetwork refusing;
  CMetaGame game = Game();
  // Replaces the fixture's network for this page alone; the rules keep the one they were made
  // with.
  game.network = &refusing;
  game.listPackages = [&] { return std::vector<SDescriptor>{isle}; };
  auto* list = Add(new COptionsDLCWindow(desktop.get(), {0, 0, 1280, 720}, game));
  ASSERT_EQ(list->GetItems().size(), 1u);
  list->Show(false);
  list->Show(true);
  Click(100, 100);
  ASSERT_EQ(list->GetSelected(), 0);
  sink->commands.clear();
  Click(60, 615);
  EXPECT_TRUE(sink->commands.empty());
  EXPECT_EQ(root.GetContent(), nullptr);
  EXPECT_EQ(list->GetItems()[0]->GetTable().GetWindow(1)->m_text,
            u"\"Isle\" cannot start: it lacks bin_win32\\configs\\dlc_quests.txt.");
  EXPECT_EQ(refusing.asked, root.GetConfig().GetStartFiles("dlc_"));
  // Asserted and not merely expected, because front() on an empty list in the next line is
  // undefined.
  ASSERT_FALSE(refusing.asked.empty());
  EXPECT_NE(refusing.asked.front().find("dlc_quests.txt"), std::string::npos);
}

TEST_F(MetaScreensTest, TheStartingTeamShowsSixPortraitsAndItsCount) {
  const Logic::BK::SContentPair five{5, 0}, six{6, 1}, other{1, 0};
  // Packages 5 and 6 have screens of their own whatever the campaign flag says. Another package
  // gets the first campaign's screen even with the flag set, so the flag only counts when no
  // package is chosen.
  EXPECT_EQ(CGameStartWindow::GetTemplateFor(&five, true), 183);
  EXPECT_EQ(CGameStartWindow::GetTemplateFor(&six, false), 184);
  EXPECT_EQ(CGameStartWindow::GetTemplateFor(&other, true), 175);
  EXPECT_EQ(CGameStartWindow::GetTemplateFor(nullptr, true), 185);
  EXPECT_EQ(CGameStartWindow::GetTemplateFor(nullptr, false), 175);
  auto* start = Add(new CGameStartWindow(desktop.get(), {0, 0, 1280, 720}, Game(), 175));
  for (int i = 0; i < CGameStartWindow::kPortraits; ++i) ASSERT_NE(start->GetPortrait(i), nullptr) << i;
  auto text = [&] { return start->GetTable().GetWindow(CGameStartWindow::kNumberOfMercs)->m_text; };
  start->ShowTeam({});
  EXPECT_EQ(text(), u"No team");
  EXPECT_TRUE(start->GetTable().GetWindow(CGameStartWindow::kStartButton)->IsDisabled());
  // One member more than there are portraits. The count shown is held to 6 as well, so text and
  // pictures agree.
  std::vector<CGameStartWindow::SMember> team(7);
  for (size_t i = 0; i < team.size(); ++i) team[i].name = "Merc " + std::to_string(i);
  start->ShowTeam(team);
  EXPECT_EQ(text(), u"6 mercenaries");
  EXPECT_FALSE(start->GetTable().GetWindow(CGameStartWindow::kStartButton)->IsDisabled());
  EXPECT_EQ(start->GetPortrait(5)->m_toolTip, u"Merc 5");
  // Showing a smaller team after a larger one checks that the portraits left over are hidden
  // again.
  team.resize(2);
  start->ShowTeam(team);
  EXPECT_EQ(text(), u"2 mercenaries");
  EXPECT_TRUE(start->GetPortrait(1)->IsVisible());
  EXPECT_FALSE(start->GetPortrait(2)->IsVisible());
  sink->commands.clear();
  // Command 3238 stops at the window, while 3237, the start, climbs to the desktop.
  start->OnCommand(false, 3238, 0);
  start->OnCommand(false, 3237, 0);
  EXPECT_EQ(sink->commands, (std::vector<std::pair<int32_t, int32_t>>{{3237, 0}}));
  // The hired team of a new campaign, without the dead.
  Logic::BK::CSystem& root = Rules();
  // A second window is needed: the first was made before the rules existed and holds a null
  // pointer to them.
  auto* fromWorld = Add(new CGameStartWindow(desktop.get(), {0, 0, 1280, 720}, Game(), 175));
  int hired = 0;
  for (const auto& character : root.GetWorld()->GetCharacters()) {
    // Takes the first two characters of side 0 that the world lets the player hire. A refused hire
    // is not counted, and the search goes on.
    if (hired == 2 || character->GetSide() != 0) continue;
    int32_t squad = 0;
    if (root.GetWorld()->HireCharacter(*character, squad)) ++hired;
  }
  ASSERT_EQ(hired, 2);
  std::vector<CGameStartWindow::SMember> members = fromWorld->CollectTeam();
  EXPECT_EQ(members.size(), size_t(root.GetWorld()->GetTroops().GetMercenaries().size()));
  const size_t alive = members.size();
  // The flag is set on the world's own character, and the next CollectTeam sees it at once. The
  // team is read anew on each call.
  root.GetWorld()->GetTroops().GetMercenaries().front()->character.flags |= Logic::BK::CHARFLAG_DEAD;
  EXPECT_EQ(fromWorld->CollectTeam().size(), alive - 1);
}

TEST_F(MetaScreensTest, TheEndingFollowsItsChains) {
  struct Chain {
    const char* what;
    bool won, ao;
    int32_t content;  // -1 none
    Client::Interface::SEndingFacts facts;
    std::vector<int> steps;
  };
  // A package decides before the campaign flag: package 6 won with the flag set starts at 12, not
  // at 16. A package other than 5 and 6 follows the first campaign's chain. The facts matter at
  // the branches, where step 1 leads to 2 or 3 and step 17 to 18 or 19.
  const Chain chains[] = {
      {"lost", false, false, -1, {}, {0, 6}},
      {"won, Orvald alive, quest 28 not active", true, false, -1, {}, {1, 2, 5, 6}},
      {"won, Orvald dead, quest 28 active", true, false, -1, {true, true, false}, {1, 3, 4, 6}},
      {"second campaign lost", false, true, -1, {}, {15, 20}},
      {"second campaign won, quest 517 open", true, true, -1, {}, {16, 17, 18, 20}},
      {"second campaign won, quest 517 done", true, true, -1, {false, false, true}, {16, 17, 19, 20}},
      {"package 5 lost", false, false, 5, {}, {7, 6}},
      {"package 5 won", true, false, 5, {}, {8, 9, 10, 6}},
      {"package 6 lost", false, false, 6, {}, {11, 6}},
      {"package 6 won", true, true, 6, {}, {12, 13, 14, 6}},
      {"another package", true, false, 3, {}, {1, 2, 5, 6}},
  };
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.what);
    const Logic::BK::SContentPair pair{c.content, 0};
    std::vector<int> steps{GetFirstEndingStep(c.won, c.ao, c.content == -1 ? nullptr : &pair)};
    // The longest chain has four steps. The limit of ten ends the loop if a step should ever lead
    // back to an earlier one, and the comparison then fails instead of hanging.
    while (steps.size() < 10) {
      const int next = GetNextEndingStep(steps.back(), c.facts);
      if (next == kEndingBackToMenu) break;
      steps.push_back(next);
    }
    EXPECT_EQ(steps, c.steps);
  }
  struct Look {
    int step;
    const char* video;
    const char* texture;
    bool upper;
    int32_t text;
  };
  // A step has either a video or a half of a picture, never both in these rows. Steps before 0 or
  // after 20 have neither and give -1 for the text.
  const Look looks[] = {{0, "outro_5", "", false, 1331},
                        {6, "outro_6", "", false, 1337},
                        {7, "", "ui_ending_gfx_dlc1", true, 1409},
                        {8, "", "ui_ending_gfx_dlc1", false, 1406},
                        {10, "", "ui_ending_gfx_dlc1", false, 1408},
                        {11, "", "ui_ending_gfx_dlc2", true, 1424},
                        {14, "", "ui_ending_gfx_dlc2", false, 1423},
                        {15, "", "ui_ending_gfx_3", true, 1454},
                        {16, "outro_ao_0", "", false, 1455},
                        {20, "outro_ao_4", "", false, 1337},
                        {21, "", "", false, -1},
                        {-3, "", "", false, -1}};
  for (const Look& l : looks) {
    SCOPED_TRACE(l.step);
    EXPECT_EQ(GetEndingVideo(l.step), l.video);
    std::string texture;
    bool upper = false;
    // The answer says whether the step has a picture, so it is expected to be true exactly where
    // the row names a texture. Name and half are set to defaults before, for the steps without
    // one.
    EXPECT_EQ(GetEndingPicture(l.step, texture, upper), *l.texture != 0);
    EXPECT_EQ(texture, l.texture);
    EXPECT_EQ(upper, l.upper);
    EXPECT_EQ(GetEndingStep(l.step).text, l.text);
  }
  EXPECT_EQ(GetNextEndingStep(kEndingNone, {}), kEndingBackToMenu);
}

TEST_F(MetaScreensTest, TheEndingScreenShowsAPictureOrAVideoAndItsText) {
  CGameOverScreen screen(desktop.get(), {0, 0, 1280, 720}, nullptr);
  auto visible = [&](int n) { return screen.GetTable().GetWindow(uint32_t(n))->IsVisible(); };
  // With no text the frame behind it is hidden as well, so that no empty box lies over the
  // picture.
  screen.SetText(u"");
  EXPECT_FALSE(visible(CGameOverScreen::kFrame));
  screen.SetText(u"The end");
  EXPECT_TRUE(visible(CGameOverScreen::kFrame));
  EXPECT_EQ(screen.GetTable().GetWindow(CGameOverScreen::kText)->m_text, u"The end");
  CVideo video("");
  screen.SetVideo(&video);
  EXPECT_EQ(screen.GetVideo(), &video);
  EXPECT_FALSE(visible(CGameOverScreen::kPicture));
  screen.SetPicture(nullptr, {0, 0, 1, 1});  // no texture: the video stays
  EXPECT_EQ(screen.GetVideo(), &video);
}

// Every page of the sample library binds each element it names, and every text it shows exists in both
// languages; the sample's coast is a level package with one level group.
TEST_F(MetaScreensTest, TheSampleTemplatesGiveEveryPageItsElementsAndTexts) {
  // Set before the mounts in the loop below. The desktop that SetUp made still uses the small
  // library and is replaced in the first round.
  m_library = ReadSource("ui/interface.txt");
  m_sampleTexts = true;
  Network::Content::SDescriptor coast;
  Network::Content::ParseDescriptor(ReadSource("content/coast/coast.txt"), coast);
  const std::vector<SLevelPackageItem> packages = CollectLevelPackages({coast});
  ASSERT_EQ(packages.size(), 1u);
  EXPECT_EQ(packages[0].pair.contentId, coast.contentId);
  EXPECT_EQ(packages[0].pair.group, 0);
  EXPECT_EQ(packages[0].templateId, 190);
  for (int language : {0, 2}) {
    SCOPED_TRACE(language);
    MountInterface(language);
    // This case never calls Rules(), so the pages are made with null rules and have to show their
    // elements and texts without a campaign.
    CMetaGame game = Game();
    game.listPackages = [&] { return std::vector<Network::Content::SDescriptor>{coast}; };
    const CUIRect screen{0, 0, 1280, 720};
    // The order is used further down by number: 3 is the audio page, 5 gameplay, 8 the load list,
    // 9 the packages, 10 a single slot, and from 12 on the four team screens. The casts there are
    // static and do not check, so a page added in the middle needs those numbers changed.
    std::vector<COptionsSubWindow*> pages = {
        new CMainMenuBGWindow(desktop.get(), screen, game, "", nullptr),
        new CMainMenuStartWindow(desktop.get(), screen, game),
        new COptionsMainWindow(desktop.get(), screen, game),
        new COptionsAudioWindow(desktop.get(), screen, game),
        new COptionsVideoWindow(desktop.get(), screen, game),
        new COptionsGameplayWindow(desktop.get(), screen, game),
        new COptionsConfirmWindow(desktop.get(), screen, game, 16, 3210, 416),
        new COptionsPreGameWindow(desktop.get(), screen, game),
        new COptionsLoadingWindow(desktop.get(), screen, game, COptionsLoadingWindow::kLoad),
        new COptionsDLCWindow(desktop.get(), screen, game),
        new COptionsLoadingItemWindow(desktop.get(), {0, 0, 344, 80}),
        new CGameOverScreen(desktop.get(), screen, nullptr)};
    for (int32_t templateId : {175, 183, 184, 185})
      pages.push_back(new CGameStartWindow(desktop.get(), screen, game, templateId));
    for (COptionsSubWindow* page : pages) {
      sink->AddChild(page);
      for (uint32_t n = 0; n < page->GetTable().GetCount(); ++n)
        EXPECT_NE(page->GetTable().GetWindow(n), nullptr) << n;
      // Each element shows a text of the table, never the marker of a missing one.
      for (CUIWindow* child : page->GetChildren())
        if (auto* element = dynamic_cast<CUIWindowElement*>(child))
          EXPECT_NE(element->m_text, u"<invalid text>");
    }
    auto* audio = static_cast<COptionsAudioWindow*>(pages[3]);
    for (int i = 0; i < COptionsAudioWindow::kSliders; ++i) EXPECT_NE(audio->GetSlider(i), nullptr) << i;
    auto* gameplay = static_cast<COptionsGameplayWindow*>(pages[5]);
    // The small library has only a few of the pauses, but the sample's gameplay page must have a
    // toggle for each.
    for (int i = 0; i < COptionsGameplayWindow::kPauses; ++i) EXPECT_NE(gameplay->GetToggle(i), nullptr) << i;
    EXPECT_NE(static_cast<COptionsLoadingWindow*>(pages[8])->GetSlider(), nullptr);
    EXPECT_EQ(static_cast<COptionsDLCWindow*>(pages[9])->GetItems().size(), 1u);
    for (size_t i = 12; i < pages.size(); ++i) {
      auto* start = static_cast<CGameStartWindow*>(pages[i]);
      EXPECT_NE(start->GetPortrait(0), nullptr);
      start->ShowTeam({});
      EXPECT_NE(start->GetTable().GetWindow(CGameStartWindow::kNumberOfMercs)->m_text, u"<invalid text>");
    }
    for (int32_t id : {10, 11, 16, 17, 18, 20, 32, 33, 34, 38, 42, 43, 44, 1340, 1341, 1389, 1391})
      EXPECT_NE(desktop->GetText(kTextMain, id), u"<invalid text>") << id;
    // The feedback displays' shared line is the loaded language's text.
    EXPECT_EQ(Game::BK::CPlayerFeedbackDisplay::SpecialText(), desktop->GetText(kTextMain, 828));
    EXPECT_EQ(
        Game::BK::CPlayerFeedbackDisplay::MessageText(Game::BK::CPlayerFeedbackDisplay::CMessage{4, -1}),
        desktop->GetText(kTextMain, 828));
    EXPECT_NE(Game::BK::CPlayerFeedbackDisplay::SpecialText(), u"<invalid text>");
    for (int step = 0; step < kEndingSteps; ++step)
      EXPECT_NE(desktop->GetText(kTextMain, GetEndingStep(step).text), u"<invalid text>") << step;
    Logic::BK::SSavegameEntry entry;
    entry.time.date = {7, 3, 2024};
    entry.time.hour = 9;
    entry.time.minute = 5;
    auto* slot = static_cast<COptionsLoadingItemWindow*>(pages[10]);
    slot->SetEntry(entry, language);
    EXPECT_EQ(slot->GetTable().GetWindow(COptionsLoadingItemWindow::kDate)->m_text,
              language == 0 ? u"03/07/2024 09:05" : u"07.03.2024 09:05");
  }
}

// The main menu over the sample templates: its buttons open the pages of its own options, Escape closes
// them only when the desktop passes the back request on, Continue loads the newest savegame and the last
// button ends the program.
TEST_F(MetaScreensTest, TheMainMenuOpensItsPagesContinuesTheNewestAndQuits) {
  // The rules are made before the mount, because m_screensGame hands the screens whatever Game()
  // finds at that moment.
  Logic::BK::CSystem& root = Rules();
  m_library = ReadSource("ui/interface.txt");
  m_sampleTexts = true;
  m_screensGame = true;
  m_callbacks = &calls;
  MountInterface(0);
  desktop->SwitchModule(kModuleMainMenu);
  CMainMenu& menu = *desktop->GetMainMenu();
  menu.SetListener(&passing);
  CMainMenuStartWindow& start = menu.GetStartWindow();
  COptionsWindow& options = menu.GetOptions();
  COptionsPages& pages = options.GetPages();
  EXPECT_TRUE(start.IsVisible());
  EXPECT_FALSE(options.IsVisible());
  EXPECT_TRUE(options.IsMainMenu());
  EXPECT_EQ(pages.GetPage(COptionsPages::kMain), nullptr);
  auto enabled = [&](int n) { return !start.GetTable().GetWindow(uint32_t(n))->IsDisabled(); };
  EXPECT_FALSE(enabled(CMainMenuStartWindow::kContinueGame));
  EXPECT_FALSE(enabled(CMainMenuStartWindow::kLoadGame));
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) Frame(0, 0, false);
  };
  // Takes the button's middle from the table, since the sample's layout is free to change. The
  // small library's cases click at fixed places instead.
  auto press = [&](int n) {
    const CUIRect r = start.GetTable().GetRect(uint32_t(n));
    Click(int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2));
  };
  auto backShown = [&] { return options.GetTable().GetWindow(COptionsWindow::kBack)->IsVisible(); };

  // New Game: the base content in the second campaign's mode, then the pre-game choices.
  root.SelectContent(nullptr, true, false);
  press(CMainMenuStartWindow::kNewGame);
  EXPECT_TRUE(options.IsVisible());
  EXPECT_EQ(pages.GetCurrent(), COptionsPages::kPreGame);
  EXPECT_EQ(root.GetContent(), nullptr);
  EXPECT_FALSE(root.IsTutorial());
  EXPECT_TRUE(root.IsAo());
  EXPECT_FALSE(backShown());

  // Each command opens its page (the parameter is not the page's); back only from the settings pages.
  struct Open {
    int32_t command;
    int page;
  };
  const Open opens[] = {{3201, COptionsPages::kLoad},
                        {3205, COptionsPages::kConfirmTutorial},
                        {3212, COptionsPages::kOptions},
                        {3239, COptionsPages::kPackages},
                        {3241, COptionsPages::kPreGame}};
  for (const Open& o : opens) {
    SCOPED_TRACE(o.command);
    // The parameter 7 is sent to show that the menu does not pass it on: the page opens with 0.
    // Within the options' own commands a parameter does reach the page, as the table of steps
    // above shows.
    menu.OnCommand(false, o.command, 7);
    EXPECT_TRUE(options.IsVisible());
    EXPECT_EQ(pages.GetCurrent(), o.page);
    EXPECT_EQ(pages.GetPage(o.page)->GetParameter(), 0);
    EXPECT_FALSE(backShown());
  }
  menu.OnCommand(false, 3212, 0);
  options.OnCommand(false, 3214, 0);
  EXPECT_EQ(pages.GetCurrent(), COptionsPages::kAudio);
  EXPECT_TRUE(backShown());
  options.OnCommand(false, 3213, 0);
  EXPECT_EQ(pages.GetCurrent(), COptionsPages::kOptions);
  EXPECT_FALSE(backShown());
  options.OnCommand(false, 3213, 0);  // back from the options menu stays in the main menu
  EXPECT_EQ(pages.GetCurrent(), COptionsPages::kOptions);

  // Escape: ignored while the desktop keeps the back request, then closes the overlay.
  CScriptedInput keys;
  desktop->GetControls().m_device = &keys;
  // The key stays down through the following frames until it is set back to 0 below. What changes
  // in between is only the desktop's flag for passing the back request on.
  keys.m_keys[48] = -1;
  desktop->m_worldInput[0] = false;
  frames(30);
  EXPECT_TRUE(options.IsVisible());
  desktop->m_worldInput[0] = true;
  frames(1);
  // The menu takes the request by clearing the flag, so nobody else answers the same key press.
  // The overlay needs more frames before it is hidden.
  EXPECT_FALSE(desktop->m_worldInput[0]);
  frames(30);
  EXPECT_FALSE(options.IsVisible());
  // Without the overlay the back request stays for others.
  desktop->m_worldInput[0] = true;
  frames(1);
  EXPECT_TRUE(desktop->m_worldInput[0]);
  keys.m_keys[48] = 0;
  // The scripted keys are local to this test, and the desktop lives on until TearDown.
  desktop->GetControls().m_device = nullptr;

  // The tutorial's confirmation: yes climbs as the desktop's tutorial start, no closes the options.
  menu.OnCommand(false, 3205, 0);
  passing.commands.clear();
  // The page's "yes" is turned into 3210, which the main menu lets pass to the desktop. Its "no"
  // becomes 416, which the menu takes for itself, so the listener sees nothing.
  pages.GetPage(COptionsPages::kConfirmTutorial)->OnCommand(false, 3235, 0);
  EXPECT_EQ(passing.commands, (std::vector<std::pair<int32_t, int32_t>>{{3210, 0}}));
  menu.OnCommand(false, 3205, 0);
  frames(30);
  passing.commands.clear();
  pages.GetPage(COptionsPages::kConfirmTutorial)->OnCommand(false, 3236, 0);
  EXPECT_TRUE(passing.commands.empty());
  frames(30);
  EXPECT_FALSE(options.IsVisible());

  // Continue: nothing with an empty register; with three saves the newest, not the register's first.
  root.SelectContent(nullptr, false, false);
  // A campaign has to exist before SaveNow can write one. The register is still empty here, so
  // Continue must ask for nothing.
  root.NewGame();
  menu.OnCommand(false, 3203, 0);
  EXPECT_TRUE(calls.loads.empty());
  Logic::BK::CSavegames::SetClockForTest(FixedClock);
  std::vector<int32_t> numbers;
  for (int day : {20, 5, 12}) {
    g_clock = {};
    g_clock.date = {uint8_t(day), 3, 2024};
    numbers.push_back(SaveNow(root, 0));
  }
  // Leaving the main menu and coming back shows the start page again, which is when it looks at
  // the register and enables the two buttons.
  desktop->SwitchModule(kModuleGameStart);
  desktop->SwitchModule(kModuleMainMenu);
  EXPECT_TRUE(enabled(CMainMenuStartWindow::kContinueGame));
  EXPECT_TRUE(enabled(CMainMenuStartWindow::kLoadGame));
  press(CMainMenuStartWindow::kContinueGame);
  EXPECT_EQ(calls.loads, std::vector<int>{numbers[0]});

  // The last button asks the program to end.
  EXPECT_FALSE(desktop->m_quit);
  press(CMainMenuStartWindow::kBackToWindows);
  EXPECT_TRUE(desktop->m_quit);
  menu.SetListener(nullptr);
}

// The desktop's options overlay in game: the main page first, back on every other page, and leaving the
// game reaches the desktop, which returns to the main menu.
TEST_F(MetaScreensTest, TheInGameOptionsLeadBackToTheMainMenu) {
  m_library = ReadSource("ui/interface.txt");
  m_sampleTexts = true;
  MountInterface(0);
  desktop->SwitchModule(kModuleStrategicMap);
  auto* options = dynamic_cast<COptionsWindow*>(desktop->GetOverlayWindow(kOverlayOptions));
  ASSERT_NE(options, nullptr);
  EXPECT_FALSE(options->IsMainMenu());
  // Command 2202 opens the options over the strategic map. It is sent to the desktop directly, in
  // place of a click on a button.
  desktop->OnCommand(false, 2202, 0);
  EXPECT_EQ(desktop->GetOverlay(), options);
  EXPECT_EQ(options->GetPages().GetCurrent(), COptionsPages::kMain);
  auto backShown = [&] { return options->GetTable().GetWindow(COptionsWindow::kBack)->IsVisible(); };
  EXPECT_FALSE(backShown());
  options->OnCommand(false, 3212, 0);
  EXPECT_EQ(options->GetPages().GetCurrent(), COptionsPages::kOptions);
  EXPECT_TRUE(backShown());
  options->OnCommand(false, 3213, 0);
  EXPECT_EQ(options->GetPages().GetCurrent(), COptionsPages::kMain);
  // 3208 (yes on the leave confirmation) goes up as 3206 without showing page 7.
  options->OnCommand(false, 3206, 0);
  EXPECT_EQ(options->GetPages().GetCurrent(), COptionsPages::kConfirmLeave);
  // The confirmation's "yes" arrives as 3235, becomes 3208 by the page and 3206 by the options,
  // and so reaches the desktop. The first 3206, sent to the options above, only opened this page.
  options->GetPages().GetPage(COptionsPages::kConfirmLeave)->OnCommand(false, 3235, 0);
  EXPECT_EQ(desktop->GetModule(), kModuleMainMenu);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
}

// The game-start screen is rebuilt for the content chosen each time it shows, also for the same content
// again. The shown window is marked by moving it aside: a window made anew stands on the module's place,
// the module holds that one window alone, and the status panel stays in front of it.
TEST_F(MetaScreensTest, TheGameStartScreenIsRebuiltForTheChosenContent) {
  Logic::BK::CSystem& root = Rules();
  m_screensGame = true;
  MountInterface(0);
  CGameStart* module = desktop->GetGameStart();
  const Logic::BK::SContentPair five{5, 0};
  struct Case {
    const Logic::BK::SContentPair* content;
    bool ao;
    int32_t templateId;
  };
  const Case cases[] = {
      {nullptr, false, 175}, {nullptr, true, 185}, {&five, false, 183}, {&five, false, 183}};
  const CUIRect place = module->GetRect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateId);
    root.SelectContent(c.content, false, c.ao);
    // The module has a window before it is first shown, made together with the desktop's screens.
    // In later rounds it is the one from the round before.
    ASSERT_NE(module->GetWindow(), nullptr);
    // A window that was kept would still be 7 and 5 pixels off its place after the switch.
    // Comparing pointers would not do, because a new window may get the old one's address.
    module->GetWindow()->Move(7, 5);
    desktop->SwitchModule(kModuleGameStart);
    const CGameStartWindow* window = module->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetRect().left, place.left);
    EXPECT_EQ(window->GetRect().top, place.top);
    EXPECT_EQ(window->GetRect().right, place.right);
    EXPECT_EQ(window->GetRect().bottom, place.bottom);
    EXPECT_EQ(window->GetTemplate(), c.templateId);
    EXPECT_TRUE(window->IsVisible());
    const std::vector<CUIWindow*>& children = module->GetChildren();
    EXPECT_EQ(
        std::count_if(children.begin(), children.end(),
                      [](CUIWindow* child) { return dynamic_cast<CGameStartWindow*>(child) != nullptr; }),
        1);
    EXPECT_EQ(std::count(children.begin(), children.end(), window), 1);
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back(), module->GetStatus());
    // Leaves the module, so that the next round shows it anew. The last two rows choose the same
    // content to check that this alone is enough for a rebuild.
    desktop->SwitchModule(kModuleMainMenu);
  }
}

// The ending over the recording sound: its steps with their videos, pictures and texts, the surviving
// mercenaries' line 55 one after the other, the menu's music, and the main menu at its end.
TEST_F(MetaScreensTest, TheEndingPlaysItsStepsAndTheSurvivorsLines) {
  // Sound and audio are locals declared before the mount. The screens get a pointer to the audio,
  // which is why this test deletes the desktop itself at its end.
  CSndMainRecording sound;
  Game::BK::CAudio audio(m_root + "/voices/", m_root + "/music/");
  m_audio = &audio;
  Logic::BK::CSystem& root = Rules();
  Logic::BK::CWorld& world = *root.GetWorld();
  // Three hired mercenaries with voices, the last dead.
  std::vector<int32_t> voices;
  for (const auto& character : world.GetCharacters()) {
    if (voices.size() == 3 || character->GetSide() != 0) continue;
    const int32_t voice = character->GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE];
    int32_t squad = 0;
    // Voices of their own, so that whose line plays shows.
    if (voice < 0 || voice >= Game::BK::CAudio::kFirstShoutingId ||
        std::find(voices.begin(), voices.end(), voice) != voices.end() ||
        !world.HireCharacter(*character, squad))
      continue;
    voices.push_back(voice);
    char folder[16];
    // Voice 7 gives the folder pc007 and, from the third character on, the file
    // pc_007_end_outro_01.wav. The file is written before the voice is first asked for.
    std::snprintf(folder, sizeof folder, "pc%3.3d", voice);
    std::filesystem::create_directories(m_root + "/voices/" + folder);
    std::ofstream(m_root + "/voices/" + folder + "/pc_" + (folder + 2) + "_end_outro_01.wav") << "RIFF";
    audio.GetVoice(voice);
  }
  ASSERT_EQ(voices.size(), 3u);
  // The voices differ, so the voice number finds exactly one mercenary, the third.
  for (const auto& mercenary : world.GetTroops().GetMercenaries())
    if (mercenary->character.GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE] == voices[2])
      mercenary->character.flags |= Logic::BK::CHARFLAG_DEAD;
  m_screensGame = true;
  MountInterface(0);
  auto* ending = dynamic_cast<CGameOver*>(desktop->GetModuleWindow(kModuleGameOver));
  ASSERT_NE(ending, nullptr);
  EXPECT_EQ(ending->GetStep(), kEndingNone);

  // Lost: step 0 with its outro, then 6, then the main menu; the music is the menu's.
  desktop->SwitchModule(kModuleStrategicMap);
  // Another playlist is set first, so that the ending can be seen to change the music to the
  // menu's.
  audio.GetMusic().SetPlaylist(1);
  // The main quests of a new campaign are not completed, so this counts as lost. No survivors
  // speak then, and their queue stays empty.
  desktop->SwitchModule(kModuleGameOver);
  EXPECT_EQ(ending->GetStep(), 0);
  EXPECT_EQ(audio.GetMusic().GetPlaylist(), 0);
  ASSERT_NE(ending->GetVideo(), nullptr);
  EXPECT_EQ(ending->GetVideo()->GetName(), "outro_5");
  EXPECT_TRUE(ending->GetScreen().IsVisible());
  EXPECT_TRUE(ending->GetVoiceQueue().empty());
  ending->OnCommand(false, 3400, 0);
  EXPECT_EQ(ending->GetStep(), 6);
  EXPECT_EQ(ending->GetVideo()->GetName(), "outro_6");
  ending->OnCommand(false, 3400, 0);
  EXPECT_EQ(desktop->GetModule(), kModuleMainMenu);
  EXPECT_EQ(desktop->GetPreviousModule(), kModuleGameOver);
  // Leaving the module resets the step and drops the video, so the next ending starts from the
  // beginning.
  EXPECT_EQ(ending->GetStep(), kEndingNone);
  EXPECT_EQ(ending->GetVideo(), nullptr);

  // Won: step 1, and the two living mercenaries speak line 55 in turn.
  for (const auto& [id, definition] : world.GetConfig().GetQuests()) {
    if (!definition->mainQuest) continue;
    Logic::BK::SQuestState* state = world.GetQuests().FindQuest(id);
    ASSERT_NE(state, nullptr) << id;
    state->state = Logic::BK::QUEST_COMPLETED;
    state->met = true;
  }
  ASSERT_TRUE(world.AreMainQuestsCompleted());
  // Finds the playing sound of a voice's last line by its file name, with the number filled to
  // three digits as in the folders above: 7 becomes pc_007_end_outro. Null means that this
  // mercenary is not speaking now.
  auto speaking = [&](int32_t voice) {
    const std::string key = "pc_" +
                            std::string(voice < 10    ? "00"
                                        : voice < 100 ? "0"
                                                      : "") +
                            std::to_string(voice) + "_end_outro";
    for (CSndSoundRecording* s : sound.sounds)
      if (s->GetName().find(key) != std::string::npos && s->IsPlaying()) return s;
    return static_cast<CSndSoundRecording*>(nullptr);
  };
  desktop->SwitchModule(kModuleGameOver);
  EXPECT_EQ(ending->GetStep(), 1);
  // The living are queued in the order of hiring, and the dead third is left out. The first stays
  // in the queue while the line is playing, so the queue's length alone does not tell who has
  // finished.
  EXPECT_EQ(ending->GetVoiceQueue(), (std::deque<int32_t>{voices[0], voices[1]}));
  ASSERT_NE(speaking(voices[0]), nullptr);
  EXPECT_EQ(speaking(voices[1]), nullptr);
  Frame(0, 0, false);
  EXPECT_EQ(ending->GetVoiceQueue().size(), 2u);  // still speaking
  // Ending the channel only marks the sound as done. The next frame takes the speaker from the
  // queue and starts the following one, hence the Frame after it.
  speaking(voices[0])->OnChannelEnd();
  Frame(0, 0, false);
  EXPECT_EQ(ending->GetVoiceQueue(), std::deque<int32_t>{voices[1]});
  ASSERT_NE(speaking(voices[1]), nullptr);
  speaking(voices[1])->OnChannelEnd();
  Frame(0, 0, false);
  EXPECT_TRUE(ending->GetVoiceQueue().empty());
  desktop->SwitchModule(kModuleMainMenu);
  EXPECT_TRUE(ending->GetVoiceQueue().empty());

  // A level package's ending shows the pictures' halves: upper for step 7 (the package's world is not
  // made: not won).
  const Logic::BK::SContentPair five{5, 0};
  // Selecting a package without starting a game leaves no world to look at, so the ending counts
  // as lost and begins at package 5's step 7.
  root.SelectContent(&five, false, false);
  desktop->SwitchModule(kModuleGameOver);
  EXPECT_EQ(ending->GetStep(), 7);
  ASSERT_NE(ending->GetPicture(), nullptr);
  EXPECT_EQ(ending->GetScreen().GetVideo(), nullptr);
  // The audio and the recording sound end with this function, before TearDown runs. The desktop
  // with its pointers to them has to go first.
  m_audio = nullptr;
  desktop.reset();
}

}  // namespace
