// visualbuild DESCRIPTION OUTPUT [TEXTURES]: a level's whole visual section (heightfield, light scene,
// water, ambient sounds, terrain, volume effects, groups) from its readable description and the sources it
// names beside it, the terrain's pictures written to TEXTURES (beside OUTPUT when not given).
// visualbuild --ambient DESCRIPTION OUTPUT: the ambient sound part alone.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/formats/CFmtAmbientSectionWriter.h"
#include "tools/visualwriter/CTerrainBuild.h"
#include "tools/visualwriter/CVisualLevelBuild.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  const bool ambient = argc == 4 && std::string(argv[1]) == "--ambient";
  if (argc != 3 && argc != 4) {
    std::fprintf(
        stderr,
        "usage: visualbuild DESCRIPTION OUTPUT [TEXTURES] | visualbuild --ambient DESCRIPTION OUTPUT\n");
    return 2;
  }
  if (ambient) ++argv;
  const std::string description = argv[1], output = argv[2];
  std::ifstream in(description, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "visualbuild: cannot read %s\n", description.c_str());
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bytes;
  std::string error;
  bool built = false;
  if (ambient) {
    CFmtAmbientSection section;
    built = CFmtAmbientSectionWriter::Parse(text, section, error);
    if (built) bytes = CFmtAmbientSectionWriter::Write(section);
  } else {
    std::vector<CTerrainBuildImage> images;
    built = BuildVisualSection(text, FolderOf(description), bytes, images, error) &&
            TerrainBuild::WriteImages(images, argc == 4 ? argv[3] : FolderOf(output), error);
  }
  if (!built) {
    std::fprintf(stderr, "visualbuild: %s: %s\n", description.c_str(), error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}
