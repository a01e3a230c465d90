// The sample harbour entered through a rules root: a root folder holding the sample world's configs and
// navigation, and the harbour's logic section entered as the level of the squad's pending entry, with its
// cover grid beside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CGrid.h"
#include "game/logic/tests/TacticalHarbour.h"
#include "platform/win32/WinKernel.h"
#include "tools/gridbuild/CGridWriter.h"
#include "tools/navbuild/CNavBuild.h"

namespace LogicTest {

// The navigation file of a sample scene; empty when the scene cannot be read.
inline std::vector<uint8_t> BuildSampleNavigation(const std::string& relative) {
  std::istringstream scene(ReadSampleText(relative));
  CNavBuild build;
  CNavBuildSettings settings;
  std::string error;
  if (!ReadNavBuildScene(scene, build, settings, error)) return {};
  return build.BuildNavigationFile(settings);
}

inline void SampleHarbourIgnoreExit(int) {}

// A fixture whose root folder (under the temporary folder, one per process, so that test runs of two
// checkouts at once never share it) holds the sample world; a fatal file report fails the test.
class CSampleHarbourTest : public ::testing::Test {
 protected:
  explicit CSampleHarbourTest(const std::string& folder)
      : m_root(std::filesystem::temp_directory_path().string() + "/" + folder + "_" +
               std::to_string(getpid())) {}

  void SetUp() override {
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    std::filesystem::create_directories(m_root + "/levels");
    for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"})
      std::ofstream(m_root + "/configs/main_" + file, std::ios::binary)
          << ReadSampleText(std::string("configs/main_") + file);
    const std::vector<uint8_t> world = BuildSampleNavigation("world/main_worldnavmesh.txt");
    ASSERT_FALSE(world.empty());
    std::ofstream(m_root + "/configs/main_worldnavmesh.nav", std::ios::binary)
        .write(reinterpret_cast<const char*>(world.data()), static_cast<std::streamsize>(world.size()));
    for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
      std::ofstream(m_root + "/" + file, std::ios::binary) << ReadSampleText(file);
    CFsFileSystem::Instance().SetErrorCallback(this, RecordError);
    m_previousHook = Win32::SetExitProcessHook(SampleHarbourIgnoreExit);
  }
  void TearDown() override {
    for (const std::string& report : m_fatal) ADD_FAILURE() << "fatal file report: " << report;
    Win32::SetExitProcessHook(m_previousHook);
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    std::filesystem::remove_all(m_root);
  }
  static void RecordError(void* context, uint32_t code, uint32_t severity, const std::string& path) {
    if (severity == 0)
      static_cast<CSampleHarbourTest*>(context)->m_fatal.push_back(std::to_string(code) + " " + path);
  }

  // Enters the section as the level of the new game's pending entry and populates it from the world.
  void EnterHarbour(Logic::BK::CSystem& root, const std::vector<uint8_t>& section) {
    root.NewLevel(nullptr);
    CBaseMemoryStreamIn in(section.data(), static_cast<uint32_t>(section.size()), false, false);
    ASSERT_TRUE(root.GetLevel()->Read(in, m_root + "\\levels\\harbour.lvl", nullptr));
    // The visual level's bounds are not loaded headless: the mesh's stand in.
    CMatVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    root.GetNavMesh()->GetBounds(lo, hi);
    root.GetLevel()->SetBounds(lo, hi);
    root.CreateMoveEntities();
    // The grid of this mesh, beside the level, with cover wherever a probe faces north-east.
    {
      Logic::BK::CGrid grid(root.GetNavMesh());
      grid.SetCoverProbe([](int, float angle) { return angle > 0.0f && angle < 1.6f; });
      grid.Build();
      CBaseMemoryStreamOut out;
      WriteGridFile(out, grid);
      std::ofstream(m_root + "/levels/harbour.ngrid", std::ios::binary)
          .write(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
    }
    root.EnterLevel("harbour.lvl");
    root.InitLevelFromWorld();
  }

  std::string m_root;
  std::vector<std::string> m_fatal;
  Win32::ExitProcessHook m_previousHook = nullptr;
};

}  // namespace LogicTest
