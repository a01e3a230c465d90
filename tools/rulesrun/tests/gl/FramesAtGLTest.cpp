// The assault's frames through the game's own camera on the GL face: each chosen time is saved as a
// picture named by it, drawn from the camera the run reports for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "cmake/GLTestHarness.h"
#include "game/visual/terrain/tests/TerrainShaderReference.h"
#include "code_shared/base/CMatMatrix44.h"
#include "engine/display/CDspViewParameters.h"
#include "game/logic/strategic/CSystem.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/gl/ScenarioFrames.h"

namespace {

namespace ref = terrain_reference;

using namespace scenario_frames;

uint32_t Rgb(const ref::V3& c) {
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
}

// The colour within the tolerance at the pixel or one of its neighbours (the stone's joints run between).
bool NearSomewhere(const SFrame& f, int x, int y, uint32_t expected, int tolerance) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const uint32_t c = PixelAt(f, x + dx, y + dy);
      bool near = true;
      for (int shift : {16, 8, 0})
        near = near && std::abs(int((c >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) <= tolerance;
      if (near) return true;
    }
  return false;
}

TEST(FramesAtGLTest, EachChosenMomentIsSavedThroughTheGameCamera) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(ReadSampleScenario("harbour-assault.txt", scenario, error)) << error;
  std::string folder = TestPicturePath("FramesAtGLTest", "frames");
  folder.resize(folder.size() - 4);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  RulesRun::SRunOptions options;
  ASSERT_TRUE(RulesRun::ParseFrameTimes("2,10,30", options.framesAt, error)) << error;
  options.outFolder = folder;
  // The level step in which each frame appeared: the frames are the level clock's times apart.
  std::vector<uint32_t> steps;
  uint32_t step = 0;
  options.afterStep = [&](Logic::BK::CSystem&) {
    ++step;
    if (steps.size() < options.framesAt.size() &&
        std::filesystem::exists(folder + "/" + RulesRun::FrameFileName(options.framesAt[steps.size()])))
      steps.push_back(step);
  };
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_NEAR(double(steps[1] - steps[0]), 8.0 * 60.0, 1.0);
  EXPECT_NEAR(double(steps[2] - steps[1]), 20.0 * 60.0, 1.0);

  const std::vector<SFrame> frames = ReadFrames(result.log);
  ASSERT_EQ(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(frames[i].path, folder + "/" + RulesRun::FrameFileName(options.framesAt[i]));

  // Each frame is drawn from the camera it names, which follows the squad: where that camera projects points
  // of the quay's top, a good share of the frame shows the stone under the sky light (the rest falls on
  // joints, markings, the basin and the soldiers), and the customs shed's south wall, where it is in view, is
  // far brighter than the ground. (The sky light and stone as the terrain's own picture test has them.)
  const ref::V3 sky = {0.4296875f, 0.4453125f, 0.59765625f};
  const uint32_t stone = Rgb({118 / 255.0f * sky[0], 112 / 255.0f * sky[1], 104 / 255.0f * sky[2]});
  for (const SFrame& f : frames) {
    ASSERT_EQ(f.width, 800) << f.path;
    ASSERT_EQ(f.height, 600) << f.path;
    int projected = 0, onStone = 0, gx = -1, gy = -1;
    for (float x = 0.0f; x <= 300.0f; x += 10.0f)
      for (float z = -100.0f; z <= 300.0f; z += 10.0f) {
        int px = 0, py = 0;
        if (!Project(f, CMatVector3(x, 0.0f, z), px, py)) continue;
        ++projected;
        if (NearSomewhere(f, px, py, stone, 3)) {
          ++onStone;
          gx = px;
          gy = py;
        }
      }
    EXPECT_GE(projected, 20) << f.path;
    EXPECT_GE(onStone * 4, projected) << f.path << ": " << onStone << " of " << projected << " quay points on stone";
    int wx = 0, wy = 0;
    if (gx >= 0 && Project(f, CMatVector3(88.0f, 5.0f, 119.5f), wx, wy))
      EXPECT_GT(Luminance(f, wx, wy), Luminance(f, gx, gy) + 150) << f.path << " wall at " << wx << "," << wy;
  }
}

// A frame that cannot be written ends the run as a failure that names it.
TEST(FramesAtGLTest, AFrameThatCannotBeWrittenFailsTheRun) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(ReadSampleScenario("harbour-view.txt", scenario, error)) << error;
  // A folder below a plain file cannot be made.
  const std::string file = TestPicturePath("FramesAtGLTest", "not-a-folder");
  std::ofstream(file) << "x";
  RulesRun::SRunOptions options;
  options.framesAt = {0.5f};
  options.outFolder = file + "/frames";
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot write " + options.outFolder + "/frame-0.5.png"), std::string::npos) << result.error;
}

}  // namespace
