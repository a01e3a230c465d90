// The soldiers' clips and meshes for tests that start the program on minimal data: one tiny valid clip or
// mesh under every name the character resources load at start-up (a missing one is the file system's
// fatal error), made once per test process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/game/tactical/CCharacterResources.h"
#include "tools/formats/CFmtPakWriter.h"
#include "tools/imagebuild/CImageBuild.h"
#include "tools/scenewriter/CSceneBuild.h"
#include "tools/visualwriter/CVisualSampleBuild.h"

namespace soldier_asset_archive {

// (name under the data folder, bytes), e.g. "character\m_ref_mesh.crf". Empty when a description fails
// to build, which the archives' users then meet as the fatal report they check for.
inline const std::vector<std::pair<std::string, std::string>>& Files() {
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    std::vector<std::pair<std::string, std::string>> out;
    std::string error;
    SceneBuildClip clip;
    if (!ParseClipDescription("clip 1 loop\ntrack Bone01_Spine translation\nk 0 0 0 0\nk 1 0 1 0\n", clip,
                              error))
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

// The soldiers of the game's own data under a plain data folder, built from the sample's sources as the
// sample build builds them: figures, clips and ragdoll bindings, the ragdolls' physics scripts and the
// body list, the eye textures, and every portrait clip the character resources open (a talk loop of L
// frames lasting L / 30 s, a female variant the same clip as the male one). Soldiers of a level there
// get their bodies.
inline bool BuildSampleSoldiers(const std::string& sample, const std::string& data, std::string& error) {
  namespace fs = std::filesystem;
  if (!BuildCharacterSample(sample, data, error)) return false;
  std::error_code ec;
  for (const char* name : {"ragdoll01.txt", "ragdollalive01.txt", "ragdollalive02.txt", "ragdollalive03.txt",
                           "playerbodies.txt"}) {
    fs::copy_file(fs::path(sample) / "configs" / name, fs::path(data) / "configs" / name,
                  fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = std::string("cannot copy configs/") + name + ": " + ec.message();
      return false;
    }
  }
  // The eye textures, as TGA pictures where the character resources look for them.
  fs::create_directories(fs::path(data) / "textures" / "characters", ec);
  for (const auto& entry : fs::directory_iterator(fs::path(sample) / "character" / "textures", ec)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ImageBuild::Image image;
    if (!ImageBuild::Parse(text, &image, &error)) {
      error = entry.path().string() + ": " + error;
      return false;
    }
    const std::vector<uint8_t> tga = ImageBuild::WriteTga(image);
    std::ofstream(fs::path(data) / "textures" / "characters" / (entry.path().stem().string() + ".tga"),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  }
  std::vector<std::string> kinds;
  for (const auto& entry : fs::directory_iterator(fs::path(sample) / "character" / "portrait", ec))
    if (entry.path().extension() == ".txt") kinds.push_back(entry.path().stem().string());
  Game::BK::CCharacterResources::CLoaders names;
  names.clip = [](const std::string&) { return nullptr; };
  Game::BK::CCharacterResources resources(names);
  resources.LoadPortraitClips("");
  for (const std::string& name : resources.GetRequestedFiles()) {
    // "character\male_portrait_<kind>_<tail>.caf" or "character\female_portrait_<kind>_<tail>_<variant>.caf".
    const size_t at = name.find("_portrait_");
    if (at == std::string::npos) continue;
    const std::string rest = name.substr(at + 10);
    std::string kind;
    for (const std::string& k : kinds)
      if (rest.compare(0, k.size() + 1, k + "_") == 0 && k.size() > kind.size()) kind = k;
    if (kind.empty()) {
      error = "no portrait source for " + name;
      return false;
    }
    std::ifstream in(fs::path(sample) / "character" / "portrait" / (kind + ".txt"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frames = rest.find("frames");
    if (frames != std::string::npos) {
      const std::string seconds = std::to_string(std::atoi(rest.c_str() + kind.size() + 1) / 30.0f);
      for (size_t length; (length = text.find("@LENGTH@")) != std::string::npos;)
        text.replace(length, 8, seconds);
    }
    SceneBuildClip clip;
    if (!ParseClipDescription(text, clip, error)) {
      error = kind + ": " + error;
      return false;
    }
    const std::vector<uint8_t> bytes = BuildClipFile(clip);
    std::string relative = name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    std::ofstream(fs::path(data) / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  return true;
}

}  // namespace soldier_asset_archive
