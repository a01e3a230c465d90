#include "tools/visualwriter/CVisualSampleBuild.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/cookedmesh/CFmtCookedMeshWriter.h"
#include "tools/scenewriter/CSceneBuild.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"
#include "tools/visualwriter/CVisualLevelBuild.h"

namespace {

bool ReadText(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// Every "*.txt" of a folder through one builder into data/meshes with the extension.
template <typename Build>
bool BuildFolder(const std::filesystem::path& folder, const std::filesystem::path& meshes,
                 const char* extension, std::string& error, Build&& build) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    std::string text;
    std::vector<uint8_t> bytes;
    if (!ReadText(entry.path(), text) || !build(text, bytes, error) || bytes.empty()) {
      error = entry.path().string() + ": " + error;
      return false;
    }
    if (!WriteBytes(meshes / (entry.path().stem().string() + extension), bytes)) {
      error = "cannot write " + entry.path().stem().string() + extension;
      return false;
    }
  }
  return !ec;
}

}  // namespace

bool BuildVisualSample(const std::string& sample, const std::string& data, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path meshes = fs::path(data) / "meshes";
  std::error_code ec;
  fs::create_directories(meshes, ec);
  std::string list;
  CFmtTemplatePackage package;
  if (!ReadText(fs::path(sample) / "configs" / "main_templates.txt", list)) {
    error = "no template list in " + sample;
    return false;
  }
  if (!CFmtTemplatePackageWriter::Parse(list, package, error) ||
      !WriteBytes(fs::path(data) / "main.vtp", CFmtTemplatePackageWriter::Write(package)))
    return false;
  // The entity descriptions and the harbour's placed objects, where the sample has them.
  std::string text;
  if (ReadText(fs::path(sample) / "configs" / "main_descriptions.txt", text)) {
    std::vector<CFmtEntityDescription> descriptions;
    if (!CFmtEntityFileWriter::ParseDescriptions(text, descriptions, error) ||
        !WriteBytes(fs::path(data) / "main.dsc", CFmtEntityFileWriter::WriteDescriptions(descriptions)))
      return false;
  }
  // The harbour's visual section and the water templates it names.
  if (ReadText(fs::path(sample) / "levels" / "harbour" / "harbour_visual.txt", text)) {
    std::vector<uint8_t> bytes;
    fs::create_directories(fs::path(data) / "levels", ec);
    if (!BuildVisualLevel(text, bytes, error) || !WriteBytes(fs::path(data) / "levels" / "harbour.visual", bytes))
      return false;
  }
  if (fs::is_directory(fs::path(sample) / "configs" / "water")) {
    fs::create_directories(fs::path(data) / "configs" / "water", ec);
    for (const auto& entry : fs::directory_iterator(fs::path(sample) / "configs" / "water", ec))
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), fs::path(data) / "configs" / "water" / entry.path().filename(),
                      fs::copy_options::overwrite_existing, ec);
  }
  if (ReadText(fs::path(sample) / "levels" / "harbour" / "harbour_entities.txt", text)) {
    CFmtLevelEntities level;
    fs::create_directories(fs::path(data) / "levels", ec);
    if (!CFmtEntityFileWriter::ParseLevelEntities(text, level, error) ||
        !WriteBytes(fs::path(data) / "levels" / "harbour.entities", CFmtEntityFileWriter::WriteLevelEntities(level)))
      return false;
  }
  const bool resources =
      BuildFolder(fs::path(sample) / "meshes", meshes, ".crf", error,
                  [](const std::string& text, std::vector<uint8_t>& bytes, std::string& e) {
                    SceneBuildDescription description;
                    if (!ParseSceneDescription(text, description, e)) return false;
                    bytes = BuildSceneResource(description);
                    return true;
                  });
  return resources && BuildFolder(fs::path(sample) / "collision", meshes, ".cpx", error,
                                  [](const std::string& text, std::vector<uint8_t>& bytes, std::string& e) {
                                    CFmtCookedMesh mesh;
                                    if (!CFmtCookedMeshWriter::Parse(text, mesh, e)) return false;
                                    bytes = CFmtCookedMeshWriter::Write(mesh);
                                    return true;
                                  });
}
