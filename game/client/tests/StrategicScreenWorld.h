// The world of a new campaign on the sample configuration for the strategic screen's tests: the sample's
// sectors, locations, characters and world navigation mesh in a folder of the test's own, a rules root
// with a new game over them, and squads of named mercenaries put where a test wants them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "platform/win32/WinKernel.h"
#include "tools/navbuild/CNavBuild.h"

namespace StrategicScreenTesting {

inline std::string ReadSampleSource(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void IgnoreExit(int) {}

class CStrategicWorld {
 public:
  // folder: the test's own, emptied first. False (with a failure) when the sample cannot be read.
  bool Create(const std::string& folder) {
    m_root = std::filesystem::absolute(folder).string();
    std::filesystem::remove_all(m_root);
    std::filesystem::create_directories(m_root + "/configs");
    std::filesystem::create_directories(m_root + "/saves");
    for (const char* prefix : {"main_", "ao_"})
      for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"})
        std::ofstream(m_root + "/configs/" + prefix + file, std::ios::binary)
            << ReadSampleSource(std::string("configs/main_") + file);
    std::istringstream scene(ReadSampleSource("world/main_worldnavmesh.txt"));
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    if (!ReadNavBuildScene(scene, build, settings, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    const std::vector<uint8_t> mesh = build.BuildNavigationFile(settings);
    for (const char* prefix : {"main_", "ao_"})
      std::ofstream(m_root + "/configs/" + prefix + "worldnavmesh.nav", std::ios::binary)
          .write(reinterpret_cast<const char*>(mesh.data()), std::streamsize(mesh.size()));
    for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
      std::ofstream(m_root + "/" + file, std::ios::binary) << ReadSampleSource(file);
    m_previousHook = Win32::SetExitProcessHook(IgnoreExit);
    rules = std::make_unique<Logic::BK::CSystem>(m_root + "\\", m_root + "\\saves\\", network);
    rules->SelectContent(nullptr, false, false);
    rules->NewGame();
    return rules->GetWorld() != nullptr;
  }
  void Destroy() {
    rules.reset();
    if (m_previousHook) Win32::SetExitProcessHook(m_previousHook);
    if (!m_root.empty()) std::filesystem::remove_all(m_root);
  }

  Logic::BK::CWorld& World() { return *rules->GetWorld(); }
  // A squad of the named mercenaries at the point; squads before it stay as they are.
  Logic::BK::CWorldObjectPlayerSquad& Squad(const std::vector<std::string>& names, CMatVector2 at) {
    Logic::BK::CWorldObjectPlayerSquad& squad = World().GetTroops().GetFreePlayerSquad();
    for (const std::string& name : names) {
      Logic::BK::CWorldCharacter* character = World().FindCharacter(name);
      EXPECT_NE(character, nullptr) << name;
      if (character == nullptr) continue;
      squad.AddMember(World().GetTroops().AddMercenary(*character, World().seconds));
    }
    squad.SetPosition(at.x, at.y);
    return squad;
  }

  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Logic::BK::CSystem> rules;

 private:
  std::string m_root;
  void (*m_previousHook)(int) = nullptr;
};

}  // namespace StrategicScreenTesting
