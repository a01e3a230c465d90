/*
 * Converts a sample's text sources into the binary files of a data folder. Effects are parsed and
 * written first, and the texture names found in their text then decide which picture descriptions
 * are built as TGA. DDS pictures take a separate path that converts each description in its own
 * folder, whether or not an effect names it. Both builders stop at the first failure and leave the
 * files written so far.
 */
#include "tools/visualwriter/CEffectSampleBuild.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "tools/effectwriter/CFmtEffectWriter.h"
#include "tools/imagebuild/CImageBuild.h"
#include "tools/visualwriter/SampleFiles.h"

namespace {

using SampleFiles::ReadText;
using SampleFiles::WriteBytes;

// The picture names after each "texture" word of a source, without their extensions.
void CollectTextureNames(const std::string& text, std::set<std::string>& names) {
  std::istringstream words(text);
  std::string word, previous;
  while (words >> word) {
    // Works on bare words and knows nothing of the effect grammar. "texture fx/smoke.tga" adds
    // "smoke", and the set keeps a picture shared by several effects from being built twice.
    if (previous == "texture") names.insert(std::filesystem::path(word).stem().string());
    previous = word;
  }
}

}  // namespace

bool BuildEffectSample(const std::string& sample, const std::string& data, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path sources = fs::path(sample) / "effects";
  // A sample without effects is a success, not an error.
  if (!fs::is_directory(sources)) return true;
  std::error_code ec;
  fs::create_directories(fs::path(data) / "effects", ec);
  std::set<std::string> textures;
  for (const auto& entry : fs::directory_iterator(sources, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    std::string text;
    CFmtEffectFile file;
    if (!ReadText(entry.path(), text) || !CFmtEffectWriter::Parse(text, file, error)) {
      error = entry.path().string() + ": " + (error.empty() ? "cannot read" : error);
      return false;
    }
    const std::string bytes = CFmtEffectWriter::Write(file);
    if (!WriteBytes(fs::path(data) / "effects" / (entry.path().stem().string() + ".eff"), bytes.data(),
                    bytes.size())) {
      error = "cannot write " + entry.path().stem().string() + ".eff";
      return false;
    }
    CollectTextureNames(text, textures);
  }
  // A folder that cannot be opened gives an empty loop instead of an exception, so the failure
  // shows only in ec.
  if (ec) {
    error = "cannot list " + sources.string();
    return false;
  }
  // The pictures the effects' materials name, where the sample describes them.
  fs::create_directories(fs::path(data) / "textures", ec);
  for (const std::string& name : textures) {
    const fs::path source = fs::path(sample) / "images" / (name + ".txt");
    std::string text;
    // A picture without a readable description is skipped, not reported: an effect may name
    // textures that the sample does not describe. A description that is read but does not parse
    // still fails the build.
    if (!ReadText(source, text)) continue;
    ImageBuild::Image image;
    if (!ImageBuild::Parse(text, &image, &error)) {
      error = source.string() + ": " + error;
      return false;
    }
    const std::vector<uint8_t> tga = ImageBuild::WriteTga(image);
    if (!WriteBytes(fs::path(data) / "textures" / (name + ".tga"), reinterpret_cast<const char*>(tga.data()),
                    tga.size())) {
      error = "cannot write " + name + ".tga";
      return false;
    }
  }
  return true;
}

// Succeeds without writing when the sample has no images/dds folder. Only regular files ending in
// .txt directly in that folder are taken; subfolders are not searched.
bool BuildDdsPictureSample(const std::string& sample, const std::string& data, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path sources = fs::path(sample) / "images" / "dds";
  if (!fs::is_directory(sources)) return true;
  std::error_code ec;
  fs::create_directories(fs::path(data) / "textures", ec);
  for (const auto& entry : fs::directory_iterator(sources, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    std::string text;
    ImageBuild::Image image;
    if (!ReadText(entry.path(), text) || !ImageBuild::Parse(text, &image, &error)) {
      error = entry.path().string() + ": " + (error.empty() ? "cannot read" : error);
      return false;
    }
    const std::vector<uint8_t> dds = ImageBuild::WriteDds(image);
    const std::string name = entry.path().stem().string() + ".dds";
    if (!WriteBytes(fs::path(data) / "textures" / name, reinterpret_cast<const char*>(dds.data()),
                    dds.size())) {
      error = "cannot write " + name;
      return false;
    }
  }
  // Reached with ec set when the folder could not be opened and the loop therefore had nothing to
  // do.
  if (ec) error = "cannot list " + sources.string();
  return !ec;
}
