// The driver's window run that saves chosen moments through the game camera, as the GL tests start it.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "tools/rulesrun/CRulesRun.h"

// Unpaced, in a window, the frames at the given seconds into the test's own picture folder, emptied first
// so that no frame of an earlier run is read as this one's.
inline RulesRun::SRunOptions WindowFrameRun(const char* test, const char* name, std::vector<float> at) {
  std::string folder = TestPicturePath(test, name);
  folder.resize(folder.size() - 4);  // the picture path's ".png"
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  RulesRun::SRunOptions options;
  options.window = true;
  options.paced = false;
  options.framesAt = std::move(at);
  options.outFolder = folder;
  return options;
}
