// The soldiers' clips and meshes for tests that start the program on minimal data: one tiny valid clip or
// mesh under every name the character resources load at start-up (a missing one is the file system's
// fatal error), made once per test process.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/game/tactical/CCharacterResources.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace soldier_asset_archive {

// (name under the data folder, bytes), e.g. "character\m_ref_mesh.crf". Empty when a description fails
// to build, which the archives' users then meet as the fatal report they check for.
inline const std::vector<std::pair<std::string, std::string>>& Files() {
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    std::vector<std::pair<std::string, std::string>> out;
    std::string error;
    SceneBuildClip clip;
    if (!ParseClipDescription("clip 1 loop\ntrack Bone01_Spine translation\nk 0 0 0 0\nk 1 0 1 0\n", clip, error))
      return out;
    const std::vector<uint8_t> clipBytes = BuildClipFile(clip);
    SceneBuildDescription mesh;
    const std::string v = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 0 1 2\nt 0 2 3\nt 0 3 1\nt 1 3 2\n";
    if (!ParseSceneDescription("meshfile 0\nsubmesh 1 0 0\n" + v + "shadow\n" + v, mesh, error)) return out;
    const std::vector<uint8_t> meshBytes = BuildSceneResource(mesh);
    // The names come from the loading itself, so that a renamed or added file is never left out here.
    Game::BK::CCharacterResources::CLoaders names;
    names.clip = [](const std::string&) { return nullptr; };
    names.resource = [](const std::string&) { return nullptr; };
    Game::BK::CCharacterResources resources(names);
    resources.LoadPortraitClips("");
    resources.LoadBodies("");
    for (const std::string& name : resources.GetRequestedFiles()) {
      const bool isClip = name.size() > 4 && name.compare(name.size() - 4, 4, ".caf") == 0;
      const std::vector<uint8_t>& bytes = isClip ? clipBytes : meshBytes;
      out.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    }
    return out;
  }();
  return files;
}

// Into an archive whose data folder is folder (e.g. "bin_win32\").
inline void AddTo(CFmtPakWriter& pak, const std::string& folder) {
  for (const auto& [name, bytes] : Files()) pak.AddFile(folder + name, bytes);
}

// As loose files under a data folder on disk.
inline void WriteTo(const std::string& folder) {
  for (const auto& [name, bytes] : Files()) {
    std::string relative = name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    const std::filesystem::path path = std::filesystem::path(folder) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
}

}  // namespace soldier_asset_archive
