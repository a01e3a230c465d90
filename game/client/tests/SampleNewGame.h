// A new campaign of the sample configuration in a folder of its own: the sample's sectors, locations,
// characters, quests and world navigation mesh copied there from the sources (EF_SOURCE_DIR), a rules root
// with a new game over them. Without the test framework, so that the benchmarks build the same world.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "platform/win32/WinKernel.h"
#include "tools/navbuild/CNavBuild.h"

namespace SampleNewGameTesting {

inline std::string ReadSampleSource(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void IgnoreExit(int) {}

class CSampleNewGame {
 public:
  ~CSampleNewGame() { Destroy(); }
  // folder: the game's own, emptied first; second: the second campaign (map variant 1, which "New game"
  // plays) instead of the first. False, with the reason in error, when the sample cannot be read.
  bool Create(const std::string& folder, std::string& error, bool second = false) {
    m_root = std::filesystem::absolute(folder).string();
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    std::filesystem::create_directories(m_root + "/saves");
    // The second campaign has sectors, locations and a walking ground of its own, the rest of the first's.
    for (const char* prefix : {"main_", "ao_"})
      for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"}) {
        const bool own = std::string(prefix) == "ao_" && std::string(file) != "quests.txt" &&
                         std::string(file) != "characters.txt";
        std::ofstream(m_root + "/configs/" + prefix + file, std::ios::binary)
            << ReadSampleSource(std::string("configs/") + (own ? "ao_" : "main_") + file);
      }
    for (const char* prefix : {"main_", "ao_"}) {
      std::istringstream scene(ReadSampleSource(std::string("world/") + prefix + "worldnavmesh.txt"));
      CNavBuild build;
      CNavBuildSettings settings;
      if (!ReadNavBuildScene(scene, build, settings, error)) return false;
      const std::vector<uint8_t> mesh = build.BuildNavigationFile(settings);
      std::ofstream(m_root + "/configs/" + prefix + "worldnavmesh.nav", std::ios::binary)
          .write(reinterpret_cast<const char*>(mesh.data()), std::streamsize(mesh.size()));
    }
    for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
      std::ofstream(m_root + "/" + file, std::ios::binary) << ReadSampleSource(file);
    // The world's end of a campaign asks the process to exit: not this one.
    m_previousHook = Win32::SetExitProcessHook(IgnoreExit);
    rules = std::make_unique<Logic::BK::CSystem>(m_root + "\\", m_root + "\\saves\\", network);
    rules->SelectContent(nullptr, false, second);
    rules->NewGame();
    if (rules->GetWorld() == nullptr) error = "the sample's new game made no world";
    return rules->GetWorld() != nullptr;
  }
  void Destroy() {
    rules.reset();
    if (m_previousHook) Win32::SetExitProcessHook(m_previousHook);
    m_previousHook = nullptr;
    if (!m_root.empty()) std::filesystem::remove_all(m_root);
    m_root.clear();
  }
  Logic::BK::CWorld& World() { return *rules->GetWorld(); }

  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Logic::BK::CSystem> rules;

 private:
  std::string m_root;
  void (*m_previousHook)(int) = nullptr;
};

}  // namespace SampleNewGameTesting
