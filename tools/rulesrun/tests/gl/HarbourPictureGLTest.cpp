// The harbour-view scenario on the GL face: the picture of the quay shows the terrain's layer and a
// painted marking as the ground's colours under the day's sky light, and the fog bank over the quay's
// east end in its own colour; the night picture, the same harbour entered at 23:00, shows its lighting:
// the fog colour as the sky, the stone under the moon and the night sky, and the warm light of a lamp.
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

struct SPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Plays harbour-view.txt once per process; each picture is written under test-output and loaded back.
const std::vector<SPicture>& HarbourPictures(std::string& error) {
  static std::vector<SPicture> pictures;
  static std::string failure;
  static bool played = false;
  if (!played) {
    played = true;
    std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/harbour-view.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    RulesRun::SScenario scenario;
    std::vector<std::string> paths;
    if (!RulesRun::ParseScenario(text.str(), scenario, failure)) return error = failure, pictures;
    for (RulesRun::SStatement& s : scenario.statements)
      if (s.keyword == "Picture") {
        // Named by the test as well: each test may run in its own process at the same time.
        const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                                 s.words[0].substr(0, s.words[0].rfind('.'));
        s.words[0] = TestPicturePath("HarbourPictureGLTest", name.c_str());
        paths.push_back(s.words[0]);
      }
    const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, RulesRun::SRunOptions());
    if (!result.ok) return error = failure = result.error, pictures;
    for (const std::string& path : paths) {
      SPicture picture;
      int channels = 0;
      stbi_uc* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
      if (data == nullptr) return error = failure = "cannot read " + path, pictures;
      picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
      for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = (uint32_t(data[3 * i]) << 16) | (uint32_t(data[3 * i + 1]) << 8) | data[3 * i + 2];
      stbi_image_free(data);
      pictures.push_back(std::move(picture));
    }
  }
  error = failure;
  return pictures;
}

// Picture i of the scenario's three, 800 x 600; null, with the failure recorded, when it is not there.
const SPicture* ScenarioPicture(size_t i) {
  std::string error;
  const std::vector<SPicture>& pictures = HarbourPictures(error);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(pictures.size(), 3u);
  if (!error.empty() || pictures.size() != 3u) return nullptr;
  EXPECT_EQ(pictures[i].width, 800);
  EXPECT_EQ(pictures[i].height, 600);
  return pictures[i].width == 800 && pictures[i].height == 600 ? &pictures[i] : nullptr;
}

TEST(HarbourPictureGLTest, TheQuayShowsItsStoneAndAMarkingUnderTheSky) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  const SPicture* picture = ScenarioPicture(0);
  ASSERT_NE(picture, nullptr);
  const std::vector<uint32_t>& pixels = picture->pixels;
  const int width = picture->width;
  // The day's sky light on flat ground; the overcast day has no sun.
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


// From over the basin the camera aims at the quay's edge (z = 0), which therefore projects onto the middle
// row: the quay's stone above it under the sky light, the bare floor of the drop below it down to the
// waterline, then water, no longer the floor's baked colour.
TEST(HarbourPictureGLTest, TheQuaysEdgeMeetsTheWaterOnTheMiddleRow) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  const SPicture* picture = ScenarioPicture(1);
  ASSERT_NE(picture, nullptr);
  const std::vector<uint32_t>& pixels = picture->pixels;
  const int width = picture->width;
  const ref::V3 sky = {0.4296875f, 0.4453125f, 0.59765625f};
  auto lit = [&](const ref::V4& albedo) { return Rgb({albedo[0] * sky[0], albedo[1] * sky[1], albedo[2] * sky[2]}); };
  const uint32_t stone = lit({118 / 255.0f, 112 / 255.0f, 104 / 255.0f, 1});
  const uint32_t mud = lit({70 / 255.0f, 62 / 255.0f, 44 / 255.0f, 1});
  auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
  // Down three columns the stone gives way on the middle row (within the edge's filtering).
  for (const int x : {100, 400, 600}) {
    EXPECT_TRUE(PixelNear(pixels, width, x, 280, stone, 4));
    int edge = -1;
    for (int y = 260; y < 600 && edge < 0; ++y)
      if (!ColorNear(at(x, y), stone, 4)) edge = y;
    EXPECT_NEAR(edge, 300, 3) << x;
    EXPECT_TRUE(PixelNear(pixels, width, x, 310, mud, 4));
  }
  // Below the waterline the same floor lies under the water: hardly a pixel keeps the floor's colour.
  int floor = 0, seen = 0;
  for (int y = 380; y < 600; y += 10)
    for (int x = 20; x < 800; x += 40, ++seen)
      if (ColorNear(at(x, y), mud, 2)) ++floor;
  EXPECT_LT(floor * 20, seen);
}

}  // namespace

// At night the distance fog is on: the view clears to the fog colour, which fills the sky above the
// horizon. The quay's stone, nearer than where the fog starts, is lit by the night sky and the moon
// (colour 0.25, 0.3, 0.45 from along (-0.3, -0.8, 0.5)); by the east lamp the stone is brighter by that
// lamp's warm light, red most, blue least, as every colour of the lamp's kind.
TEST(HarbourPictureGLTest, TheNightShowsTheFogColourAsTheSkyAndTheLampsLight) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  const SPicture* picture = ScenarioPicture(2);
  ASSERT_NE(picture, nullptr);
  const std::vector<uint32_t>& pixels = picture->pixels;
  const int width = picture->width;
  // The fog colour (0.05, 0.06, 0.12) as the view's clear colour, each channel truncated to its byte.
  const uint32_t fog = (uint32_t(0.05f * 255.0f) << 16) | (uint32_t(0.06f * 255.0f) << 8) | uint32_t(0.12f * 255.0f);
  for (const auto& [x, y] : {std::pair{0, 0}, {799, 0}, {400, 100}}) EXPECT_TRUE(PixelNear(pixels, width, x, y, fog, 0));
  // The stone away from its joints and the lamps: albedo x (sky + 2 x moon x n.l), no specular to speak of.
  const ref::V3 stone = {118 / 255.0f, 112 / 255.0f, 104 / 255.0f};
  const ref::V3 sky = {0.08f, 0.1f, 0.2f}, moon = {0.25f, 0.3f, 0.45f};
  const ref::V3 l = ref::Normalize({0.3f, 0.8f, -0.5f});
  ref::V3 away;
  for (int i = 0; i < 3; ++i) away[i] = stone[i] * (sky[i] + 2.0f * moon[i] * l[1]);
  for (const auto& [x, y] : {std::pair{600, 390}, {200, 390}, {560, 330}})
    EXPECT_TRUE(PixelNear(pixels, width, x, y, Rgb(away), 3));
  // Beside the lamp's post, before its foot.
  auto channel = [](uint32_t c, int i) { return int((c >> (16 - 8 * i)) & 255); };
  const uint32_t base = Rgb(away);
  for (const auto& [x, y] : {std::pair{250, 560}, {550, 560}}) {
    const uint32_t lit = pixels[size_t(y) * size_t(width) + size_t(x)];
    int term[3];
    for (int i = 0; i < 3; ++i) term[i] = channel(lit, i) - channel(base, i);
    EXPECT_GE(term[2], 40) << x;
    EXPECT_GE(term[0], term[1]) << x;
    EXPECT_GE(term[1], term[2]) << x;
  }
}
