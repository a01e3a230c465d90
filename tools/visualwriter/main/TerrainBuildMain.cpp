// terrainbuild ground|level SOURCE OUTPUT TEXTURES: a configuration's ground materials (".deg") or a level's
// terrain section from its readable description, with the pictures it names written to TEXTURES.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/visualwriter/CTerrainBuild.h"

// Runs as a chain on ok: parse, write the pictures, write the output, each step only if the one
// before succeeded. Failures after the source is read meet in one message at the end and exit with
// 1, an unknown kind included; 2 is kept for a wrong argument count.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: terrainbuild ground|level SOURCE OUTPUT TEXTURES\n");
    return 2;
  }
  const std::string kind = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "terrainbuild: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  std::vector<CTerrainBuildImage> images;
  std::vector<uint8_t> bytes;
  // Starts false so that an unknown kind, which sets only the error text, falls through to the
  // failure report.
  bool ok = false;
  if (kind == "ground") {
    std::vector<CFmtGroundMaterial> materials;
    ok = TerrainBuild::ParseGroundMaterials(text, materials, images, error);
    if (ok) bytes = CFmtTerrainWriter::WriteGroundMaterials(materials);
  } else if (kind == "level") {
    CFmtTerrainWorld world;
    ok = TerrainBuild::ParseTerrain(text, world, images, error);
    if (ok) bytes = CFmtTerrainWriter::WriteWorld(world);
  } else {
    error = "the kind is ground or level";
  }
  // Pictures go first, so when one cannot be written OUTPUT is not opened and keeps its earlier
  // content.
  if (ok) ok = TerrainBuild::WriteImages(images, argv[4], error);
  if (ok) {
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ok = bool(out);
    if (!ok) error = std::string("cannot write ") + argv[3];
  }
  if (!ok) {
    std::fprintf(stderr, "terrainbuild: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
