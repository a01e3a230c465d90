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
#include "code_shared/base/CMatMatrix44.h"
#include "engine/display/CDspViewParameters.h"
#include "game/logic/strategic/CSystem.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/gl/HarbourQuayLight.h"

namespace {

namespace ref = terrain_reference;

struct SFrame {
  std::string path;
  CMatVector3 eye, forward;
  float fov = 0.0f;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The frame's pixel where the camera projects the point, false behind the camera or off the picture.
bool Project(const SFrame& f, const CMatVector3& p, int& x, int& y) {
  return harbour_picture::Project(f.eye, f.forward, f.fov, f.width, f.height, p, x, y);
}

uint32_t Rgb(const ref::V3& c) {
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
}

uint32_t PixelAt(const SFrame& f, int x, int y) {
  const size_t i = (size_t(y) * size_t(f.width) + size_t(x)) * 3;
  return (uint32_t(f.rgb[i]) << 16) | (uint32_t(f.rgb[i + 1]) << 8) | f.rgb[i + 2];
}

int Luminance(const SFrame& f, int x, int y) {
  const uint32_t c = PixelAt(f, x, y);
  return int(c >> 16) + int((c >> 8) & 0xFF) + int(c & 0xFF);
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

bool ReadSampleScenario(const std::string& name, RulesRun::SScenario& scenario, std::string& error) {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return RulesRun::ParseScenario(text.str(), scenario, error);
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

  std::vector<SFrame> frames;
  for (const std::string& line : result.log) {
    if (line.rfind("frame ", 0) != 0) continue;
    SFrame f;
    char path[512] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "frame %511s camera %f %f %f forward %f %f %f fov %f", path, &f.eye.x, &f.eye.y,
                          &f.eye.z, &f.forward.x, &f.forward.y, &f.forward.z, &f.fov),
              8)
        << line;
    f.path = path;
    int channels = 0;
    stbi_uc* data = stbi_load(f.path.c_str(), &f.width, &f.height, &channels, 3);
    ASSERT_NE(data, nullptr) << f.path;
    f.rgb.assign(data, data + size_t(f.width) * size_t(f.height) * 3);
    stbi_image_free(data);
    frames.push_back(std::move(f));
  }
  ASSERT_EQ(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(frames[i].path, folder + "/" + RulesRun::FrameFileName(options.framesAt[i]));

  // Each frame is drawn from the camera it names, which follows the squad: where that camera projects points
  // of the quay's top, a good share of the frame shows the stone under the quay's light maps (the rest falls
  // on joints, markings, the edges of the maps' painted areas and the soldiers), and the customs shed's south
  // wall, where it is in view, is far brighter than the ground. (The light and stone as the harbour's
  // picture test has them.)
  const auto stone = [](float x, float z) {
    const ref::V4 page = harbour_picture::QuayLightMap(false, x, z);
    return Rgb(ref::FinalLightMappedLit(harbour_picture::QuayStone(), page, page, 0.0f, {0, 0, 0}, {0, 0, 0}));
  };
  for (const SFrame& f : frames) {
    ASSERT_EQ(f.width, 800) << f.path;
    ASSERT_EQ(f.height, 600) << f.path;
    int projected = 0, onStone = 0, gx = -1, gy = -1;
    for (float x = 0.0f; x <= 300.0f; x += 10.0f)
      for (float z = -100.0f; z <= 300.0f; z += 10.0f) {
        int px = 0, py = 0;
        if (!Project(f, CMatVector3(x, 0.0f, z), px, py)) continue;
        ++projected;
        if (NearSomewhere(f, px, py, stone(x, z), 3)) {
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
