// The desktop tests' fixture: the recording display and sound, a written data folder and a documents
// folder of their own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/fs/CFsFileSystem.h"
#include "engine/sound/testing/CSndMainRecording.h"
#include "engine/ui/tests/UIRecordingFixture.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/tests/GameDesktopData.h"

namespace GameDesktopTesting {

// Gives each test fresh folders and a sound recorder before its body runs, and leaves the desktop
// to the test, which builds it through Make once the data is on disk. File errors reported
// meanwhile gather in a list that a test can check. Teardown takes things down in reverse:
// desktop, sound, error callback, then folders.
class GameDesktopTest : public UIRecordingTest {
 protected:
  void SetUp() override {
    UIRecordingTest::SetUp();
    // The file system is shared by the process and keeps a bare pointer to this fixture, so
    // TearDown must clear the callback.
    CFsFileSystem::Instance().SetErrorCallback(
        this, [](void* self, uint32_t, uint32_t, const std::string& path) {
          static_cast<GameDesktopTest*>(self)->fileErrors.push_back(path);
        });
    sound = std::make_unique<CSndMainRecording>();
    data = MakeTempFolder("ef-desktop-data-");
    documents = MakeTempFolder("ef-desktop-docs-");
    ASSERT_TRUE(WriteDesktopData(data));
  }
  void TearDown() override {
    // Must precede the folder removal: a desktop made with state writes "interface.dat" into
    // documents as it is destroyed.
    desktop.reset();
    sound.reset();
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(documents);
    UIRecordingTest::TearDown();
  }
  static std::string Tga(uint16_t width, uint16_t height, uint32_t colour) {
    return TgaPicture(width, height, [colour](int, int) { return colour; });
  }
  // Documents folder empty: no "interface.dat".
  Client::Interface::CDesktop& Make(bool withState = false, bool screens = true) {
    // On a second call the new desktop is built before the old one is destroyed, so a test that
    // reads saved state back resets the desktop first. References from the earlier call then
    // dangle.
    desktop = std::make_unique<Client::Interface::CDesktop>(
        withState ? documents : std::string(), nullptr, data,
        Client::Interface::CDesktopRect{0, 0, 1280, 720}, nullptr, nullptr, nullptr);
    // With screens false a test can call CreateScreens itself, for instance with its own progress.
    if (screens) desktop->CreateScreens(nullptr);
    return *desktop;
  }
  // Widens char by char without decoding, so only ASCII text comes out right.
  static std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

  std::string data, documents;
  std::vector<std::string> fileErrors;
  std::unique_ptr<CSndMainRecording> sound;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
};

}  // namespace GameDesktopTesting
