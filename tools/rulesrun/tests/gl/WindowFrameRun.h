// The driver's window runs that save chosen moments through the game camera, as the GL tests share them.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/shared/SharedRun.h"

// What a GL run's set-up and its readers start with: an X server (Xvfb when none is there) and the GL face.
#define EF_REQUIRE_GL_RUN() \
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face")

// Unpaced, in a window, the frames at the given seconds into the run's own folder.
inline bool WindowFrameRun(SharedRun::SPlay& play, std::vector<float> at) {
  play.options.window = true;
  play.options.paced = false;
  play.options.framesAt = std::move(at);
  play.options.outFolder = play.folder;
  return true;
}

// The window's size for the runs that draw every frame of a whole fight on the software GL face, and the
// runs whose frames are set beside theirs: the rasteriser's cost per frame grows with the pixels, and at a
// third of the game's 800 by 600 a side, in the same shape (what is in view stays the same), such a fight
// fits the time one test may take. Back to what it was once the run is played.
inline void SmallWindow(SharedRun::SPlay& play) {
  D3D9Rec::Script& script = D3D9Rec::CurrentScript();
  const int width = script.clientWidth, height = script.clientHeight;
  script.clientWidth = 256;
  script.clientHeight = 192;
  play.after.push_back([width, height](const RulesRun::SRunResult&) {
    D3D9Rec::CurrentScript().clientWidth = width;
    D3D9Rec::CurrentScript().clientHeight = height;
  });
}

// A frame's log line: "frame PATH camera X Y Z forward X Y Z fov F".
struct SFrameLine {
  std::string path;
  CMatVector3 eye, forward;
  float fov = 0.0f;
};

inline std::vector<SFrameLine> FrameLines(const std::vector<std::string>& log) {
  std::vector<SFrameLine> frames;
  for (const std::string& line : log) {
    if (line.rfind("frame ", 0) != 0) continue;
    SFrameLine f;
    char path[512] = {};
    if (std::sscanf(line.c_str(), "frame %511s camera %f %f %f forward %f %f %f fov %f", path, &f.eye.x,
                    &f.eye.y, &f.eye.z, &f.forward.x, &f.forward.y, &f.forward.z, &f.fov) != 8)
      continue;
    f.path = path;
    frames.push_back(std::move(f));
  }
  return frames;
}
