// The client system's level and savegame transitions over the sample content, headless: saving on the map
// and in a level, loading back into the right module, the pending entry's countdown and the autosaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspMain.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/physics/CPskMain.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "game/client/CCursor.h"
#include "game/client/CFadeQuad.h"
#include "game/client/CInterfaceHost.h"
#include "game/client/CLoadingScreen.h"
#include "game/client/CNetwork.h"
#include "game/client/CSystem.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CQuestUpdateWindow.h"
#include "game/client/interface/elements/CPortraitRenderer.h"
#include "game/client/interface/mainmenu/CLevelLoadingScreen.h"
#include "game/client/interface/tutorial/CTutorialController.h"
#include "game/client/interface/tutorial/CTutorialWindows.h"
#include "game/client/tests/ProgramPlatformReset.h"
#include "game/client/tests/SoldierAssetArchive.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tactical/CTutorialGame.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/game/tactical/EMouseAction.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CQuestDefinition.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldClock.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldQuestManager.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerCommand.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/CMain.h"
#include "game/network/CMainSteam.h"
#include "game/network/CNetworkContentKey.h"
#include "game/network/content/CManager.h"
#include "game/network/file/CLoader.h"
#include "game/visual/bk/CSystem.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinRegistry.h"
#include "tools/formats/CFmtTextTableWriter.h"
#include "tools/levelwriter/CLevelDescription.h"
#include "tools/levelwriter/CLevelFileWriter.h"
#include "tools/navbuild/CNavBuild.h"
#include "tools/paktool/CContentSampleBuild.h"
#include "tools/pfxwriter/CFmtPostEffectWriter.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"
#include "tools/visualwriter/CTerrainBuild.h"
#include "tools/visualwriter/CVisualLevelBuild.h"
#include "tools/visualwriter/CVisualSampleBuild.h"

namespace {

using Client::Interface::CDesktop;

std::string TransitionSampleFolder() {
  const char* root = std::getenv("EF_SOURCE_DIR");
  return std::string(root ? root : ".") + "/sample";
}

std::string ReadTransitionSample(const std::string& name) {
  std::ifstream in(TransitionSampleFolder() + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A sample level's logic section with its navigation built from the level's walkable scene embedded:
// "levels/<name>/<name>_logic.txt" over "levels/<name>/<name>.txt". Empty, with the error, when either fails.
std::vector<uint8_t> TransitionLevelLogic(const std::string& name, std::string& error) {
  CLevelDescription description;
  const std::string folder = "levels/" + name + "/" + name;
  if (!ReadLevelDescription(ReadTransitionSample(folder + "_logic.txt"), description, error)) return {};
  std::istringstream scene(ReadTransitionSample(folder + ".txt"));
  CNavBuild build;
  CNavBuildSettings settings;
  if (!ReadNavBuildScene(scene, build, settings, error)) return {};
  description.section.navigation = build.BuildNavigationFile(settings);
  return CLevelSectionWriter::Write(description.section);
}

void IgnoreTransitionExit(int) {}

class TransitionsTest : public ::testing::Test {
 protected:
  // The data folder every test starts from, built from the sample's sources once a process (the tests copy
  // it, and may change their copy).
  static void BuildData(const std::string& data) {
    std::filesystem::create_directories(data + "/configs");
    for (const char* file :
         {"quests.txt", "sectors.txt", "locations.txt", "characters.txt", "map_tutorial.txt"})
      std::ofstream(data + "/configs/main_" + file, std::ios::binary)
          << ReadTransitionSample(std::string("configs/main_") + file);
    for (const char* file : {"perception.txt", "templatesAIdescription.txt", "weapons.txt", "clothings.txt",
                             "items.txt", "ammunition.txt", "consumables.txt", "collectibles.txt"})
      std::ofstream(data + "/configs/" + file, std::ios::binary)
          << ReadTransitionSample(std::string("configs/") + file);
    // The configuration's entity descriptions (none) and its level effect texts.
    std::ofstream(data + "/main.dsc", std::ios::binary).write("\0\0\0\0\0\0\0\0\0\0", 10);
    std::filesystem::create_directories(data + "/configs/water");
    for (const char* file : {"water/main_effects.txt", "main_dynamicdecals.txt", "main_moveeffects.txt"})
      std::ofstream(data + "/configs/" + file, std::ios::binary)
          << ReadTransitionSample(std::string("configs/") + file);
    std::istringstream scene(ReadTransitionSample("world/main_worldnavmesh.txt"));
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    ASSERT_TRUE(ReadNavBuildScene(scene, build, settings, error)) << error;
    const std::vector<uint8_t> mesh = build.BuildNavigationFile(settings);
    std::ofstream(data + "/configs/main_worldnavmesh.nav", std::ios::binary)
        .write(reinterpret_cast<const char*>(mesh.data()), std::streamsize(mesh.size()));
    std::filesystem::create_directories(data + "/postfx");
    for (const char* name : {"fadein", "combat_hud"}) {
      CFmtPfxSequence sequence;
      std::string pfxError;
      ASSERT_TRUE(CFmtPostEffectWriter::Parse("sequence 2 1\nelement comx\n key 0 1\n", sequence, pfxError))
          << pfxError;
      const std::vector<uint8_t> pfx = CFmtPostEffectWriter::Write(sequence);
      std::ofstream(data + "/postfx/" + name + ".pfx", std::ios::binary)
          .write(reinterpret_cast<const char*>(pfx.data()), std::streamsize(pfx.size()));
    }
    // The harbour's level file as the game's data has it: its logic section with the navigation embedded.
    std::string visualError;
    const std::vector<uint8_t> harbourLogic = TransitionLevelLogic("harbour", visualError);
    ASSERT_FALSE(harbourLogic.empty()) << visualError;
    ASSERT_TRUE(BuildVisualSample(TransitionSampleFolder(), data, visualError, &harbourLogic)) << visualError;
    // The soldiers' figures, clips and bodies as the game's data has them.
    ASSERT_TRUE(soldier_asset_archive::BuildSampleSoldiers(TransitionSampleFolder(), data, visualError))
        << visualError;
  }
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/ef_transitions_data_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    s_data = std::string(pattern) + "/data";
    BuildData(s_data);
    s_dataBuilt = !::testing::Test::HasFatalFailure();
  }
  static void TearDownTestSuite() {
    if (!s_data.empty()) std::filesystem::remove_all(std::filesystem::path(s_data).parent_path());
    s_data.clear();
  }
  void SetUp() override {
    ProgramTesting::UseFrameClock();
    char pattern[] = "/tmp/ef_transitions_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    ASSERT_TRUE(s_dataBuilt) << "the sample's data folder did not build";
    std::filesystem::copy(s_data, m_root + "/data", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(m_root + "/saves");
    CFsFileSystem::Instance().SetErrorCallback(this, RecordError);
    m_previousExit = Win32::SetExitProcessHook(IgnoreTransitionExit);
    Win32::SetRegistryStore(nullptr);
    Win32::GetMemoryRegistry().Clear();
    CGameRegistryKey("BrennockEF\\gamesettings").WriteDword("disable_intro", 1);
    ASSERT_NO_FATAL_FAILURE(StartSystem());
    // The test archives have no interface: the main texts go under the context id -1.
    CFmtTextTableWriter texts;
    texts.AddText("eng", 170, u"Quicksaved");
    texts.AddText("eng", 171, u"Saved");
    texts.AddText("eng", 354, u"Harbour is loading");
    const std::string table = texts.Write();
    CBaseMemoryStreamIn tableIn(table.data(), uint32_t(table.size()), false, false);
    desktop->AddTextTable(desktop->GetTextContextId(Client::Interface::kTextMain),
                          std::make_unique<CUIText>(tableIn, "eng"));
  }
  // The network client (over a fresh main object, which reads the data folder's content descriptors on
  // its first update) and the client system over it.
  void StartSystem() {
    m_network = std::make_unique<Client::CNetwork>(m_root + "\\data\\", m_root + "\\saves\\", false,
                                                   m_root + "\\data\\");
    m_cursor = std::make_unique<Client::CCursor>(nullptr);
    m_system = std::make_unique<Client::CSystem>(m_root + "\\saves\\", m_cursor.get(), m_root + "\\data\\",
                                                 m_network.get());
    ASSERT_NE(m_system->GetGameSystem(), nullptr);
    rules = m_system->GetGameSystem()->GetRules();
    ASSERT_NE(rules, nullptr);
    // The configuration the program's start reads: templates, effect rules and the soldiers' bodies.
    ASSERT_TRUE(m_system->GetGameSystem()->LoadConfig("main", nullptr, 1));
    rules->SelectContent(nullptr, false, false);
    rules->NewGame();
    desktop = m_system->GetInterfaceHost()->GetDesktop();
  }
  // The content packages of the sample folder built into the data folder, the client started anew over them
  // and the descriptors read: what the program's start finds.
  void RestartWithContentSample(const std::string& sample, Network::CMainSteam*& main) {
    std::string error;
    ASSERT_TRUE(BuildContentSample(sample, m_root + "/data", kNetworkContentKey, error)) << error;
    m_system.reset();
    m_network.reset();
    Network::CMain::DestroyInstance();
    ASSERT_NO_FATAL_FAILURE(StartSystem());
    main = dynamic_cast<Network::CMainSteam*>(Network::GetMain());
    ASSERT_NE(main, nullptr);
    for (int i = 0; i < 5000 && main->GetContent().AreDescriptorsPending(); ++i) {
      m_network->Update(0.0f);
      Win32::Sleep(1);
    }
  }
  // A 320 x 180 recording display, then the network client and the client system anew over it (the test
  // releases the display after the system).
  void RestartOnRecordingDisplay() {
    D3D9Rec::ResetScript();
    ASSERT_TRUE(CDspMain::Create(nullptr, nullptr, false));
    CDspDisplaySettings display;
    display.width = 320;
    display.height = 180;
    ASSERT_TRUE(CDspMain::Get()->Initialize(display));
    m_system.reset();
    m_network.reset();
    Network::CMain::DestroyInstance();
    ASSERT_NO_FATAL_FAILURE(StartSystem());
  }
  void TearDown() override {
    ProgramTesting::UseMachineClock();
    m_system.reset();
    m_cursor.reset();
    m_network.reset();
    Network::CMain::DestroyInstance();
    if (g_pPskMain) {
      g_pPskMain->Release();
      g_pPskMain = nullptr;
    }
    Win32::SetFileFaultsForTest(0, 0);
    Win32::SetExitProcessHook(m_previousExit);
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    for (const std::string& report : m_fatal) ADD_FAILURE() << "fatal file report: " << report;
    std::filesystem::remove_all(m_root);
  }
  static void RecordError(void* context, uint32_t code, uint32_t severity, const std::string& path) {
    if (severity == 0)
      static_cast<TransitionsTest*>(context)->m_fatal.push_back(std::to_string(code) + " " + path);
  }

  int CountSaves(int32_t slotKey) const {
    int n = 0;
    for (const Logic::BK::SSavegameEntry& e : rules->GetSavegames().GetEntries()) n += e.slotKey == slotKey;
    return n;
  }
  Game::BK::CSystem& Game() { return *m_system->GetGameSystem(); }
  // Ansel Brook (777) made in the world and placed in the level's combat at (5, 0, 5) under local control.
  Logic::BK::CPlayer* AddMercenary(Logic::BK::CCombat& combat, const std::string& name = "Ansel Brook",
                                   int32_t id = 777, const CMatVector3& at = CMatVector3(5, 0, 5)) {
    Logic::BK::CWorldCharacter* merc = rules->GetWorld()->CreateCharacter(name, id);
    EXPECT_NE(merc, nullptr);
    if (!merc) return nullptr;
    Logic::BK::CPlacement placement;
    placement.position = at;
    auto* soldier = new Logic::BK::CPlayer(combat, placement, nullptr, merc);
    combat.AddPlayer(soldier);
    rules->GetArmy().AddLocalControl(*soldier, combat, 0);
    return soldier;
  }

  std::string m_root;
  static inline std::string s_data;
  static inline bool s_dataBuilt = false;
  std::vector<std::string> m_fatal;
  Win32::ExitProcessHook m_previousExit = nullptr;
  std::unique_ptr<Client::CNetwork> m_network;
  std::unique_ptr<Client::CCursor> m_cursor;
  std::unique_ptr<Client::CSystem> m_system;
  Logic::BK::CSystem* rules = nullptr;
  CDesktop* desktop = nullptr;
};

TEST(TransitionNightTest, NightIsFromElevenUntilSix) {
  struct SCase {
    uint32_t seconds;
    bool night;
  };
  for (const SCase& c :
       {SCase{23 * 3600 + 1800, true}, SCase{5 * 3600 + 59 * 60, true}, SCase{6 * 3600, false},
        SCase{22 * 3600 + 3599, false}, SCase{86400 + 3 * 3600, true}})
    EXPECT_EQ(Logic::BK::IsNightHour(c.seconds), c.night) << c.seconds;
}

TEST_F(TransitionsTest, AMapSaveShowsItsMessageOnlyAfterTheFileAndLoadsIntoTheMap) {
  EXPECT_TRUE(m_system->SaveSavegame(0, -1));
  EXPECT_TRUE(m_system->SaveSavegame(2, -1));
  const auto& messages = desktop->GetStrategicMap().GetMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, 21);
  EXPECT_EQ(messages[0].text, u"Saved");
  EXPECT_EQ(messages[1].kind, 20);
  EXPECT_EQ(messages[1].text, u"Quicksaved");

  // A failed write answers false and tells the player nothing.
  Win32::SetFileFaultsForTest(1, 0);
  EXPECT_FALSE(m_system->SaveSavegame(0, -1));
  Win32::SetFileFaultsForTest(0, 0);
  EXPECT_EQ(messages.size(), 2u);

  // -1 or a number without a file: nothing changes.
  const uint32_t seconds = rules->GetWorld()->seconds;
  rules->GetWorld()->seconds = seconds + 500;
  desktop->SwitchModule(Client::Interface::kModuleMainMenu);
  m_system->LoadSavegame(-1);
  m_system->LoadSavegame(77);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleMainMenu);
  EXPECT_EQ(rules->GetWorld()->seconds, seconds + 500);

  m_system->LoadSavegame(0);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleStrategicMap);
  EXPECT_EQ(Game().GetAudio().GetMusic().GetPlaylist(), 1);
  EXPECT_EQ(rules->GetWorld()->seconds, seconds);
  EXPECT_EQ(Game().GetVisual()->loads, 1u);
}

TEST_F(TransitionsTest, ANewerOrDamagedFileLeavesTheGameOrEndsInTheMainMenu) {
  ASSERT_TRUE(m_system->SaveSavegame(0, -1));
  const std::string path = m_root + "/saves/savegame0000.dat";
  std::vector<char> bytes((std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf())),
                          std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 40u);
  desktop->SwitchModule(Client::Interface::kModuleStrategicMap);
  std::vector<char> newer = bytes;
  newer[2] = char(Logic::BK::CSystem::kRecordVersion + 1);
  std::ofstream(path, std::ios::binary).write(newer.data(), std::streamsize(newer.size()));
  m_system->LoadSavegame(0);
  EXPECT_NE(rules->GetWorld(), nullptr);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleStrategicMap);
  EXPECT_FALSE(m_system->GetLoadFailure().empty());

  // A cut world record is read aside and refused: the running game goes on.
  Logic::BK::CWorld* const running = rules->GetWorld();
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() - 20));
  m_system->LoadSavegame(0);
  EXPECT_EQ(rules->GetWorld(), running);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleStrategicMap);
  EXPECT_FALSE(m_system->GetLoadFailure().empty());
}

// A level save whose level part is damaged: a level name that names neither a sector nor a map settings
// file is refused before the running level is touched; a level state that fails (a character the world
// lacks, a newer version, a byte after it) unloads the level and ends in the main menu. Never the fatal
// missing-file path.
TEST_F(TransitionsTest, ADamagedLevelPartIsRefusedOrEndsInTheMainMenuWithItsMessage) {
  m_system->StartLevel("harbour.lvl", nullptr);
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  Logic::BK::CCombat& combat = rules->GetLevelInstance()->GetCombat();
  Logic::BK::CPlayer* soldier = AddMercenary(combat);
  ASSERT_NE(soldier, nullptr);
  ASSERT_TRUE(m_system->SaveSavegame(0, 5));
  const std::string path = m_root + "/saves/savegame0005.dat";
  std::vector<char> bytes((std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf())),
                          std::istreambuf_iterator<char>());
  // The level information's name, then the level state: its version byte, the local count and the
  // soldier's character id.
  const std::string name = "harbour.lvl";
  const auto nameAt = std::find_end(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(nameAt, bytes.end());
  const char id[4] = {char(777 & 0xff), char(777 >> 8), 0, 0};
  const auto idAt = std::search(nameAt, bytes.end(), std::begin(id), std::end(id));
  ASSERT_NE(idAt, bytes.end());
  const size_t nameOffset = size_t(nameAt - bytes.begin());
  const size_t idOffset = size_t(idAt - bytes.begin());
  ASSERT_EQ(bytes[idOffset - 5], 6);  // the level state's version

  struct SCase {
    const char* what;
    std::function<void(std::vector<char>&)> damage;
    bool refusedBeforeUnload;
  };
  const SCase cases[] = {
      {"unknown level name", [&](std::vector<char>& b) { std::memcpy(&b[nameOffset + 8], "xyz", 3); }, true},
      {"missing character",
       [&](std::vector<char>& b) {
         b[idOffset] = char(999 & 0xff);
         b[idOffset + 1] = char(999 >> 8);
       },
       false},
      {"newer level state", [&](std::vector<char>& b) { b[idOffset - 5] = 7; }, false},
      {"a byte after it", [&](std::vector<char>& b) { b.push_back(0); }, false},
  };
  for (const SCase& c : cases) {
    if (!rules->GetLevelInstance()) {
      m_system->LoadSavegame(5);
      ASSERT_NE(rules->GetLevelInstance(), nullptr) << c.what;
    }
    desktop->SwitchModule(Client::Interface::kModuleCombat);
    const Logic::BK::CSystemLevelInstance* level = rules->GetLevelInstance();
    std::vector<char> damaged = bytes;
    c.damage(damaged);
    const std::string other = m_root + "/saves/savegame0006.dat";
    std::ofstream(other, std::ios::binary | std::ios::trunc)
        .write(damaged.data(), std::streamsize(damaged.size()));
    m_system->LoadSavegame(6);
    EXPECT_FALSE(m_system->GetLoadFailure().empty()) << c.what;
    if (c.refusedBeforeUnload) {
      EXPECT_EQ(rules->GetLevelInstance(), level) << c.what;
      EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleCombat) << c.what;
    } else {
      EXPECT_EQ(rules->GetLevelInstance(), nullptr) << c.what;
      EXPECT_FALSE(Game().HasLevel()) << c.what;
      EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleMainMenu) << c.what;
    }
  }
  // The undamaged file still loads.
  m_system->LoadSavegame(5);
  EXPECT_TRUE(m_system->GetLoadFailure().empty()) << m_system->GetLoadFailure();
  EXPECT_NE(rules->GetLevelInstance(), nullptr);
}

TEST_F(TransitionsTest, APendingEntrySavesAndStartsTheLevelAtNight) {
  Logic::BK::CWorld& world = *rules->GetWorld();
  Logic::BK::SPendingEntry nowhere;
  nowhere.position = CMatVector2(-5000, -5000);
  EXPECT_FALSE(m_system->EnterPendingLevel(nowhere, true));

  world.seconds = 23 * 3600 + 1800;
  Logic::BK::SPendingEntry harbour;
  harbour.position = CMatVector2(1200, 1600);
  ASSERT_TRUE(m_system->EnterPendingLevel(harbour, true));
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleCombat);
  ASSERT_NE(rules->GetLevelInstance(), nullptr);
  EXPECT_EQ(rules->GetLevelInfo()->name, "harbour.lvl");
  EXPECT_EQ(CountSaves(1), 1);
  EXPECT_EQ(desktop->GetLevelLoadingScreen()->GetTitle(), u"Harbour is loading");
  EXPECT_GT(desktop->GetLevelLoadingScreen()->GetFrames(), 0);
  {
    // The squad's faces: the first six of the player's soldiers, drawn before every frame.
    std::vector<Logic::BK::CPlayer*> own;
    rules->GetLevelInstance()->GetCombat().GetOwnPlayers(own);
    Client::Interface::CCombatHUD& hud = desktop->GetCombatHUD();
    const int expected = CDspMain::Get() ? int(std::min<size_t>(own.size(), 6)) : 0;
    EXPECT_EQ(hud.GetPortraitCount(), expected);
    desktop->SwitchModule(Client::Interface::kModuleCombat);
    desktop->RenderOffscreen();
    EXPECT_EQ(hud.GetPortraitRenders(), expected);
  }
  EXPECT_EQ(desktop->GetCombatHUD().GetPortraitLighting(), 1u);
  EXPECT_EQ(desktop->GetCombatHUD().GetProjections(), 1);
  // A level without mercenaries is in combat after its first frame: the second combat playlist.
  EXPECT_EQ(Game().GetAudio().GetMusicVariant(), 1);
  EXPECT_EQ(Game().GetAudio().GetMusic().GetPlaylist(), 3);
  EXPECT_FLOAT_EQ(m_system->GetFadeQuad()->m_fadeOutDelay, 0.4f);
  EXPECT_FLOAT_EQ(m_system->GetFadeQuad()->m_fadeOutDuration, 0.3f);
  EXPECT_EQ(m_system->GetFadeQuad()->m_state, Client::CFadeQuad::kFadingOut);
}

TEST_F(TransitionsTest, AFightFrameSetsTheListenerOnceWhereTheCameraLooks) {
  CSndMainRecording sound;
  m_system->StartLevel("harbour.lvl", nullptr);
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  Game().SetPaused(false);
  m_system->Update(0.1f);
  for (int frame = 0; frame < 3; ++frame) {
    sound.listenerSets = 0;
    m_system->Update(0.1f);
    EXPECT_EQ(sound.listenerSets, 1) << frame;
    CMatMatrix43 camera;
    Game().GetCamera().GetViewTransform(camera);
    for (int row = 0; row < 3; ++row) {
      EXPECT_FLOAT_EQ(sound.GetListener().rotation.row[row].x, camera.rotation.row[row].x) << row;
      EXPECT_FLOAT_EQ(sound.GetListener().rotation.row[row].y, camera.rotation.row[row].y) << row;
      EXPECT_FLOAT_EQ(sound.GetListener().rotation.row[row].z, camera.rotation.row[row].z) << row;
    }
    EXPECT_FLOAT_EQ(sound.GetListener().translation.x, camera.translation.x);
  }
  // Outside a fight the update sets it, once a frame too.
  desktop->SwitchModule(Client::Interface::kModuleStrategicMap);
  sound.listenerSets = 0;
  m_system->Update(0.1f);
  EXPECT_EQ(sound.listenerSets, 1);
  Game().UnloadLevel();  // its ambient sounds go before their back-end
}

TEST_F(TransitionsTest, CombatStartingSavesOnceAndALevelSaveReopensTheLevel) {
  m_system->StartLevel("harbour.lvl", nullptr);
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  Logic::BK::CCombat& combat = rules->GetLevelInstance()->GetCombat();
  Logic::BK::CPlayer* soldier = AddMercenary(combat);
  ASSERT_NE(soldier, nullptr);
  Game().SetPaused(false);
  for (int i = 0; i < 4; ++i) m_system->Update(1.0f);
  ASSERT_TRUE(combat.IsPeaceful());
  EXPECT_EQ(CountSaves(2), 0);
  Logic::BK::CWorldCharacter* merc = &soldier->GetCharacter();
  merc->flags |= Logic::BK::CHARFLAG_DYING;
  m_system->Update(0.1f);
  m_system->Update(0.1f);
  EXPECT_EQ(CountSaves(2), 1);
  ASSERT_EQ(desktop->GetCombatHUD().GetMessages().size(), 1u);
  EXPECT_EQ(desktop->GetCombatHUD().GetMessages()[0].kind, 20);
  merc->flags &= ~uint32_t(Logic::BK::CHARFLAG_DYING);

  ASSERT_TRUE(m_system->SaveSavegame(0, 5));
  m_system->LoadSavegame(5);
  EXPECT_TRUE(m_system->GetLoadFailure().empty()) << m_system->GetLoadFailure();
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleCombat);
  ASSERT_NE(rules->GetLevelInstance(), nullptr);
  EXPECT_NE(rules->GetLevelInstance()->GetCombat().GetPlayer(777), nullptr);
  EXPECT_EQ(rules->GetArmy().GetLocalControls().size(), 1u);
  // The level comes back at peace with the mercenary in it: the neutral playlist of the next variant.
  ASSERT_TRUE(rules->GetLevelInstance()->GetCombat().IsPeaceful());
  EXPECT_EQ(Game().GetAudio().GetMusic().GetPlaylist(), 5 + Game().GetAudio().GetMusicVariant());
}

TEST_F(TransitionsTest, ASquadArrivingMakesAPendingEntryThatIsEnteredThreeSecondsLater) {
  Logic::BK::CWorld& world = *rules->GetWorld();
  for (const char* name : {"Ansel Brook", "Corra Fenn"})
    ASSERT_TRUE(world.HireMercenary(0, *world.FindCharacter(name)));
  world.EndOpening();
  Logic::BK::CWorldObjectPlayerSquad* squad = world.GetTroops().GetPlayerSquad(0);
  ASSERT_NE(squad, nullptr);
  ASSERT_TRUE(squad->SetTarget(world.GetWorldMap().GetLocations().FindLocationById(3), 1, false));
  world.compression = 64;
  desktop->SwitchModule(Client::Interface::kModuleStrategicMap);
  // The map step runs the clock until the squad stands at the farm.
  for (int i = 0; i < 400 && !world.GetPendingEntry(); ++i) m_system->Update(0.25f);
  ASSERT_NE(world.GetPendingEntry(), nullptr) << "the squad never arrived";
  EXPECT_FLOAT_EQ(m_system->GetTransitionTimer(), 0.25f);
  const uint32_t arrived = world.seconds;
  m_system->Update(1.0f);
  m_system->Update(1.0f);
  // The clock stands still while the entry counts down.
  EXPECT_EQ(world.seconds, arrived);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleStrategicMap);
  EXPECT_EQ(CountSaves(1), 0);
  m_system->Update(1.0f);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleCombat);
  EXPECT_EQ(CountSaves(1), 1);
  EXPECT_EQ(m_system->GetTransitionTimer(), 0.0f);
  ASSERT_NE(rules->GetLevelInfo(), nullptr);
  EXPECT_EQ(rules->GetLevelInfo()->name, "farm");
}

TEST_F(TransitionsTest, TheFrameStepAdvancesTheMapOrRunsTheLevelAndEmptiesItsDeadNames) {
  // The configuration's equipment texts become the rules' item descriptions.
  ASSERT_TRUE(Game().LoadConfig("main", nullptr, 1));
  EXPECT_NE(rules->GetConfig().FindItemDescription(201), nullptr);
  EXPECT_NE(rules->GetConfig().FindItemDescription(401), nullptr);

  Logic::BK::CWorld& world = *rules->GetWorld();
  world.compression = 1;
  const uint32_t before = world.seconds;
  Game().Update(1.0f, 100000.0f, 1, 0);
  EXPECT_EQ(world.seconds, before + 60);

  // The steps the level's set-up leaves open end with the start: two starts leave the loading screen as
  // deep as before.
  const uint32_t depth = m_system->GetLoadingScreen()->GetDepth();
  m_system->StartLevel("harbour.lvl", nullptr);
  EXPECT_EQ(m_system->GetLoadingScreen()->GetDepth(), depth);
  m_system->StartLevel("harbour.lvl", nullptr);
  EXPECT_EQ(m_system->GetLoadingScreen()->GetDepth(), depth);
  Logic::BK::CCombat& combat = rules->GetLevelInstance()->GetCombat();
  combat.AddDeadName("Tamsin Oake");
  const uint32_t inLevel = world.seconds;
  Game().Update(0.1f, 100000.0f, 2, 0);
  // Each kill reaches one quest update; the world clock is the level's own while it runs.
  EXPECT_TRUE(combat.GetDeadNames().empty());
  EXPECT_EQ(world.seconds, inLevel);
}

TEST_F(TransitionsTest, AnEndedGameShowsTheGameOverScreenSixSecondsLater) {
  Logic::BK::CWorld& world = *rules->GetWorld();
  // No mercenary and no base: lost, once the opening is over.
  ASSERT_TRUE(world.IsGameLost());
  world.compression = 0;
  desktop->SwitchModule(Client::Interface::kModuleStrategicMap);
  m_system->Update(3.0f);
  EXPECT_EQ(m_system->GetTransitionTimer(), 0.0f);
  world.openingOver = true;
  m_system->Update(3.0f);
  m_system->Update(2.9f);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleStrategicMap);
  m_system->Update(0.1f);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleGameOver);
  EXPECT_EQ(m_system->GetTransitionTimer(), 0.0f);
}

TEST_F(TransitionsTest, LoadingAMissingFileInALevelKeepsTheLevel) {
  m_system->StartLevel("harbour.lvl", nullptr);
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  ASSERT_NE(rules->GetLevelInstance(), nullptr);
  m_system->LoadSavegame(42);
  EXPECT_NE(rules->GetLevelInstance(), nullptr);
  EXPECT_TRUE(Game().HasLevel());
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleCombat);
}

}  // namespace

// A level saved in a content pair's game shows the pair's own level map again, over the level's bounds; a
// pair whose item names no map shows none.
TEST_F(TransitionsTest, ALevelSaveOfAContentPairLoadsThePairsLevelMap) {
  for (const char* file :
       {"quests.txt", "sectors.txt", "locations.txt", "characters.txt", "worldnavmesh.nav"})
    std::filesystem::copy_file(m_root + "/data/configs/main_" + file, m_root + "/data/configs/dlc_" + file,
                               std::filesystem::copy_options::overwrite_existing);
  const Logic::BK::SContentPair pair{41, 0};
  struct SCase {
    bool named;
    const char* picture;
  };
  Network::CMain& main = *Network::GetMain();
  Network::Content::CManager& content = *main.GetContentManager();
  for (const SCase& c : {SCase{false, ""}, SCase{true, "map_reef"}}) {
    Network::Content::SDescriptor descriptor;
    descriptor.contentId = 41;
    descriptor.groups.resize(1);
    if (c.named) descriptor.data["Map"] = "reef";
    content.AddContent(new Network::Content::CContent(descriptor, m_root + "\\data\\", *main.GetFileLoader(),
                                                      main.GetSettings().m_contentKey));
    rules->SelectContent(&pair, false, false);
    rules->NewGame();
    m_system->StartLevel("harbour.lvl", nullptr);
    ASSERT_TRUE(m_system->SaveSavegame(0, 6)) << c.picture;
    m_system->LoadSavegame(6);
    EXPECT_TRUE(m_system->GetLoadFailure().empty()) << m_system->GetLoadFailure();
    EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleCombat);
    ASSERT_NE(rules->GetContent(), nullptr);
    EXPECT_EQ(rules->GetContent()->contentId, 41);
    const Client::Interface::CCombatHUD& hud = desktop->GetCombatHUD();
    EXPECT_EQ(hud.GetMapPicture(), c.picture);
    if (!c.named) continue;
    const Logic::CLevel* level = rules->GetLevel();
    ASSERT_NE(level, nullptr);
    // The level's box on the map, in map units around the sector's centre, as its soldiers' dots are.
    const Logic::BK::CLevelSector& sector = rules->GetLevelInstance()->GetSector();
    const CMatVector2 low = sector.LevelToMap(level->GetBoundsMin()),
                      high = sector.LevelToMap(level->GetBoundsMax());
    EXPECT_FLOAT_EQ(hud.GetBounds().left, std::min(low.x, high.x));
    EXPECT_FLOAT_EQ(hud.GetBounds().top, std::min(low.y, high.y));
    EXPECT_FLOAT_EQ(hud.GetBounds().right, std::max(low.x, high.x));
    EXPECT_FLOAT_EQ(hud.GetBounds().bottom, std::max(low.y, high.y));
    EXPECT_LT(hud.GetBounds().left, hud.GetBounds().right);
    EXPECT_NEAR(hud.GetBounds().right - hud.GetBounds().left,
                (level->GetBoundsMax().z - level->GetBoundsMin().z) * 0.1f, 1e-3f);
  }
}

// The sample's coast package, found in the data folder at start: selecting its "Coast" pair mounts both of
// its paks (the enciphered one matching its checksums, so statistics stay on), a level saved in that game
// shows the group's map again, and selecting other content unmounts the package.
TEST_F(TransitionsTest, TheCoastPackageMountsForItsPairAndUnmountsForOtherContent) {
  for (const char* file :
       {"quests.txt", "sectors.txt", "locations.txt", "characters.txt", "worldnavmesh.nav"})
    std::filesystem::copy_file(m_root + "/data/configs/main_" + file, m_root + "/data/configs/dlc_" + file,
                               std::filesystem::copy_options::overwrite_existing);
  Network::CMainSteam* main = nullptr;
  ASSERT_NO_FATAL_FAILURE(RestartWithContentSample(TransitionSampleFolder(), main));
  ASSERT_TRUE(m_network->IsContentAvailable(1));
  Network::File::CRef<Network::Content::CContent> coast = main->GetContent().GetContent(1);
  ASSERT_TRUE(coast);
  EXPECT_EQ(coast->GetDescriptor().name, "Saltmere Coast");
  EXPECT_EQ(coast->GetPlatformId("steam"), 4001);
  const int32_t group = coast->FindGroup("Coast");
  ASSERT_EQ(group, 0);
  const char* coastFile = "bin_win32\\content\\coast\\coast.txt";
  const char* extraFile = "bin_win32\\content\\coast\\notes.txt";
  EXPECT_FALSE(CFsFileSystem::Instance().FileExists(coastFile));

  const Logic::BK::SContentPair pair{1, group};
  rules->SelectContent(&pair, false, false);
  EXPECT_EQ(coast->GetGroupState(group), Network::Content::CContent::kReady);
  EXPECT_EQ(m_network->GetMountCount(1), 1);
  EXPECT_TRUE(CFsFileSystem::Instance().FileExists(coastFile));
  EXPECT_TRUE(CFsFileSystem::Instance().FileExists(extraFile));
  EXPECT_FALSE(m_network->AreStatsDisabled());
  rules->NewGame();
  m_system->StartLevel("harbour.lvl", nullptr);
  ASSERT_TRUE(m_system->SaveSavegame(0, 6));
  m_system->LoadSavegame(6);
  EXPECT_TRUE(m_system->GetLoadFailure().empty()) << m_system->GetLoadFailure();
  EXPECT_EQ(desktop->GetCombatHUD().GetMapPicture(), "map_harbour");

  rules->SelectContent(nullptr, false, false);
  EXPECT_EQ(m_network->GetMountCount(1), 0);
  EXPECT_EQ(coast->GetGroupMountCount(group), 0);
  EXPECT_FALSE(CFsFileSystem::Instance().FileExists(coastFile));
  EXPECT_FALSE(CFsFileSystem::Instance().FileExists(extraFile));
}

// Before a level package starts, the files its start reads are looked up with it mounted: the sample's
// package ships its own campaign configuration and may start; a copy that lacks one of them is refused
// with a message naming the file, and the base content stays as it was, nothing of the package mounted.
TEST_F(TransitionsTest, APackageLackingAFileItsStartReadsIsRefusedAndTheBaseContentStays) {
  const std::string files[] = {"full", "cut"};
  for (const std::string& which : files) {
    SCOPED_TRACE(which);
    std::string sample = TransitionSampleFolder();
    if (which == "cut") {
      sample = m_root + "/package_copy";
      std::filesystem::create_directories(sample);
      std::filesystem::copy(
          TransitionSampleFolder() + "/content", sample + "/content",
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
      ASSERT_TRUE(std::filesystem::remove(sample + "/content/coast/coast/bin_win32/configs/dlc_quests.txt"));
    }
    Network::CMainSteam* main = nullptr;
    ASSERT_NO_FATAL_FAILURE(RestartWithContentSample(sample, main));
    ASSERT_TRUE(m_network->IsContentAvailable(1));
    const Logic::BK::SContentPair pair{1, 0};
    // What the start reads, where the program's configuration folder has it (this test's lies elsewhere);
    // the map's mesh is the base campaign's.
    std::vector<std::string> start;
    const std::string folder = rules->GetConfig().GetFolder();
    for (const std::string& file : rules->GetConfig().GetStartFiles("dlc_")) {
      ASSERT_EQ(file.compare(0, folder.size(), folder), 0) << file;
      const std::string name = file.substr(folder.size());
      if (name.compare(0, 4, "dlc_") == 0) start.push_back("bin_win32\\configs\\" + name);
    }
    ASSERT_EQ(start.size(), 4u);
    const std::string refusal = m_network->RefuseContentStart(pair, start);
    EXPECT_EQ(m_network->GetMountCount(1), 0);
    EXPECT_FALSE(CFsFileSystem::Instance().FileExists("bin_win32\\content\\coast\\coast.txt"));
    if (which == "cut") {
      EXPECT_NE(refusal.find("\"Saltmere Coast\" (Coast) cannot start: it lacks "), std::string::npos)
          << refusal;
      EXPECT_NE(refusal.find("dlc_quests.txt"), std::string::npos) << refusal;
      EXPECT_EQ(rules->GetContent(), nullptr);
      continue;
    }
    EXPECT_EQ(refusal, "");
  }
}

// The sample tutorial's level file under the data folder: its visual section, its (empty) placed objects
// and its logic section with the navigation embedded.
void TransitionWriteTutorialLevel(const std::string& dataFolder) {
  std::string error;
  CLevelFileParts level;
  level.logic = TransitionLevelLogic("tutorial", error);
  ASSERT_FALSE(level.logic.empty()) << error;
  std::vector<CTerrainBuildImage> images;
  ASSERT_TRUE(BuildVisualSection(ReadTransitionSample("levels/tutorial/tutorial_visual.txt"),
                                 TransitionSampleFolder() + "/levels/tutorial", level.visual, images, error))
      << error;
  CFmtLevelEntities entities;
  ASSERT_TRUE(CFmtEntityFileWriter::ParseLevelEntities(
      ReadTransitionSample("levels/tutorial/tutorial_entities.txt"), entities, error))
      << error;
  ASSERT_TRUE(CLevelFileWriter::TakeEntityFile(CFmtEntityFileWriter::WriteLevelEntities(entities), level));
  const std::vector<uint8_t> bytes = CLevelFileWriter::Write(level);
  std::filesystem::create_directories(dataFolder + "/levels");
  std::ofstream(dataFolder + "/levels/tutorial.lvl", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(TransitionsTest, TheTutorialLevelMakesItsScriptWhichWaitsForTwoAndAHalfSecondsOfPanning) {
  ASSERT_NO_FATAL_FAILURE(TransitionWriteTutorialLevel(m_root + "/data"));
  rules->SelectContent(nullptr, true, false);
  rules->NewGame();
  m_system->StartLevel("tutorial.lvl", nullptr);
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  ASSERT_NE(rules->GetLevelInstance(), nullptr);
  Logic::BK::CCombat& combat = rules->GetLevelInstance()->GetCombat();
  for (const char* name : {"npc_patient_01", "npc_patient_02"})
    EXPECT_NE(combat.GetPlayerByName(name), nullptr) << name;
  Game::BK::CTutorialScript* script = Game().GetTutorial();
  ASSERT_NE(script, nullptr);
  EXPECT_NE(script->GetIndex().FindDoor(104), nullptr);
  EXPECT_NE(script->GetIndex().FindVehicle("targetdummy_shoot_d"), nullptr);
  EXPECT_NE(script->FindArea("hut_1"), nullptr);
  // The camera pans every frame; the first step begins once the delay is over and counts from there.
  Game::BK::CTutorialCameraCounters& camera = Game().GetTutorialGame().camera;
  float panned = 0.0f;
  int frames = 0;
  while (script->GetCurrentStep() == 0 && frames < 200) {
    const bool begun = script->GetDelay() <= 0.0f;
    m_system->Update(0.1f);
    camera.panning += 0.1f;
    if (begun) panned += 0.1f;
    ++frames;
  }
  EXPECT_EQ(script->GetCurrentStep(), 1);
  EXPECT_NEAR(panned, 2.6f, 0.11f);
  EXPECT_FALSE(script->IsStartPending());

  // It goes with the level.
  Game().UnloadLevel();
  EXPECT_EQ(Game().GetTutorial(), nullptr);
}

// The harbour's rules soldiers each get a visual soldier, and its mercenaries their voices; each body has
// its alive ragdoll, and the rules' body points follow that ragdoll. Loading another level, which replaces
// the rules' soldiers, lets the visuals go first (the sanitizer build checks the order).
TEST_F(TransitionsTest, EverySoldierOfTheLevelHasAVisualWhoseBodiesCarryTheBodyPoints) {
  m_system->StartLevel("harbour.lvl", nullptr);
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  ASSERT_NE(rules->GetLevelInstance(), nullptr);
  {
    // A mercenary in the level, saved and loaded back: the level starts with him.
    Logic::BK::CCombat& first = rules->GetLevelInstance()->GetCombat();
    Logic::BK::CPlayer* soldier = AddMercenary(first);
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(m_system->SaveSavegame(0, 5));
    m_system->LoadSavegame(5);
    ASSERT_NE(rules->GetLevelInstance(), nullptr);
  }
  Logic::BK::CCombat& combat = rules->GetLevelInstance()->GetCombat();
  // Every mercenary of the level start has his voice.
  std::vector<Logic::BK::CPlayer*> own;
  combat.GetOwnPlayers(own);
  ASSERT_FALSE(own.empty());
  for (const Logic::BK::CPlayer* soldier : own) {
    const int voice = soldier->GetCharacter().GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE];
    ASSERT_GE(voice, 0) << soldier->GetCharacter().name;
    EXPECT_NE(Game().GetAudio().FindVoice(voice), nullptr) << soldier->GetCharacter().name;
  }
  Game::BK::CCombat* visuals = m_system->GetGameSystem()->GetCombat();
  ASSERT_NE(visuals, nullptr);
  ASSERT_FALSE(combat.GetPlayers().empty());
  EXPECT_EQ(visuals->GetPlayers().size(), combat.GetPlayers().size());
  int bound = 0;
  for (const auto& [id, soldier] : combat.GetPlayers()) {
    Game::BK::CPlayer* visual = visuals->FindPlayer(id);
    ASSERT_NE(visual, nullptr) << id;
    EXPECT_EQ(soldier->GetBodyPoints().IsBound(), visual->GetAliveRagdoll() != nullptr) << id;
    bound += soldier->GetBodyPoints().IsBound() ? 1 : 0;
  }
  // The data carries the soldiers' bodies: every soldier is bound.
  ASSERT_NE(m_system->GetGameSystem()->GetCharacterResources(), nullptr);
  EXPECT_EQ(bound, int(combat.GetPlayers().size()));
  for (int i = 0; i < 10; ++i) m_system->Update(0.1f);
  for (const auto& [id, soldier] : combat.GetPlayers()) {
    if (!soldier->GetBodyPoints().IsBound()) continue;
    const CMatVector3 eye = soldier->GetBodyPoints().GetPoint(1);
    const CMatVector3 feet = soldier->GetGroundPosition();
    EXPECT_LT(std::hypot(eye.x - feet.x, eye.z - feet.z), 10.0f) << id;
    EXPECT_GT(eye.y, feet.y) << id;
  }
  m_system->StartLevel("harbour.lvl", nullptr);
  EXPECT_NE(m_system->GetGameSystem()->GetCombat(), nullptr);
}

// Sight runs from the eye the walking body carries: Ansel Brook walks 130 units from the quay's east end
// to behind the old warehouse wall (x 130..160, z 99..101, 30 high), with Corra Fenn standing south of
// it. His eye goes with him, above his feet; the wall then cuts every line to her, and a step east past
// its end clears them again. Removing him and ending the level leave nothing behind (sanitizer build).
TEST_F(TransitionsTest, TheEyeWalksWithTheBodyAndTheWarehouseWallHidesWhoStandsBehindIt) {
  m_system->StartLevel("harbour.lvl", nullptr);
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  ASSERT_NE(rules->GetLevelInstance(), nullptr);
  const CMatVector3 spawn(275, 0, 112), hidden(145, 0, 112), open(178, 0, 112);
  {
    // Only the two of them in the level: no fight moves them about.
    Logic::BK::CCombat& first = rules->GetLevelInstance()->GetCombat();
    std::vector<int32_t> others;
    for (const auto& [id, soldier] : first.GetPlayers()) others.push_back(id);
    // As the army lets a soldier go: his control first, then the soldier.
    for (int32_t id : others) {
      rules->GetArmy().RemoveControl(id);
      first.RemovePlayer(id);
    }
    ASSERT_NE(AddMercenary(first, "Ansel Brook", 777, spawn), nullptr);
    ASSERT_NE(AddMercenary(first, "Corra Fenn", 778, CMatVector3(145, 0, 80)), nullptr);
    ASSERT_TRUE(m_system->SaveSavegame(0, 5));
    m_system->LoadSavegame(5);
    ASSERT_NE(rules->GetLevelInstance(), nullptr);
  }
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  Logic::BK::CCombat& combat = rules->GetLevelInstance()->GetCombat();
  Logic::BK::CPlayer* ansel = combat.GetPlayerByName("Ansel Brook");
  Logic::BK::CPlayer* corra = combat.GetPlayerByName("Corra Fenn");
  ASSERT_NE(ansel, nullptr);
  ASSERT_NE(corra, nullptr);
  ASSERT_TRUE(ansel->GetBodyPoints().IsBound());
  ASSERT_TRUE(corra->GetBodyPoints().IsBound());
  Game().SetPlayerPaused(false);
  ASSERT_NE(ansel->GetPerception(), nullptr);
  // The fraction of her four body parts with a clear line from his eye.
  auto clearLines = [&] {
    Logic::BK::CPerceptionParameters parameters;
    ansel->GetPerceptionParameters(parameters, false);
    EXPECT_EQ(parameters.eyePosition, ansel->GetBodyPoints().GetPoint(1));
    Logic::BK::CPlayerPose observer, target;
    observer.InitFromPlayer(*ansel);
    target.InitFromPlayer(*corra);
    float seen = 0.0f, lines = 0.0f;
    ansel->GetPerception()->SampleSight(observer, target, parameters, false, seen, lines);
    return lines;
  };
  auto walkTo = [&](const CMatVector3& to) {
    Logic::BK::CPlayerControlLocal* control = rules->GetArmy().FindLocalControl(ansel->GetId());
    ASSERT_NE(control, nullptr);
    control->QueueGoto(to);
    const CMatVector3 flat(to.x, ansel->GetPosition().y, to.z);
    for (int frame = 0; frame < 1200 && (ansel->GetPosition() - flat).Length() > 1.0f; ++frame)
      m_system->Update(0.05f);
    // Standing: the bodies take the standing pose by the next refreshes.
    for (int frame = 0; frame < 20; ++frame) m_system->Update(0.05f);
    ASSERT_LT((ansel->GetPosition() - flat).Length(), 2.0f)
        << "stopped at " << ansel->GetPosition().x << ", " << ansel->GetPosition().z;
  };
  auto eyeAboveFeet = [&] {
    const CMatVector3 eye = ansel->GetBodyPoints().GetPoint(1);
    const CMatVector3 feet = ansel->GetGroundPosition();
    EXPECT_LT(std::hypot(eye.x - feet.x, eye.z - feet.z), 2.0f) << eye.x << ", " << eye.z;
    EXPECT_GT(eye.y, feet.y + 10.0f);
    return eye;
  };
  for (int frame = 0; frame < 10; ++frame) m_system->Update(0.05f);
  const CMatVector3 start = eyeAboveFeet();
  EXPECT_GT(clearLines(), 0.0f);

  ASSERT_NO_FATAL_FAILURE(walkTo(hidden));
  const CMatVector3 behind = eyeAboveFeet();
  EXPECT_GT(std::hypot(behind.x - start.x, behind.z - start.z), 120.0f);
  EXPECT_EQ(clearLines(), 0.0f);

  ASSERT_NO_FATAL_FAILURE(walkTo(open));
  eyeAboveFeet();
  EXPECT_GT(clearLines(), 0.0f);

  // Removed from the rules: his visual goes, hers keeps her bound; then the level ends.
  const int32_t id = ansel->GetId();
  rules->GetArmy().RemoveControl(id);
  combat.RemovePlayer(id);
  m_system->Update(0.05f);
  EXPECT_EQ(Game().GetCombat()->FindPlayer(id), nullptr);
  ASSERT_NE(Game().GetCombat()->FindPlayer(corra->GetId()), nullptr);
  EXPECT_TRUE(corra->GetBodyPoints().IsBound());
  // At the level end the presentation lets go first: she keeps her points but no longer her bodies.
  Game().GetCombat()->Clear();
  EXPECT_FALSE(corra->GetBodyPoints().IsBound());
  corra->GetBodyPoints().Update();
  Game().UnloadLevel();
  EXPECT_EQ(Game().GetCombat(), nullptr);
}

// A harbour start with seven mercenaries on the recording device: the combat screen's six portraits show
// the first six, each drawn into its own 168 x 168 target before every frame.
TEST_F(TransitionsTest, AHarbourStartDrawsTheFirstSixMercenariesPortraits) {
  ASSERT_NO_FATAL_FAILURE(RestartOnRecordingDisplay());
  desktop->CreateScreens(nullptr);
  m_system->StartLevel("harbour.lvl", nullptr);
  ASSERT_NE(rules->GetLevelInstance(), nullptr);
  {
    Logic::BK::CCombat& first = rules->GetLevelInstance()->GetCombat();
    int32_t id = 777;
    for (const char* name :
         {"Ansel Brook", "Corra Fenn", "Dorran Pike", "Wren Calloway", "Mazzor", "Tavrik", "Ruskell"}) {
      const int32_t mercenary = id++;
      ASSERT_NE(AddMercenary(first, name, mercenary, CMatVector3(float(mercenary - 757), 0, 40)), nullptr)
          << name;
    }
    ASSERT_TRUE(m_system->SaveSavegame(0, 5));
    m_system->LoadSavegame(5);
    ASSERT_NE(rules->GetLevelInstance(), nullptr);
  }
  std::vector<Logic::BK::CPlayer*> own;
  rules->GetLevelInstance()->GetCombat().GetOwnPlayers(own);
  ASSERT_EQ(own.size(), 7u);
  Client::Interface::CCombatHUD& hud = desktop->GetCombatHUD();
  ASSERT_EQ(hud.GetPortraitCount(), 6);
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  // The first six, each with the head of his "Portrait" value.
  const Game::BK::CCharacterResources& resources = *Game().GetCharacterResources();
  for (int n = 0; n < 6; ++n) {
    const int32_t portrait =
        own[size_t(n)]->GetCharacter().GetDefinition().values[Logic::BK::CHARVAL_PORTRAIT];
    ASSERT_NE(resources.FindResource(portrait), nullptr) << n;
    EXPECT_EQ(hud.GetPortrait(n)->GetHeadModel(), resources.FindResource(portrait)) << n;
    EXPECT_NE(hud.GetPortrait(n)->GetSkinMaterial(), nullptr) << n;
  }
  D3D9Rec::CurrentLog()->Clear();
  const int rendersBefore = hud.GetPortraitRenders();
  m_system->Update(0.0f);
  ASSERT_TRUE(CDspMain::Get()->BeginFrame());
  m_system->Render();
  CDspMain::Get()->EndFrame();
  EXPECT_EQ(hud.GetPortraitRenders(), rendersBefore + 6);
  // Before the world: six passes into 168 x 168 targets, one after the other, each drawing the whole
  // head (its skin in the figure's colour, 12 triangles, then its eyes, 24, with the eye texture).
  struct SPass {
    unsigned triangles = 0;
    IDirect3DBaseTexture9* eyes = nullptr;
  };
  std::vector<SPass> passes;
  DWORD width = 0, height = 0;
  bool newTarget = false;
  for (const D3D9Rec::Call& call : D3D9Rec::CurrentLog()->calls) {
    if (call.op == D3D9Rec::Op::SetRenderTarget) newTarget = true;
    if (call.op == D3D9Rec::Op::SetViewport) {
      width = call.args[2];
      height = call.args[3];
    }
    if (call.drawIndex < 0 || width != 168 || height != 168) continue;
    if (newTarget || passes.empty()) passes.emplace_back();
    newTarget = false;
    const D3D9Rec::DrawRecord& draw = D3D9Rec::CurrentLog()->draws[size_t(call.drawIndex)];
    if (draw.primitiveCount == 24) passes.back().eyes = draw.textures[0];
    passes.back().triangles += draw.primitiveCount;
  }
  ASSERT_EQ(passes.size(), 6u);
  for (size_t n = 0; n < passes.size(); ++n) {
    EXPECT_EQ(passes[n].triangles, 36u) << n;
    EXPECT_NE(passes[n].eyes, nullptr) << n;
  }
  m_system.reset();
  CDspMain::Get()->Release();
}

TEST_F(TransitionsTest, DesktopOverlaysPauseTheGameAndGiveThePlayersPauseBack) {
  desktop->CreateScreens(nullptr);
  desktop->SwitchModule(Client::Interface::kModuleStrategicMap);
  for (bool playerPaused : {false, true}) {
    SCOPED_TRACE(playerPaused);
    Game().SetPlayerPaused(playerPaused);
    // Opening ends a command drag and lets the mouse control go of the pointer.
    Game().SetCommandDrag(true);
    desktop->OpenOverlay(Client::Interface::kOverlayOptions);
    EXPECT_TRUE(Game().IsPaused());
    EXPECT_TRUE(Game().IsOverlayPaused());
    EXPECT_FALSE(Game().IsCommandDrag());
    EXPECT_TRUE(Game().GetMouseControl()->IsPointerReleased());
    desktop->CloseOverlay();
    EXPECT_FALSE(Game().IsOverlayPaused());
    EXPECT_EQ(Game().IsPaused(), playerPaused);
    EXPECT_EQ(Game().IsPlayerPaused(), playerPaused);
  }
  Game().SetPlayerPaused(false);
}

TEST_F(TransitionsTest, DesktopCommandsLeaveLevelsAndBeginTheCampaign) {
  desktop->CreateScreens(nullptr);
  Logic::BK::CWorld& world = *rules->GetWorld();
  ASSERT_TRUE(world.IsOpeningPhase());
  const uint32_t before = world.seconds;
  desktop->SwitchModule(Client::Interface::kModuleGameStart);
  // Without a content package: half a day passes, the map is forced and the pending level entered.
  EXPECT_TRUE(desktop->OnCommand(false, 3237, 0));
  EXPECT_EQ(world.seconds, before + 43200);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleStrategicMap);
  EXPECT_EQ(desktop->GetPreviousModule(), Client::Interface::kModuleGameStart);
  // Leaving a level outside the tutorial goes to the map with its playlist; quitting to the menu plays 0.
  desktop->SwitchModule(Client::Interface::kModuleCombat);
  EXPECT_TRUE(desktop->OnCommand(false, 126, 0));
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleStrategicMap);
  EXPECT_EQ(Game().GetAudio().GetMusic().GetPlaylist(), 1);
  EXPECT_FALSE(Game().HasLevel());
  desktop->OpenOverlay(Client::Interface::kOverlayLaptop);
  EXPECT_TRUE(desktop->OnCommand(false, 3206, 0));
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleMainMenu);
  EXPECT_EQ(desktop->GetOverlay(), nullptr);
  EXPECT_EQ(Game().GetAudio().GetMusic().GetPlaylist(), 0);
}

TEST_F(TransitionsTest, ChangedQuestsReachTheDesktopsNoteOneAfterAnother) {
  desktop->CreateScreens(nullptr);
  Logic::BK::CWorldQuestManager& quests = rules->GetWorld()->GetQuests();
  ASSERT_GE(quests.GetStates().size(), 2u);
  const int32_t first = quests.GetStates()[0].definition->id, second = quests.GetStates()[1].definition->id;
  quests.MarkChanged(*quests.FindQuest(first));
  quests.MarkChanged(*quests.FindQuest(second));
  desktop->Update(desktop->GetControls(), 0.01f);
  EXPECT_TRUE(quests.GetChangedQuests().empty());
  Client::Interface::CQuestUpdateWindow& note = *desktop->GetQuestWindow();
  EXPECT_EQ(note.GetCurrent().questId, first);
  EXPECT_EQ(note.GetQueued(), 1u);
  float t = 0.0f;
  while (note.GetCurrent().questId == first && t < 10.0f) {
    desktop->Update(desktop->GetControls(), 0.05f);
    t += 0.05f;
  }
  EXPECT_EQ(note.GetCurrent().questId, second);
  EXPECT_NEAR(t, 5.5f, 0.1f);
}

namespace {

// The tutorial as the menu starts it, on a display of the recording device and a sound back-end whose
// recordings last 6.5 s: the desktop's command loads the sample tutorial level through the level loading
// screen and draws it; the squad enters it under the player's control, each mercenary with a voice; the
// script waits for the opening narration and five seconds more, and the tutorial windows follow its steps.
TEST_F(TransitionsTest, TheTutorialStartedFromTheDesktopBringsItsSquadAndFollowsItsSteps) {
  ASSERT_NO_FATAL_FAILURE(TransitionWriteTutorialLevel(m_root + "/data"));
  // The tutorial runs on the second campaign's configuration, which the sample makes from the first one's.
  const std::string configs = m_root + "/data/configs/";
  for (const char* part : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt", "map_tutorial.txt",
                           "worldnavmesh.nav"})
    std::filesystem::copy_file(configs + "main_" + part, configs + "ao_" + part);
  std::filesystem::create_directories(m_root + "/data/sounds/voices/tutorial");
  for (int n = 1; n <= 14; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "/data/sounds/voices/tutorial/tutorial_%02d.wav", n);
    std::ofstream(m_root + name) << "RIFF";
  }
  CSndMainRecording sound;
  sound.soundLength = 6.5f;
  // The client system over the display and the sound back-end.
  ASSERT_NO_FATAL_FAILURE(RestartOnRecordingDisplay());

  desktop->CreateScreens(nullptr);
  Client::Interface::CLevelLoadingScreen& loading = *desktop->GetLevelLoadingScreen();
  const int framesBefore = loading.GetFrames();
  D3D9Rec::CurrentLog()->Clear();
  EXPECT_TRUE(desktop->OnCommand(false, 3210, 0));
  EXPECT_TRUE(rules->IsTutorial());
  ASSERT_TRUE(Game().HasLevel());
  EXPECT_EQ(rules->GetLevelInfo()->name, "tutorial.lvl");
  EXPECT_GT(loading.GetFrames(), framesBefore);
  EXPECT_GT(D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Present), 0u);
  EXPECT_EQ(desktop->GetModule(), Client::Interface::kModuleCombat);
  const Client::Interface::CCombatHUD& hud = desktop->GetCombatHUD();
  EXPECT_EQ(hud.GetMapPicture(), "map_tutorial_dov");
  const Logic::CLevel* level = rules->GetLevel();
  ASSERT_NE(level, nullptr);
  EXPECT_GT(level->GetBoundsMax().z, level->GetBoundsMin().z);
  // The picture spans the level's box on the map, in map units as its soldiers' dots are placed: a dot
  // lies on the picture as far across as the soldier stands in the level (the level's z along the map's x).
  const Client::Interface::SLevelBounds map = hud.GetBounds();
  ASSERT_GT(map.right, map.left);
  ASSERT_GT(map.bottom, map.top);
  const CMatVector3 low = level->GetBoundsMin(), high = level->GetBoundsMax();

  // The squad, where the level places it, under the player's control in one squad; each with its voice.
  ASSERT_NE(rules->GetLevelInstance(), nullptr);
  Logic::BK::CCombat& combat = rules->GetLevelInstance()->GetCombat();
  const struct {
    const char* name;
    float x, z;
  } squad[] = {{"Mazzor", 30, 30}, {"Tavrik", 40, 30}, {"Ruskell", 50, 30}, {"Belgrin", 60, 30}};
  std::set<int32_t> squads;
  for (const auto& member : squad) {
    Logic::BK::CPlayer* soldier = combat.GetPlayerByName(member.name);
    ASSERT_NE(soldier, nullptr) << member.name;
    EXPECT_NEAR(soldier->GetPosition().x, member.x, 1.0f) << member.name;
    EXPECT_NEAR(soldier->GetPosition().z, member.z, 1.0f) << member.name;
    const CMatVector2 dot = rules->GetLevelInstance()->GetSector().LevelToMap(soldier->GetPosition());
    EXPECT_NEAR((dot.x - map.left) / (map.right - map.left),
                (soldier->GetPosition().z - low.z) / (high.z - low.z), 1e-3f)
        << member.name;
    EXPECT_NEAR((dot.y - map.top) / (map.bottom - map.top),
                (soldier->GetPosition().x - low.x) / (high.x - low.x), 1e-3f)
        << member.name;
    const Logic::BK::CPlayerControlLocal* control = rules->GetArmy().FindLocalControl(soldier->GetId());
    ASSERT_NE(control, nullptr) << member.name;
    squads.insert(control->GetSquadIndex());
    const int voice = soldier->GetCharacter().GetDefinition().values[Logic::BK::CHARVAL_VOICE_TYPE];
    EXPECT_GE(voice, 1) << member.name;
    EXPECT_NE(Game().GetAudio().FindVoice(voice), nullptr) << member.name;
  }
  EXPECT_EQ(squads.size(), 1u);
  EXPECT_EQ(rules->GetArmy().GetLocalControls().size(), 4u);
  for (const char* name : {"npc_patient_01", "npc_patient_02"})
    EXPECT_NE(combat.GetPlayerByName(name), nullptr) << name;

  // The level is drawn.
  D3D9Rec::CurrentLog()->Clear();
  m_system->Update(0.0f);
  ASSERT_TRUE(CDspMain::Get()->BeginFrame());
  m_system->Render();
  CDspMain::Get()->EndFrame();
  // Its ground: patches of 20 x 20 cells, two triangles each.
  const std::vector<D3D9Rec::DrawRecord>& draws = D3D9Rec::CurrentLog()->draws;
  EXPECT_GE(std::count_if(draws.begin(), draws.end(),
                          [](const D3D9Rec::DrawRecord& d) { return d.primitiveCount == 800; }),
            1);

  // The opening narration (6.5 s) and five seconds more before the first step counts; the step's text
  // shows 3.5 s after the narration, and a passed step's result 4 s, with the next text 3.5 s after it.
  Game::BK::CTutorialScript* script = Game().GetTutorial();
  ASSERT_NE(script, nullptr);
  EXPECT_FLOAT_EQ(script->GetDelay(), 11.5f);
  Client::Interface::CTutorialController& tutorial = *desktop->GetTutorialController();
  EXPECT_FLOAT_EQ(tutorial.GetIntroTimer(), 6.5f);
  Game::BK::CTutorialCameraCounters& camera = Game().GetTutorialGame().camera;
  float t = 0.0f, textShown = -1.0f, passed = -1.0f, resultShown = -1.0f, resultGone = -1.0f,
        nextText = -1.0f;
  for (int frame = 0; frame < 500 && (nextText < 0.0f || resultGone < 0.0f); ++frame) {
    m_system->Update(0.05f);
    t += 0.05f;
    if (t > 12.0f) camera.panning += 0.05f;
    if (textShown < 0.0f && tutorial.GetMainWindow()->IsVisible()) textShown = t;
    if (passed < 0.0f && script->GetCurrentStep() == 1) passed = t;
    if (resultShown < 0.0f && tutorial.GetResultWindow()->IsVisible()) resultShown = t;
    if (resultShown > 0.0f && resultGone < 0.0f && !tutorial.GetResultWindow()->IsVisible()) resultGone = t;
    if (tutorial.GetShownStep() == 1 && tutorial.GetStepTimer() < 0.0f && nextText < 0.0f) nextText = t;
  }
  EXPECT_NEAR(textShown, 6.5f + 3.5f, 0.11f);
  EXPECT_NEAR(passed, 12.0f + 2.5f, 0.16f);
  EXPECT_NEAR(resultShown, passed, 0.11f);
  EXPECT_NEAR(resultGone, passed + 4.0f + 0.4f, 0.16f);  // with its fade of 0.4 s
  EXPECT_NEAR(nextText, passed + 3.5f, 0.11f);
  EXPECT_TRUE(tutorial.GetMainWindow()->IsVisible());

  // The portraits' commands select through the mouse control: 401 one member, 400 with Shift adds one;
  // 400 marked secondary makes the member the target of the heal the current soldier has waiting.
  Game::BK::CPlayerControlMouse& mouse = *Game().GetMouseControl();
  ASSERT_NE(mouse.GetCurrentSquad(), nullptr);
  const Logic::BK::CPlayerSquad& members = *mouse.GetCurrentSquad();
  ASSERT_EQ(members.members.GetCount(), 4u);
  auto selected = [&] {
    std::vector<int32_t> ids;
    for (const Logic::BK::CPlayerControl* c : members.selection.GetControls())
      ids.push_back(c->GetPlayer().GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  auto id = [&](size_t n) { return members.members.GetAt(n)->GetPlayer().GetId(); };
  std::unique_ptr<CScriptedInput> keys;
  if (CCntrlMain::Get() == nullptr) keys = std::make_unique<CScriptedInput>();
  CCntrlMain& input = *CCntrlMain::Get();
  EXPECT_TRUE(desktop->OnCommand(false, 401, 2));
  EXPECT_EQ(selected(), (std::vector<int32_t>{id(2)}));
  input.m_keys[76] = 3;  // right Shift held
  EXPECT_TRUE(desktop->OnCommand(false, 400, 0));
  EXPECT_EQ(selected(), (std::vector<int32_t>{std::min(id(0), id(2)), std::max(id(0), id(2))}));
  input.m_keys[76] = 0;
  EXPECT_TRUE(desktop->OnCommand(false, 400, 1));
  EXPECT_EQ(selected(), (std::vector<int32_t>{id(1)}));
  EXPECT_EQ(mouse.GetCurrentCharacterId(), id(1));
  mouse.SetActionMode(Game::BK::Heal);
  Logic::BK::CPlayerControl& current = *members.members.GetAt(1);
  const size_t queued = current.GetQueue().size();
  EXPECT_TRUE(desktop->OnCommand(true, 400, 3));
  ASSERT_EQ(current.GetQueue().size(), queued + 1);
  EXPECT_EQ(current.GetQueue().back().type, Logic::BK::CMD_HEAL);
  EXPECT_EQ(current.GetQueue().back().first, id(3));
  EXPECT_EQ(mouse.GetActionMode(), 0);
  EXPECT_EQ(selected(), (std::vector<int32_t>{id(1)}));
  // Without a level they do nothing.
  Game().UnloadLevel();
  EXPECT_TRUE(desktop->OnCommand(false, 401, 0));
  EXPECT_TRUE(desktop->OnCommand(true, 400, 0));
  keys.reset();

  m_system.reset();
  CDspMain::Get()->Release();
}

}  // namespace
