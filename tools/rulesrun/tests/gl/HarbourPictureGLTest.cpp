// The harbour-view scenario on the GL face: the picture of the quay shows the terrain's layer and a
// painted marking as the ground's colours under the world view's sky light, and the fog bank over the
// quay's east end in its own colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "cmake/GLTestHarness.h"
#include "game/visual/terrain/tests/TerrainShaderReference.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/rulesrun/CRulesRun.h"

// The GL drivers' allocations are not the game's: no leak check in this program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace ref = terrain_reference;

uint32_t Rgb(const ref::V3& c) {
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
}

TEST(HarbourPictureGLTest, TheQuayShowsItsStoneAndAMarkingUnderTheSky) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/harbour-view.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(RulesRun::ParseScenario(text.str(), scenario, error)) << error;
  const std::string path = TestPicturePath();
  int pictures = 0;
  for (RulesRun::SStatement& s : scenario.statements)
    if (s.keyword == "Picture") {
      s.words[0] = path;
      ++pictures;
    }
  ASSERT_EQ(pictures, 1);
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, RulesRun::SRunOptions());
  ASSERT_TRUE(result.ok) << result.error;
  int width = 0, height = 0, channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(data, nullptr) << path;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (uint32_t(data[3 * i]) << 16) | (uint32_t(data[3 * i + 1]) << 8) | data[3 * i + 2];
  stbi_image_free(data);
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);
  // The world view's sky light on flat ground; the sun lies along the ground and adds nothing.
  const ref::V3 sky = {0.4296875f, 0.4453125f, 0.59765625f};
  auto lit = [&](const ref::V4& albedo) { return Rgb({albedo[0] * sky[0], albedo[1] * sky[1], albedo[2] * sky[2]}); };
  // The quay's stone away from its joints, and a painted marking at 0.9 opacity over it.
  const ref::V4 stone = {118 / 255.0f, 112 / 255.0f, 104 / 255.0f, 1};
  const ref::V4 marking = ref::BlendOver(ref::OverlayColor({235 / 255.0f, 230 / 255.0f, 210 / 255.0f, 230 / 255.0f}, 0.9f), stone);
  EXPECT_TRUE(PixelNear(pixels, width, 150, 380, lit(stone), 3));
  EXPECT_TRUE(PixelNear(pixels, width, 60, 398, lit(marking), 3));
  // Deep inside the fog bank (grey-green 0.55, 0.62, 0.52) the ground is the bank's colour.
  EXPECT_TRUE(PixelNear(pixels, width, 400, 380, Rgb({0.55f, 0.62f, 0.52f}), 3));
}

}  // namespace
