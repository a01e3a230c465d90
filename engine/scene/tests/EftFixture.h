// What the effects bridge's tests share: a display on the recording device, the scripted stand-in of the
// effects library, a scratch folder as the working folder for effect files, and a view at the origin.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CEftManager.h"
#include "glowcraft/fake/GcxFake.h"

class EftTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    GcxFake::Reset();
    m_home = std::filesystem::current_path();
    char folder[] = "/tmp/eft_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_scratch = folder;
    std::filesystem::current_path(m_scratch);
  }
  void TearDown() override {
    CEftManager::Destroy();
    if (view) view->Release();
    view = nullptr;
    std::filesystem::current_path(m_home);
    std::filesystem::remove_all(m_scratch);
    DisplayTest::TearDown();
  }

  // The display, then the bridge as the visual system makes it.
  void MakeBridge(const CDspDisplaySettings& settings = CDspDisplaySettings(), bool option = false) {
    ASSERT_TRUE(MakeDisplay(settings));
    CEftManager::Create(option, 10.0f);
    bridge = CEftManager::Get();
    ASSERT_NE(bridge, nullptr);
  }
  // A view from (0, 0, -20) at the origin, inside a frame.
  void MakeView() {
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 0xFFFFFFFF);
    ASSERT_NE(view, nullptr);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, 0}, {0, 0, -20}, {0, 1, 0});
    view->SetNearFar(1.0f, 1000.0f);
    view->SetCamera(camera, 1.2f);
  }
  static void WriteFile(const std::string& path, size_t bytes, char fill = 'x') {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
  }

  CEftManager* bridge = nullptr;
  CDspView* view = nullptr;

 private:
  std::filesystem::path m_home;
  std::filesystem::path m_scratch;
};
