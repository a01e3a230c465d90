// Build step of the launcher: its title picture (bitmap 145) and its icon (icon 1, one image per size)
// from image descriptions, as PNGs in a C++ source that registers them as the program's resources.
// usage: launcher_images <output.cpp> <picture.txt> <icon.txt>...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/imagebuild/CImageBuild.h"
#include "tools/textbuild/CTextSource.h"

namespace {

bool BuildPng(const char* path, std::string* png) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  ImageBuild::Image image;
  std::string error;
  if (!in || !ImageBuild::Parse(text.str(), &image, &error)) {
    std::fprintf(stderr, "launcher_images: %s: %s\n", path, error.empty() ? "cannot read" : error.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes = ImageBuild::WritePng(image);
  if (bytes.empty()) return false;
  png->assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: launcher_images <output.cpp> <picture.txt> <icon.txt>...\n");
    return 2;
  }
  std::string picture;
  if (!BuildPng(argv[2], &picture)) return 1;
  // The icon's images one after the other, each after its byte count (32 bits, little-endian).
  std::string icon;
  for (int i = 3; i < argc; ++i) {
    std::string png;
    if (!BuildPng(argv[i], &png)) return 1;
    const uint32_t size = static_cast<uint32_t>(png.size());
    for (int shift = 0; shift < 32; shift += 8) icon += static_cast<char>((size >> shift) & 0xFF);
    icon += png;
  }
  std::ofstream out(argv[1]);
  out << EmbedBytes(picture, "kLauncherPicture", "launcher/resources/images/title.txt")
      << EmbedBytes(icon, "kLauncherIcon", "launcher/resources/images/icon*.txt")
      << "\n#include \"launcher/CWinSetupApp.h\"\n#include \"platform/win32/WinResource.h\"\n\n"
         "void RegisterLauncherImages() {\n"
         "  Win32::AddResource(\"BITMAP\", 145, kLauncherPicture, kLauncherPictureSize);\n"
         "  Win32::AddResource(\"ICON\", 1, kLauncherIcon, kLauncherIconSize);\n}\n";
  return out ? 0 : 1;
}
