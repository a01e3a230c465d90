// levelwriter: turns a readable level description (CLevelDescription.h) into the logic section of a
// level, with the navigation file it names embedded.
//
//   levelwriter [--big-endian] description.txt out.logic [navigation folder]
//   levelwriter --level [--version N] visual.section level.entities section.logic out.lvl
//
// The navigation file is looked up in the folder given, else beside the description. With --level it
// puts a whole level file together from its written parts: the entity file's version byte becomes the
// level's, unless --version asks for another one (0: no logic section; below 2: no flag byte per entity).
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/levelwriter/CLevelDescription.h"
#include "tools/levelwriter/CLevelFileWriter.h"

namespace {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int WriteLevelFile(char** parts, int version) {
  CLevelFileParts level;
  std::vector<uint8_t> entities;
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t>& bytes = i == 0 ? level.visual : i == 1 ? entities : level.logic;
    if (!ReadWholeFile(parts[i], bytes)) {
      std::cerr << "levelwriter: cannot read " << parts[i] << "\n";
      return 1;
    }
  }
  if (!CLevelFileWriter::TakeEntityFile(entities, level)) {
    std::cerr << "levelwriter: " << parts[1] << " is empty\n";
    return 1;
  }
  if (version >= 0 && !CLevelFileWriter::SetVersion(level, uint8_t(version))) {
    std::cerr << "levelwriter: " << parts[1] << " does not hold whole entity records\n";
    return 1;
  }
  const std::vector<uint8_t> bytes = CLevelFileWriter::Write(level);
  std::ofstream out(parts[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "levelwriter: cannot write " << parts[3] << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--level") return WriteLevelFile(argv + 2, -1);
  if (argc == 8 && std::string(argv[1]) == "--level" && std::string(argv[2]) == "--version") {
    const std::string version = argv[3];
    if (version != "0" && version != "1" && version != "2") {
      std::cerr << "levelwriter: version " << version << " is not 0, 1 or 2\n";
      return 2;
    }
    return WriteLevelFile(argv + 4, version[0] - '0');
  }
  bool big = false;
  int arg = 1;
  if (arg < argc && std::string(argv[arg]) == "--big-endian") {
    big = true;
    ++arg;
  }
  if (argc - arg != 2 && argc - arg != 3) {
    std::cerr
        << "usage: levelwriter [--big-endian] description.txt out.logic [navigation folder]\n"
           "       levelwriter --level [--version N] visual.section level.entities section.logic out.lvl\n";
    return 2;
  }
  const std::string descriptionPath = argv[arg];
  std::ifstream file(descriptionPath, std::ios::binary);
  if (!file) {
    std::cerr << "levelwriter: cannot read " << descriptionPath << "\n";
    return 1;
  }
  std::stringstream text;
  text << file.rdbuf();
  CLevelDescription description;
  std::string error;
  if (!ReadLevelDescription(text.str(), description, error)) {
    std::cerr << "levelwriter: " << descriptionPath << ": " << error << "\n";
    return 1;
  }
  if (!description.navigationFile.empty()) {
    std::string folder = argc - arg == 3 ? std::string(argv[arg + 2]) : std::string();
    if (folder.empty()) {
      const size_t slash = descriptionPath.find_last_of("/\\");
      folder = slash == std::string::npos ? "." : descriptionPath.substr(0, slash);
    }
    const std::string path = folder + "/" + description.navigationFile;
    std::ifstream nav(path, std::ios::binary);
    if (!nav) {
      std::cerr << "levelwriter: cannot read " << path << "\n";
      return 1;
    }
    description.section.navigation.assign(std::istreambuf_iterator<char>(nav),
                                          std::istreambuf_iterator<char>());
  }
  const std::vector<uint8_t> bytes = CLevelSectionWriter::Write(description.section, big);
  std::ofstream out(argv[arg + 1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "levelwriter: cannot write " << argv[arg + 1] << "\n";
    return 1;
  }
  return 0;
}
