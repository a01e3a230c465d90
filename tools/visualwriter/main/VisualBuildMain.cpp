// visualbuild [--ambient] DESCRIPTION OUTPUT: a level's visual section (heightfield, light scene, water),
// or with --ambient its ambient sound section, from its readable description.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/formats/CFmtAmbientSectionWriter.h"
#include "tools/visualwriter/CVisualLevelBuild.h"

int main(int argc, char** argv) {
  const bool ambient = argc == 4 && std::string(argv[1]) == "--ambient";
  if (argc != 3 && !ambient) {
    std::fprintf(stderr, "usage: visualbuild [--ambient] DESCRIPTION OUTPUT\n");
    return 2;
  }
  if (ambient) ++argv;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "visualbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bytes;
  std::string error;
  CFmtAmbientSection section;
  const bool built = ambient ? CFmtAmbientSectionWriter::Parse(text, section, error) : BuildVisualLevel(text, bytes, error);
  if (ambient && built) bytes = CFmtAmbientSectionWriter::Write(section);
  if (!built) {
    std::fprintf(stderr, "visualbuild: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}
