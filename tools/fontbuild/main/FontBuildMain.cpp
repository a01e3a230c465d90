// fontbuild FONT.ttf OUT.jff PAGE_NAME OUT_PAGE.tga SIZE...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/fontbuild/CFontBuild.h"

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: fontbuild FONT.ttf OUT.jff PAGE_NAME OUT_PAGE.tga SIZE...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  // A font file that cannot be opened yields no bytes, which Build rejects as not a TrueType font.
  const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int> sizes;
  for (int i = 5; i < argc; ++i) {
    // atoi gives 0 for text without a leading number, so the range test refuses that too.
    const int size = std::atoi(argv[i]);
    if (size < 4 || size > 200) {
      std::fprintf(stderr, "fontbuild: size %s outside 4..200\n", argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  std::string jff, error;
  ImageBuild::Image page;
  // argv[3] is only the name stored in the font; the page itself goes to argv[4]. Both files are
  // written after Build succeeds, so a failure leaves existing ones alone.
  if (!FontBuild::Build(ttf, sizes, argv[3], &jff, &page, &error)) {
    std::fprintf(stderr, "fontbuild: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> tga = ImageBuild::WriteTga(page);
  std::ofstream(argv[2], std::ios::binary).write(jff.data(), std::streamsize(jff.size()));
  std::ofstream(argv[4], std::ios::binary)
      .write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  return 0;
}
