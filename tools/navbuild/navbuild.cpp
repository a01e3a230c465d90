// navbuild: reads a scene description of boxes, off-mesh links and an optional height field, and writes
// the navigation file (u32 version 3, then the 'MSET' tile set) the level loader reads.
//
//   navbuild [--big-endian] scene.txt out.nav
//
// The scene lines are those of ReadNavBuildScene (CNavBuild.h).
#include <fstream>
#include <iostream>
#include <string>

#include "tools/navbuild/CNavBuild.h"

int main(int argc, char** argv) {
  bool big = false;
  int arg = 1;
  if (arg < argc && std::string(argv[arg]) == "--big-endian") {
    big = true;
    ++arg;
  }
  if (argc - arg != 2) {
    std::cerr << "usage: navbuild [--big-endian] scene.txt out.nav\n";
    return 2;
  }
  std::ifstream in(argv[arg]);
  if (!in) {
    std::cerr << "navbuild: cannot read " << argv[arg] << "\n";
    return 1;
  }
  CNavBuild build;
  CNavBuildSettings settings;
  std::string error;
  if (!ReadNavBuildScene(in, build, settings, error)) {
    std::cerr << "navbuild: " << argv[arg] << ":" << error << "\n";
    return 1;
  }
  const std::vector<uint8_t> bytes = build.BuildNavigationFile(settings, big);
  if (bytes.empty()) {
    std::cerr << "navbuild: no navigation mesh could be built\n";
    return 1;
  }
  std::ofstream out(argv[arg + 1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "navbuild: cannot write " << argv[arg + 1] << "\n";
    return 1;
  }
  return 0;
}
