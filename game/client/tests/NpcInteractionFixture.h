// The conversations' and the event log's tests: the desktop over the built sample archives (templates and
// texts), a rules root with a new campaign on the sample configuration, and the game audio over the
// mixer's headless output with the sample's voiced lines. Frames step the desktop, the audio and the mixer
// by the same frame time.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/sound/tests/SndFixture.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/dialog/CDialogWindow.h"
#include "game/client/tests/SampleArchives.h"
#include "game/game/tactical/CAudio.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "tools/navbuild/CNavBuild.h"

namespace NpcInteractionTesting {

// Returns the bytes of a file below the sample directory unchanged, hence the binary mode. The
// source tree comes from EF_SOURCE_DIR, or is the working directory when the variable is unset. A
// file that cannot be opened yields an empty string and no error, so a wrong directory shows up
// only where the text is used.
inline std::string SampleSource(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class NpcInteractionTest : public SndTest::SoundFixture {
 protected:
  static constexpr float kFrame = 1.0f / 30.0f;

  void SetUp() override {
    SoundFixture::SetUp();
    CBaseSystemInfo::Create()->SetLanguageIndex(0);
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    // The root carries the running test's name, so tests with different names never share files.
    // Whatever an aborted run left there is removed before the directories are made.
    m_root = std::filesystem::absolute(std::string("npc-interaction-") +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name())
                 .string();
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    std::filesystem::create_directories(m_root + "/saves");
    // Both prefixes receive the same main_ sources: configs/ao_quests.txt, for example, holds the
    // text of main_quests.txt.
    for (const char* prefix : {"main_", "ao_"})
      for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"})
        std::ofstream(m_root + "/configs/" + prefix + file, std::ios::binary)
            << SampleSource(std::string("configs/main_") + file);
    // The world's navigation file is built here from its scene text, once, and the same bytes are
    // then written under both prefixes.
    std::istringstream scene(SampleSource("world/main_worldnavmesh.txt"));
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    ASSERT_TRUE(ReadNavBuildScene(scene, build, settings, error)) << error;
    const std::vector<uint8_t> mesh = build.BuildNavigationFile(settings);
    for (const char* prefix : {"main_", "ao_"})
      std::ofstream(m_root + "/configs/" + prefix + "worldnavmesh.nav", std::ios::binary)
          .write(reinterpret_cast<const char*>(mesh.data()), std::streamsize(mesh.size()));
    for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
      std::ofstream(m_root + "/" + file, std::ios::binary) << SampleSource(file);
    // The rules are created only after all the configuration is on disk. The content is selected
    // before the new game, and the world is asserted because every test reaches it through
    // World().
    rules = std::make_unique<Logic::BK::CSystem>(m_root + "\\", m_root + "\\saves\\", network);
    rules->SelectContent(nullptr, false, false);
    rules->NewGame();
    ASSERT_NE(rules->GetWorld(), nullptr);

    Start();
    audio = std::make_unique<Game::BK::CAudio>("bin_win32\\sounds\\voices\\", "bin_win32\\music\\");
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, "bin_win32\\",
                                                            Client::Interface::CDesktopRect{0, 0, 1280, 800},
                                                            nullptr, nullptr, nullptr);
    ASSERT_NE(desktop->GetTemplates(), nullptr);
    desktop->CreateScreens(nullptr);
    dialog = desktop->GetDialogOverlay();
    ASSERT_NE(dialog, nullptr);
    // The dialog receives plain pointers to the rules and the audio, so both have to outlive the
    // desktop that holds the dialog.
    dialog->SetSources({rules.get(), audio.get(), nullptr});
  }
  // Takes things down in the reverse order of SetUp: the desktop goes first because its dialog
  // points at the audio and the rules. GoogleTest also calls this after a failed assertion in
  // SetUp, and resetting a pointer that was never filled does no harm.
  void TearDown() override {
    desktop.reset();
    audio.reset();
    rules.reset();
    archives.Unmount();
    std::filesystem::remove_all(m_root);
    SoundFixture::TearDown();
  }

  Logic::BK::CWorld& World() { return *rules->GetWorld(); }
  Logic::BK::CWorldCharacter& Character(const char* name) {
    Logic::BK::CWorldCharacter* character = World().FindCharacter(name);
    EXPECT_NE(character, nullptr) << name;
    return *character;
  }
  const std::u16string& Main(int32_t id) const { return desktop->GetText(Client::Interface::kTextMain, id); }
  const std::u16string& CharacterText(int32_t id) const {
    return desktop->GetText(Client::Interface::kTextCharacter, id);
  }
  // One frame of the program's length: the desktop with its overlay, the voices and the mixer.
  void Frame(float seconds = kFrame) {
    CUIControls& controls = desktop->GetControls();
    // The controls live on between frames, so the flag is cleared to keep one frame's handled
    // input from counting in the next.
    controls.m_handled = false;
    desktop->Update(controls, seconds);
    audio->Update(seconds, CMatVector3(0, 0, 0));
    // Converts the frame time to mixer samples at 48000 a second, rounded to the nearest: the
    // default 1/30 s gives 1600.
    SoundFixture::Frame(uint32_t(seconds * 48000.0f + 0.5f));
  }
  // Frames until the condition holds or the seconds run out; the seconds it took.
  template <typename Condition>
  float RunUntil(Condition condition, float limit) {
    // The condition is tested before the first frame, so one that already holds steps nothing and
    // returns 0. Running out of time is not reported as a failure; the caller has to check the
    // state afterwards.
    float t = 0.0f;
    while (!condition() && t < limit) {
      Frame();
      t += kFrame;
    }
    return t;
  }
  void Run(float seconds) {
    // Steps whole frames only and so rounds up: 0.05 s takes two frames, about 0.067 s.
    for (float t = 0.0f; t < seconds; t += kFrame) Frame();
  }
  bool Answer(int32_t answer) {
    // Sends the answer straight to the window as its command, with no mouse or button involved.
    return dialog->OnCommand(false, Client::Interface::CDialogWindow::kAnswerCommand, answer);
  }

  std::string m_root;
  SampleArchivesTesting::CSampleArchives archives;
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Logic::BK::CSystem> rules;
  std::unique_ptr<Game::BK::CAudio> audio;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  // Obtained from the desktop and not owned here; it must not be used once the desktop is reset.
  Client::Interface::CDialogWindow* dialog = nullptr;
};

}  // namespace NpcInteractionTesting
