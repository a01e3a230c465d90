// What the strategic benchmarks (and the world-map fuzz driver) hand the world in place of the online
// services: a network that answers nothing and stores nothing. And the sample's texts and world navigation
// mesh for the data roots the benchmarks write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/logic/CNetwork.h"
#include "tools/navbuild/CNavBuild.h"

namespace Logic::BK {

class CWorldBenchNetwork : public CNetwork {
 public:
  explicit CWorldBenchNetwork(bool statsDisabled = false) : m_statsDisabled(statsDisabled) {}
  void UnlockAchievement(int32_t) override {}
  bool IsContentAvailable(int32_t) override { return false; }
  void MountContent(const SContentPair&) override {}
  void UnmountContent(const SContentPair&) override {}
  void SetStatFloat(int32_t, float) override {}
  void SetStatInt(int32_t, int32_t) override {}
  void AddStatInt(int32_t, int32_t) override {}
  float GetStatFloat(int32_t) override { return 0.0f; }
  int32_t GetStatInt(int32_t) override { return 0; }
  void StoreStats() override {}
  bool AreStatsDisabled() override { return m_statsDisabled; }
  void SetStatsDisabled(bool) override {}

 private:
  bool m_statsDisabled;
};

// A file of the sample below the source root, whole; empty where it cannot be read.
inline std::string WorldBenchReadSample(const std::string& sourceRoot, const std::string& name) {
  std::ifstream in(sourceRoot + "/sample/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A data root in `dir` with the sample's configuration texts and the world navigation mesh built from its
// scene text (none where the text does not read).
inline void WriteWorldBenchDataRoot(const std::string& sourceRoot, const std::string& dir) {
  std::filesystem::create_directories(dir + "/configs");
  for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"})
    std::ofstream(dir + "/configs/main_" + file, std::ios::binary)
        << WorldBenchReadSample(sourceRoot, std::string("configs/main_") + file);
  for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
    std::ofstream(dir + "/" + file, std::ios::binary) << WorldBenchReadSample(sourceRoot, file);
  std::istringstream scene(WorldBenchReadSample(sourceRoot, "world/main_worldnavmesh.txt"));
  CNavBuild build;
  CNavBuildSettings settings;
  std::string error;
  if (!ReadNavBuildScene(scene, build, settings, error)) return;
  const std::vector<uint8_t> mesh = build.BuildNavigationFile(settings);
  std::ofstream(dir + "/configs/main_worldnavmesh.nav", std::ios::binary)
      .write(reinterpret_cast<const char*>(mesh.data()), static_cast<std::streamsize>(mesh.size()));
}

}  // namespace Logic::BK
