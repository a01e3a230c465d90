// navbuild: reads a scene description of boxes, off-mesh links and an optional height field, and writes
// the navigation file (u32 version 3, then the 'MSET' tile set) the level loader reads.
//
//   navbuild [--big-endian] scene.txt out.nav
//
// Scene lines (world units, '#' starts a comment):
//   cell <size> <height> | agent <height> <radius> <climb> | tile <cells>
//   box <minx> <miny> <minz> <maxx> <maxy> <maxz> [area] [solid]
//   link <sx> <sy> <sz> <ex> <ey> <ez> [radius] [user id]
//   heightfield <columns> <rows> <origin x> <origin z> <spacing> <base y> <heights...>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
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
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    bool ok = true;
    if (word == "cell") {
      ok = static_cast<bool>(words >> settings.cellSize >> settings.cellHeight);
    } else if (word == "agent") {
      ok = static_cast<bool>(words >> settings.agentHeight >> settings.agentRadius >> settings.agentClimb);
    } else if (word == "tile") {
      ok = static_cast<bool>(words >> settings.tileCells);
    } else if (word == "box") {
      CNavBuildBox box;
      ok = static_cast<bool>(words >> box.min[0] >> box.min[1] >> box.min[2] >> box.max[0] >> box.max[1] >>
                             box.max[2]);
      int area = 1;
      std::string solid;
      if (ok && words >> area) box.area = static_cast<uint8_t>(area & 63);
      if (ok && words >> solid) box.walkable = solid != "solid";
      build.AddBox(box);
    } else if (word == "link") {
      CNavBuildOffMeshLink link;
      ok = static_cast<bool>(words >> link.start[0] >> link.start[1] >> link.start[2] >> link.end[0] >>
                             link.end[1] >> link.end[2]);
      if (ok) words >> link.radius >> link.userId;
      build.AddOffMeshLink(link);
    } else if (word == "heightfield") {
      int columns = 0, rows = 0;
      float ox = 0, oz = 0, spacing = 0, base = 0;
      ok = static_cast<bool>(words >> columns >> rows >> ox >> oz >> spacing >> base) && columns > 1 &&
           rows > 1 && columns <= 4096 && rows <= 4096;
      std::vector<float> heights;
      float h;
      while (ok && words >> h) heights.push_back(h);
      ok = ok && heights.size() == static_cast<size_t>(columns) * rows;
      if (ok) build.SetHeightField(columns, rows, ox, oz, spacing, base, std::move(heights));
    } else {
      ok = false;
    }
    if (!ok) {
      std::cerr << "navbuild: " << argv[arg] << ":" << lineNo << ": cannot read \"" << word << "\"\n";
      return 1;
    }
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
