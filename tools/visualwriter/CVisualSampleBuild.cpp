/*
 * Turns a sample's readable source folder into the binary files of a plain data root. Each step
 * follows one pattern: a text is read whole, parsed into a record, serialised to bytes and written
 * under the data root. BuildFolder applies that pattern to whole folders through a builder passed
 * in, while the single files are handled in place. The steps run in sequence and the first failure
 * ends the run, so files written before it stay on disk. Failure travels as a false result, with
 * the error string passed by reference through the parsers and builders.
 */
#include "tools/visualwriter/CVisualSampleBuild.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cookedmesh/CFmtCookedMeshWriter.h"
#include "tools/imagebuild/CImageBuild.h"
#include "tools/levelwriter/CLevelFileWriter.h"
#include "tools/levelwriter/CLevelSectionWriter.h"
#include "tools/ragdollbinding/CFmtRagdollBindingWriter.h"
#include "tools/scenewriter/CSceneBuild.h"
#include "tools/visualwriter/CEffectSampleBuild.h"
#include "tools/visualwriter/CFmtEntityFileWriter.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"
#include "tools/visualwriter/CTerrainBuild.h"
#include "tools/visualwriter/CVisualLevelBuild.h"
#include "tools/visualwriter/SampleFiles.h"

namespace {

using SampleFiles::ReadText;
using SampleFiles::WriteBytes;

// Every "*<suffix>" of a folder through one builder into the target folder, the suffix replaced by the
// extension.
template <typename Build>
bool BuildFolder(const std::filesystem::path& folder, const std::filesystem::path& meshes,
                 const char* extension, std::string& error, Build&& build,
                 const std::string& suffix = ".txt") {
  // A folder that cannot be opened gives an empty iteration and sets ec, so the final return
  // reports failure; a folder that opens but has no matching file counts as success.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    // The size test comes first because the subtraction in compare would wrap for a name shorter
    // than the suffix. It also drops a file named exactly like the suffix, which would leave an
    // empty stem.
    if (!entry.is_regular_file() || file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string text;
    std::vector<uint8_t> bytes;
    // Empty output counts as failure even when the builder returns true, so no zero-length
    // resource is written.
    if (!ReadText(entry.path(), text) || !build(text, bytes, error) || bytes.empty()) {
      error = entry.path().string() + ": " + error;
      return false;
    }
    // With suffix ".bom.txt" and extension ".bom", "guard.bom.txt" is cut to "guard" and becomes
    // "guard.bom".
    const std::string name = file.substr(0, file.size() - suffix.size()) + extension;
    if (!WriteBytes(meshes / name, bytes)) {
      error = "cannot write " + name;
      return false;
    }
  }
  return !ec;
}

// The pictures a level's volume effects name ("texture <index> <name>" in the descriptions its visual
// description points to with "volumefx <file>"), built from sample/images/<stem>.txt into data/textures,
// the folder the display searches for a texture named without one (the archive holds them at its root).
bool BuildVolumeFXPictures(const std::filesystem::path& sample, const std::filesystem::path& level,
                           const std::string& visualText, const std::filesystem::path& data,
                           std::string& error) {
  namespace fs = std::filesystem;
  // Scans the level description a second time for its volumefx lines only; lines with other
  // keywords are passed over here.
  std::istringstream lines(visualText);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword, file, text;
    // The conditions run left to right, so the file is opened only for a volumefx line that has a
    // file name. A source that cannot be read is skipped, not reported as an error.
    if (!(words >> keyword >> file) || keyword != "volumefx" || !ReadText(level / file, text)) continue;
    std::istringstream volume(text);
    // The inner loop reuses line; the outer loop is unaffected because its stream keeps its own
    // copy of the text and refills line on each pass.
    while (std::getline(volume, line)) {
      std::istringstream w(line);
      std::string texture, index, name;
      if (!(w >> texture >> index >> name) || texture != "texture") continue;
      // The source is found by stem alone: "smoke.tga" is looked up as images/smoke.txt, while the
      // output below keeps the full name "smoke.tga".
      const fs::path source = sample / "images" / (fs::path(name).stem().string() + ".txt");
      std::string picture;
      // A texture without a description in the sample is left out, but one that is present and
      // does not parse fails the build.
      if (!ReadText(source, picture)) continue;
      ImageBuild::Image image;
      if (!ImageBuild::Parse(picture, &image, &error)) {
        error = source.string() + ": " + error;
        return false;
      }
      const std::vector<uint8_t> tga = ImageBuild::WriteTga(image);
      std::error_code ec;
      fs::create_directories(data / "textures", ec);
      if (!WriteBytes(data / "textures" / name, tga)) {
        error = "cannot write " + name;
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Works through the data root in order: templates, descriptions, water, the harbour level, then
// ground, effects and pictures, and last the meshes. The template list and the meshes and
// collision folders must exist; the descriptions, water and harbour sources are optional. The
// logic bytes are only read during the call, and null selects a default logic section.
bool BuildVisualSample(const std::string& sample, const std::string& data, std::string& error,
                       const std::vector<uint8_t>* logic) {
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
  // The entity descriptions, where the sample has them.
  std::string text;
  // From here on text is a shared buffer. ReadText leaves it untouched when the file cannot be
  // opened, so its content may be used only after a successful read.
  if (ReadText(fs::path(sample) / "configs" / "main_descriptions.txt", text)) {
    std::vector<CFmtEntityDescription> descriptions;
    if (!CFmtEntityFileWriter::ParseDescriptions(text, descriptions, error) ||
        !WriteBytes(fs::path(data) / "main.dsc", CFmtEntityFileWriter::WriteDescriptions(descriptions)))
      return false;
  }
  // The water templates the harbour's water names.
  if (fs::is_directory(fs::path(sample) / "configs" / "water")) {
    // These files are copied as they stand, without parsing. Only regular files directly in the
    // folder are taken, and a copy from an earlier run is replaced.
    fs::create_directories(fs::path(data) / "configs" / "water", ec);
    for (const auto& entry : fs::directory_iterator(fs::path(sample) / "configs" / "water", ec))
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), fs::path(data) / "configs" / "water" / entry.path().filename(),
                      fs::copy_options::overwrite_existing, ec);
  }
  // The harbour's level file: its whole visual section (the terrain's pictures into data/textures), its
  // placed objects and the logic section.
  const fs::path harbour = fs::path(sample) / "levels" / "harbour";
  if (ReadText(harbour / "harbour_visual.txt", text)) {
    CLevelFileParts level;
    std::vector<CTerrainBuildImage> images;
    // The order matters: BuildVisualSection fills images before WriteImages uses them, and the
    // volume pictures need text while it still holds the visual description, since the entity read
    // below replaces it.
    if (!BuildVisualSection(text, harbour.string(), level.visual, images, error) ||
        !TerrainBuild::WriteImages(images, (fs::path(data) / "textures").string(), error) ||
        !BuildVolumeFXPictures(sample, harbour, text, data, error))
      return false;
    // Without an entity list this stays default-constructed and is still serialised, so a missing
    // list does not stop the level from being built. A list that is present but malformed does.
    CFmtLevelEntities entities;
    if (ReadText(harbour / "harbour_entities.txt", text) &&
        !CFmtEntityFileWriter::ParseLevelEntities(text, entities, error))
      return false;
    CLevelFileWriter::TakeEntityFile(CFmtEntityFileWriter::WriteLevelEntities(entities), level);
    // The level file gets a logic section either way: the caller's bytes, or one written from a
    // default record.
    level.logic = logic ? *logic : CLevelSectionWriter::Write(CLevelSectionRecord());
    fs::create_directories(fs::path(data) / "levels", ec);
    if (!WriteBytes(fs::path(data) / "levels" / "harbour.lvl", CLevelFileWriter::Write(level))) {
      error = "cannot write harbour.lvl";
      return false;
    }
  }
  // The ground materials with their pictures, the effects the templates name with theirs, and the DDS
  // pictures (the environment cube among them).
  if (!BuildTerrainSample(sample, data, error) || !BuildEffectSample(sample, data, error) ||
      !BuildDdsPictureSample(sample, data, error))
    return false;
  // Scene resources and cooked meshes share the target folder and differ only in extension, so
  // crate.txt in both source folders gives crate.crf and crate.cpx side by side.
  const bool resources =
      BuildFolder(fs::path(sample) / "meshes", meshes, ".crf", error,
                  [](const std::string& text, std::vector<uint8_t>& bytes, std::string& e) {
                    SceneBuildDescription description;
                    if (!ParseSceneDescription(text, description, e)) return false;
                    bytes = BuildSceneResource(description);
                    return true;
                  });
  // Short-circuits: the collision folder is not touched when a scene resource failed, which keeps
  // the first error message.
  return resources && BuildFolder(fs::path(sample) / "collision", meshes, ".cpx", error,
                                  [](const std::string& text, std::vector<uint8_t>& bytes, std::string& e) {
                                    CFmtCookedMesh mesh;
                                    if (!CFmtCookedMeshWriter::Parse(text, mesh, e)) return false;
                                    bytes = CFmtCookedMeshWriter::Write(mesh);
                                    return true;
                                  });
}

// Three BuildFolder passes chained with &&, so figures come before clips and clips before
// bindings, and a failed pass stops the later ones. Each of the three source folders must exist,
// because BuildFolder fails on one it cannot open.
bool BuildCharacterSample(const std::string& sample, const std::string& data, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path characters = fs::path(data) / "character";
  const fs::path configs = fs::path(data) / "configs";
  std::error_code ec;
  fs::create_directories(characters, ec);
  fs::create_directories(configs, ec);
  return BuildFolder(fs::path(sample) / "character", characters, ".crf", error,
                     [](const std::string& text, std::vector<uint8_t>& bytes, std::string& e) {
                       SceneBuildDescription description;
                       if (!ParseSceneDescription(text, description, e)) return false;
                       bytes = BuildSceneResource(description);
                       return true;
                     }) &&
         BuildFolder(fs::path(sample) / "character" / "clips", characters, ".caf", error,
                     [](const std::string& text, std::vector<uint8_t>& bytes, std::string& e) {
                       SceneBuildClip clip;
                       if (!ParseClipDescription(text, clip, e)) return false;
                       bytes = BuildClipFile(clip);
                       return true;
                     }) &&
         BuildFolder(
             fs::path(sample) / "configs", configs, ".bom", error,
             [](const std::string& text, std::vector<uint8_t>& bytes, std::string& e) {
               // The longer suffix is needed because the configs folder also holds plain lists
               // such as main_templates.txt, which the default ".txt" would pick up and try to
               // parse as bindings.
               CFmtRagdollBinding binding;
               if (!CFmtRagdollBindingWriter::Parse(text, binding, e)) return false;
               bytes = CFmtRagdollBindingWriter::Write(binding, false);
               return true;
             },
             ".bom.txt");
}

bool BuildTerrainSample(const std::string& sample, const std::string& data, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string text;
  std::vector<CTerrainBuildImage> images;
  // The source is optional: without it images stays empty and the final call gets an empty list.
  if (ReadText(fs::path(sample) / "terrain" / "main_ground.txt", text)) {
    std::vector<CFmtGroundMaterial> materials;
    fs::create_directories(fs::path(data) / "configs", ec);
    // One parse fills both materials and images; the materials are written here and the pictures
    // after the block.
    if (!TerrainBuild::ParseGroundMaterials(text, materials, images, error) ||
        !WriteBytes(fs::path(data) / "configs" / "main.deg",
                    CFmtTerrainWriter::WriteGroundMaterials(materials)))
      return false;
  }
  return TerrainBuild::WriteImages(images, (fs::path(data) / "textures").string(), error);
}
