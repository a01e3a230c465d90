// The rules root the savegame fuzz targets read into: the sample content set copied into a temporary data
// root (with its world navigation mesh built from the sample scene), and a savegame folder in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "code_shared/fs/CFsFileSystem.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tests/CRecordingNetwork.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"
#include "tools/navbuild/CNavBuild.h"

namespace SavegameFuzz {

inline std::string ReadSampleFile(const std::string& name) {
  // The sources sit beside this file: <root>/game/logic/fuzz/.
  const std::filesystem::path root =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  std::ifstream in(root / "sample" / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void IgnoreFileReport(void*, uint32_t, uint32_t, const std::string&) {}
inline void IgnoreExitCode(int) {}

struct SRoot {
  SRoot() {
    std::string folder = Win32::GetTempPath() + "ef_savegame_fuzz_XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    path = folder + "/";
    std::filesystem::create_directories(path + "configs");
    std::filesystem::create_directories(path + "saves");
    for (const char* prefix : {"main_", "ao_", "dlc_"}) {
      for (const char* file : {"quests.txt", "sectors.txt", "locations.txt", "characters.txt"})
        std::ofstream(path + "configs/" + prefix + file, std::ios::binary)
            << ReadSampleFile(std::string("configs/main_") + file);
    }
    std::istringstream scene(ReadSampleFile("world/main_worldnavmesh.txt"));
    CNavBuild build;
    CNavBuildSettings settings;
    std::string error;
    std::vector<uint8_t> mesh;
    if (ReadNavBuildScene(scene, build, settings, error)) mesh = build.BuildNavigationFile(settings);
    for (const char* prefix : {"main_", "ao_"})
      std::ofstream(path + "configs/" + prefix + "worldnavmesh.nav", std::ios::binary)
          .write(reinterpret_cast<const char*>(mesh.data()), static_cast<std::streamsize>(mesh.size()));
    for (const char* file : {"configs/perception.txt", "configs/templatesAIdescription.txt"})
      std::ofstream(path + file, std::ios::binary) << ReadSampleFile(file);
    // Whatever the input names, no file report may end the run.
    CFsFileSystem::Instance().SetErrorCallback(nullptr, IgnoreFileReport);
    Win32::SetExitProcessHook(IgnoreExitCode);
    root = std::make_unique<Logic::BK::CSystem>(path, path + "saves/", network);
    root->SelectContent(nullptr, false, false);
  }
  ~SRoot() {
    root.reset();
    std::filesystem::remove_all(path);
  }

  std::string path;
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Logic::BK::CSystem> root;
};

inline SRoot& Root() {
  static SRoot instance;
  return instance;
}

}  // namespace SavegameFuzz
