// levelwriter: turns a readable level description (CLevelDescription.h) into the logic section of a
// level, with the navigation file it names embedded.
//
//   levelwriter [--big-endian] description.txt out.logic [navigation folder]
//
// The navigation file is looked up in the folder given, else beside the description.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/levelwriter/CLevelDescription.h"

int main(int argc, char** argv) {
  bool big = false;
  int arg = 1;
  if (arg < argc && std::string(argv[arg]) == "--big-endian") {
    big = true;
    ++arg;
  }
  if (argc - arg != 2 && argc - arg != 3) {
    std::cerr << "usage: levelwriter [--big-endian] description.txt out.logic [navigation folder]\n";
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
    description.section.navigation.assign(std::istreambuf_iterator<char>(nav), std::istreambuf_iterator<char>());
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
