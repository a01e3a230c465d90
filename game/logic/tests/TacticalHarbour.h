// The sample harbour for tests and benchmarks: its navigation scene and the sample characters read from
// the source tree (EF_SOURCE_DIR, or the working folder).
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/navbuild/CNavBuild.h"

namespace LogicTest {

inline std::string SampleSourcePath(const std::string& relative) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  return std::string(root ? root : ".") + "/sample/" + relative;
}

inline std::string ReadSampleText(const std::string& relative) {
  std::ifstream in(SampleSourcePath(relative), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// False when the scene cannot be read.
inline bool ReadHarbourScene(CNavBuild& build, CNavBuildSettings& settings) {
  std::istringstream scene(ReadSampleText("levels/harbour/harbour.txt"));
  std::string error;
  return !scene.str().empty() && ReadNavBuildScene(scene, build, settings, error);
}

}  // namespace LogicTest
