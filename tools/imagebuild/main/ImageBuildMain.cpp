// imagebuild description.txt out.tga|out.png|out.dds
// imagebuild --tiles N description.txt prefix   the picture cut into N x N DDS tiles
// "prefix<column>_<row>.dds"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/imagebuild/CImageBuild.h"

namespace {

// Loads a description file whole and hands it to Parse, printing the reason itself on failure, so
// callers just pick the exit code.
bool Read(const char* path, ImageBuild::Image& image) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  // The stream is tested before parsing, so a file that did not open leaves error empty and is
  // reported as "cannot read", while a refused description shows Parse's own message.
  if (!in || !ImageBuild::Parse(text.str(), &image, &error)) {
    std::fprintf(stderr, "imagebuild: %s: %s\n", path, error.empty() ? "cannot read" : error.c_str());
    return false;
  }
  return true;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "imagebuild: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

int Tiles(const char* count, const char* description, const std::string& prefix) {
  char* end = nullptr;
  const long n = std::strtol(count, &end, 10);
  // Text after the digits, as in "4x", leaves end short of the terminator; an empty argument gives
  // 0 and fails the range check. The range is the one CutTiles accepts.
  if (*end != '\0' || n < 1 || n > 16) {
    std::fprintf(stderr, "imagebuild: --tiles needs a count of 1 to 16, not '%s'\n", count);
    return 2;
  }
  ImageBuild::Image image;
  if (!Read(description, image)) return 1;
  const std::vector<ImageBuild::Image> tiles = ImageBuild::CutTiles(image, int(n));
  // The count has already passed its check, so an empty result is blamed on the picture.
  if (tiles.empty()) {
    std::fprintf(stderr, "imagebuild: %s: a flat picture whose sides divide by %ld is needed for tiles\n",
                 description, n);
    return 1;
  }
  for (int column = 0; column < n; ++column)
    for (int row = 0; row < n; ++row) {
      // Tiles come column by column: with n = 2, tiles[2] is column 1, row 0 and goes to
      // "prefix1_0.dds". The first failed write ends the run, and tiles written before it stay on
      // disk.
      const std::string path = prefix + std::to_string(column) + "_" + std::to_string(row) + ".dds";
      if (!Write(path, ImageBuild::WriteDds(tiles[size_t(column * n + row)]))) return 1;
    }
  return 0;
}

}  // namespace

// Exit codes: 2 for a command line that cannot be used, 1 when reading, encoding or writing fails,
// 0 on success.
int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--tiles") return Tiles(argv[2], argv[3], argv[4]);
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: imagebuild description.txt out.tga|out.png|out.dds\n"
                 "       imagebuild --tiles N description.txt prefix\n");
    return 2;
  }
  ImageBuild::Image image;
  if (!Read(argv[1], image)) return 1;
  const std::string target = argv[2];
  auto endsWith = [&target](const char* extension) {
    // The length test also keeps size() - 4 from wrapping around on short names. The comparison is
    // case-sensitive, so "a.PNG" falls through to TGA like any other ending.
    return target.size() > 4 && target.compare(target.size() - 4, 4, extension) == 0;
  };
  const std::vector<uint8_t> bytes = endsWith(".png")   ? ImageBuild::WritePng(image)
                                     : endsWith(".dds") ? ImageBuild::WriteDds(image)
                                                        : ImageBuild::WriteTga(image);
  // The encoders report refusal by returning no bytes. Checking this before Write leaves an
  // existing target file untouched.
  if (bytes.empty()) {
    std::fprintf(stderr, "imagebuild: %s: %s\n", argv[1],
                 image.faces == 6 ? "a cube map is written as .dds only" : "cannot encode the picture");
    return 1;
  }
  return Write(argv[2], bytes) ? 0 : 1;
}
