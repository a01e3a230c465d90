// imagebuild description.txt out.tga|out.png|out.dds
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/imagebuild/CImageBuild.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: imagebuild description.txt out.tga|out.png|out.dds\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  ImageBuild::Image image;
  std::string error;
  if (!in || !ImageBuild::Parse(text.str(), &image, &error)) {
    std::fprintf(stderr, "imagebuild: %s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  const std::string target = argv[2];
  auto endsWith = [&target](const char* extension) {
    return target.size() > 4 && target.compare(target.size() - 4, 4, extension) == 0;
  };
  const std::vector<uint8_t> bytes = endsWith(".png")   ? ImageBuild::WritePng(image)
                                     : endsWith(".dds") ? ImageBuild::WriteDds(image)
                                                        : ImageBuild::WriteTga(image);
  if (bytes.empty()) {
    std::fprintf(stderr, "imagebuild: %s: %s\n", argv[1],
                 image.faces == 6 ? "a cube map is written as .dds only" : "cannot encode the picture");
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "imagebuild: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
