// The harbour-view scenario on the GL face: the quay's stone and a painted marking under the quay's light
// maps (the baked colour times the light-map term, page by page and in a shadowed stretch), the fog bank
// over the quay's east end in its own colour; the night picture, the same harbour entered at 23:00, shows
// its lighting: the fog colour as the sky, the stone under the night's light maps with the moon capped by
// them, and the warm light of a lamp. The day water mirrors the environment cube, and without the cube shows
// itself unreflected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <unistd.h>

#include "cmake/GLTestHarness.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/gl/HarbourQuayLight.h"
#include "tools/rulesrun/tests/gl/WindowFrameRun.h"
#include "tools/rulesrun/tests/shared/SharedRun.h"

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
  CMatVector3 eye, target;  // the Picture statement's camera
};

// The scenario's pictures in its order, by the names its Picture statements give them.
const char* const kPictureNames[] = {"harbour-ground.png", "harbour.png", "harbour-night.png"};

// harbour-view.txt's statements, its pictures saved into the run's folder under their own names. Without the
// invariant check, as the command plays it (the driver's own tests check this scenario).
bool HarbourViewRun(SharedRun::SPlay& play) {
  play.options.check = false;
  for (RulesRun::SStatement& s : play.scenario.statements)
    if (s.keyword == "Picture") s.words[0] = play.folder + "/" + s.words[0];
  return true;
}

// The same on a copy of the tree's sample sources changed by change (false with the reason when it
// cannot be), up to the day's picture of the basin: the water's tests read that one alone. The copy is
// removed once the run is played.
bool ChangedDayRun(SharedRun::SPlay& play, const char* name, std::string& error,
                   const std::function<bool(const std::string& folder, std::string& error)>& change) {
  const std::string folder = (std::filesystem::temp_directory_path() /
                              ("ef_harbour_" + std::string(name) + "_" + std::to_string(::getpid())))
                                 .string();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::copy(RulesRun::DefaultSampleFolder(), folder, std::filesystem::copy_options::recursive,
                        ec);
  if (ec) return error = "cannot copy the sample to " + folder + ": " + ec.message(), false;
  play.after.push_back([folder](const RulesRun::SRunResult&) {
    std::error_code removed;
    std::filesystem::remove_all(folder, removed);
  });
  if (!change(folder, error)) return false;
  play.options.sampleFolder = folder;
  std::vector<RulesRun::SStatement>& statements = play.scenario.statements;
  const auto day = std::find_if(statements.begin(), statements.end(), [](const RulesRun::SStatement& s) {
    return s.keyword == "Picture" && s.words[0] == kPictureNames[1];
  });
  if (day == statements.end()) return error = "no picture " + std::string(kPictureNames[1]), false;
  statements.erase(day + 1, statements.end());
  return HarbourViewRun(play);
}

}  // namespace

SHARED_RUN_IF(HarbourView, EF_REQUIRE_GL_RUN(),
              {"harbour-view.txt", [](SharedRun::SPlay& play, std::string&) { return HarbourViewRun(play); }})
// Without its environment cube: the cube's file missing from the data.
SHARED_RUN_IF(HarbourViewNoCube, EF_REQUIRE_GL_RUN(),
              {"harbour-view.txt", [](SharedRun::SPlay& play, std::string& error) {
                 return ChangedDayRun(play, "nocube", error, [](const std::string& folder, std::string& why) {
                   std::error_code ec;
                   if (!std::filesystem::remove(folder + "/images/dds/environment_cube_01.txt", ec))
                     return why = "no environment cube in the sample", false;
                   return true;
                 });
               }})
// The water with no reflection at all: a Fresnel term of 0.
SHARED_RUN_IF(HarbourViewUnreflected, EF_REQUIRE_GL_RUN(),
              {"harbour-view.txt", [](SharedRun::SPlay& play, std::string& error) {
                 return ChangedDayRun(
                     play, "unreflected", error, [](const std::string& folder, std::string& why) {
                       const std::string water = folder + "/configs/water/harbour.txt";
                       std::ifstream in(water, std::ios::binary);
                       std::stringstream text;
                       text << in.rdbuf();
                       std::string changed = text.str();
                       const size_t at = changed.find("\nFresnel ");
                       if (at == std::string::npos) return why = water + " has no Fresnel line", false;
                       changed.replace(at + 1, changed.find('\n', at + 1) - at - 1, "Fresnel 0 0 1");
                       in.close();
                       std::ofstream(water, std::ios::binary | std::ios::trunc) << changed;
                       return true;
                     });
               }})

namespace {

// The pictures a shared run of harbour-view.txt saved, loaded once per process and run, with the cameras
// their statements gave; a picture the run did not take stays empty.
const std::vector<SPicture>& HarbourPictures(const std::string& key, std::string& error) {
  struct SLoaded {
    std::vector<SPicture> pictures;
    std::string failure;
  };
  static std::map<std::string, SLoaded> loaded;
  const bool first = loaded.find(key) == loaded.end();
  SLoaded& run = loaded[key];
  if (first) {
    run.pictures.resize(std::size(kPictureNames));
    const SharedRun::SRun& played = SharedRun::Get(key);
    if (!played.found)
      run.failure = key + ": " + played.error;
    else if (!played.result.ok)
      run.failure = key + ": " + played.result.error;
    std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/harbour-view.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    RulesRun::SScenario scenario;
    std::string parsed;
    if (run.failure.empty() && !RulesRun::ParseScenario(text.str(), scenario, parsed)) run.failure = parsed;
    for (const RulesRun::SStatement& s : scenario.statements) {
      if (!run.failure.empty() || s.keyword != "Picture") continue;
      const auto name = std::find(std::begin(kPictureNames), std::end(kPictureNames), s.words[0]);
      if (name == std::end(kPictureNames)) continue;
      const std::string path = played.folder + "/" + s.words[0];
      if (!std::filesystem::exists(path)) continue;
      SPicture& picture = run.pictures[size_t(name - std::begin(kPictureNames))];
      picture.eye = CMatVector3(s.numbers[0], s.numbers[1], s.numbers[2]);
      picture.target = CMatVector3(s.numbers[3], s.numbers[4], s.numbers[5]);
      int channels = 0;
      stbi_uc* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
      if (data == nullptr) {
        run.failure = "cannot read " + path;
        continue;
      }
      picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
      for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] =
            (uint32_t(data[3 * i]) << 16) | (uint32_t(data[3 * i + 1]) << 8) | data[3 * i + 2];
      stbi_image_free(data);
    }
  }
  error = run.failure;
  return run.pictures;
}

// The combat screen's minimap in the pictures' bottom left corner: its own picture covers the level there.
bool UnderMiniMap(int x, int y) { return x < 262 && y >= 412; }

// Picture i of the scenario's three as the shared run saved it, 800 x 600; null, with the failure recorded,
// when it is not there.
const SPicture* ScenarioPicture(size_t i, const std::string& key = "HarbourView") {
  std::string error;
  const std::vector<SPicture>& pictures = HarbourPictures(key, error);
  EXPECT_TRUE(error.empty()) << error;
  if (!error.empty()) return nullptr;
  EXPECT_EQ(pictures[i].width, 800) << key << " " << kPictureNames[i];
  EXPECT_EQ(pictures[i].height, 600) << key << " " << kPictureNames[i];
  return pictures[i].width == 800 && pictures[i].height == 600 ? &pictures[i] : nullptr;
}

// The picture's pixel showing the world point, through the camera its statement gave (the driver's field of
// view, 54 degrees).
bool PixelOf(const SPicture& picture, const CMatVector3& point, int& x, int& y) {
  return harbour_picture::Project(picture.eye, picture.target - picture.eye, 54.0f * 0.017453292f,
                                  picture.width, picture.height, point, x, y);
}

// The quay lit by its light maps alone (by day no sun and no lamps): albedo x light map B, with light map A
// the same page.
ref::V3 DayQuay(const ref::V3& albedo, float x, float z) {
  const ref::V4 page = harbour_picture::QuayLightMap(false, x, z);
  return ref::FinalLightMappedLit(albedo, page, page, 0.0f, {0, 0, 0}, {0, 0, 0});
}

// Stone in the middle of its slabs (the joints lie along multiples of 20) on each day page and in the
// shadowed stretch: the baked colour times the light-map term, so a wrong page, a wrong place on it, no
// light map or the sky light instead all fail.
void ExpectDayStone(const SPicture& picture, const std::vector<std::pair<float, float>>& points) {
  for (const auto& [x, z] : points) {
    int px = 0, py = 0;
    ASSERT_TRUE(PixelOf(picture, CMatVector3(x, 0.0f, z), px, py)) << x << "," << z;
    EXPECT_TRUE(
        PixelNear(picture.pixels, picture.width, px, py, Rgb(DayQuay(harbour_picture::QuayStone(), x, z)), 4))
        << x << "," << z;
  }
}

TEST(HarbourPictureGLTest, TheQuayShowsItsStoneAndAMarkingUnderItsLightMaps) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  const SPicture* picture = ScenarioPicture(0);
  ASSERT_NE(picture, nullptr);
  const std::vector<uint32_t>& pixels = picture->pixels;
  const int width = picture->width;
  // West page, shadowed stretch, east page.
  ExpectDayStone(*picture, {{170.0f, 50.0f}, {150.0f, 30.0f}, {230.0f, 50.0f}});
  // A painted marking at 0.9 opacity over the stone at (150, 6), under the west page's light.
  const ref::V3 slab = harbour_picture::QuayStone();
  const ref::V4 stone = {slab[0], slab[1], slab[2], 1};
  const ref::V4 marking = ref::BlendOver(
      ref::OverlayColor({235 / 255.0f, 230 / 255.0f, 210 / 255.0f, 230 / 255.0f}, 0.9f), stone);
  EXPECT_TRUE(
      PixelNear(pixels, width, 60, 398, Rgb(DayQuay({marking[0], marking[1], marking[2]}, 150.0f, 6.0f)), 3));
  // Deep inside the fog bank (grey-green 0.55, 0.62, 0.52) the ground is the bank's colour.
  EXPECT_TRUE(PixelNear(pixels, width, 400, 380, Rgb({0.55f, 0.62f, 0.52f}), 3));
  // The vent steam beside the crane (a box of 6 x 18 x 6 from (238, 0, 52)) shows its own grey-white
  // streaks: no pixel over it has the magenta or the green of the display's placeholder checker, which a
  // texture missing from the data would show.
  int x0 = picture->width, y0 = picture->height, x1 = -1, y1 = -1;
  for (int corner = 0; corner < 8; ++corner) {
    int px = 0, py = 0;
    const CMatVector3 p(corner & 1 ? 244.0f : 238.0f, corner & 2 ? 18.0f : 0.0f, corner & 4 ? 58.0f : 52.0f);
    if (!PixelOf(*picture, p, px, py)) continue;
    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
  }
  ASSERT_GE((x1 - x0) * (y1 - y0), 100) << "the steam is in view";
  int placeholder = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const uint32_t c = pixels[size_t(y) * size_t(width) + size_t(x)];
      const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
      if ((g + 40 < r && g + 40 < b) || (g > r + 40 && g > b + 40)) ++placeholder;
    }
  EXPECT_EQ(placeholder, 0) << "placeholder pixels over the steam in " << x0 << ".." << x1 << ", " << y0
                            << ".." << y1;
}

// From over the basin the camera aims at the quay's edge (z = 0), which therefore projects onto the middle
// row: the quay's stone above it under its light maps, the bare floor of the drop below it (no light map)
// under the sky light down to the waterline, then water, no longer the floor's baked colour.
TEST(HarbourPictureGLTest, TheQuaysEdgeMeetsTheWaterOnTheMiddleRow) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  const SPicture* picture = ScenarioPicture(1);
  ASSERT_NE(picture, nullptr);
  const std::vector<uint32_t>& pixels = picture->pixels;
  const int width = picture->width;
  const ref::V3 sky = {0.4296875f, 0.4453125f, 0.59765625f};
  auto lit = [&](const ref::V4& albedo) {
    return Rgb({albedo[0] * sky[0], albedo[1] * sky[1], albedo[2] * sky[2]});
  };
  ExpectDayStone(*picture, {{130.0f, 10.0f}, {150.0f, 30.0f}});
  // Just behind the edge, on the west page's plain light.
  const uint32_t stone = Rgb(DayQuay(harbour_picture::QuayStone(), 150.0f, 2.0f));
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
// horizon. The quay's stone, nearer than where the fog starts, is lit by the night's light maps: the moon
// (colour 0.25, 0.3, 0.45 from along (-0.3, -0.8, 0.5), a light the maps hold) is capped by light map A,
// light map B is added. By the east lamp the stone is brighter by that lamp's warm light, red most, blue
// least, as every colour of the lamp's kind: the lamps are lights the maps do not hold.
TEST(HarbourPictureGLTest, TheNightShowsTheFogColourAsTheSkyAndTheLampsLight) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  const SPicture* picture = ScenarioPicture(2);
  ASSERT_NE(picture, nullptr);
  const std::vector<uint32_t>& pixels = picture->pixels;
  const int width = picture->width;
  // The fog colour (0.05, 0.06, 0.12) as the view's clear colour, each channel truncated to its byte.
  const uint32_t fog =
      (uint32_t(0.05f * 255.0f) << 16) | (uint32_t(0.06f * 255.0f) << 8) | uint32_t(0.12f * 255.0f);
  for (const auto& [x, y] : {std::pair{0, 0}, {799, 0}, {400, 100}})
    EXPECT_TRUE(PixelNear(pixels, width, x, y, fog, 0));
  // The stone in the middle of its slabs, away from the lamps: albedo x (min(2 x moon x n.l, A) + B).
  const ref::V3 moon = {0.25f, 0.3f, 0.45f};
  const ref::V3 l = ref::Normalize({0.3f, 0.8f, -0.5f});
  const ref::V3 moonlight = {2.0f * moon[0] * l[1], 2.0f * moon[1] * l[1], 2.0f * moon[2] * l[1]};
  ref::V3 away{};
  for (const auto& [x, z] : {std::pair{110.0f, 50.0f}, {90.0f, 70.0f}, {90.0f, 90.0f}}) {
    const ref::V4 page = harbour_picture::QuayLightMap(true, x, z);
    away = ref::FinalLightMappedLit(harbour_picture::QuayStone(), page, page, 0.0f, moonlight, {0, 0, 0});
    int px = 0, py = 0;
    ASSERT_TRUE(PixelOf(*picture, CMatVector3(x, 0.0f, z), px, py)) << x << "," << z;
    EXPECT_TRUE(PixelNear(pixels, width, px, py, Rgb(away), 3)) << x << "," << z;
  }
  // Beside the lamp's post, before its foot, on the same page (clear of the combat screen's minimap in the
  // bottom left corner).
  auto channel = [](uint32_t c, int i) { return int((c >> (16 - 8 * i)) & 255); };
  const uint32_t base = Rgb(away);
  for (const auto& [x, y] : {std::pair{295, 560}, {550, 560}}) {
    const uint32_t lit = pixels[size_t(y) * size_t(width) + size_t(x)];
    int term[3];
    for (int i = 0; i < 3; ++i) term[i] = channel(lit, i) - channel(base, i);
    EXPECT_GE(term[2], 40) << x;
    EXPECT_GE(term[0], term[1]) << x;
    EXPECT_GE(term[1], term[2]) << x;
  }
}

// By day the basin mirrors the sky through the environment cube (the day has no sky of its own to draw into
// the planar reflection, which stays clear there). Where the ripples tilt the surface so far that the
// reflection is whole, the water shows the cube's sky colour (150, 178, 210) times the water's environment
// strength 0.3 and nothing else; elsewhere the reflection mixes with the water's own colour. No water pixel
// is black, as it was while the cube was missing. In the bottom left corner the combat screen's minimap
// shows its own picture, drawn off screen before the frame, over the water: none of the mirrored sky.
TEST(HarbourPictureGLTest, TheDayWaterMirrorsTheSkyOfTheEnvironmentCube) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  const SPicture* picture = ScenarioPicture(1);
  ASSERT_NE(picture, nullptr);
  const uint32_t mirrored = Rgb({150 / 255.0f * 0.3f, 178 / 255.0f * 0.3f, 210 / 255.0f * 0.3f});
  int whole = 0, seen = 0, underMap = 0;
  for (int y = 380; y < 600; y += 10)
    for (int x = 20; x < 800; x += 40) {
      const uint32_t c = picture->pixels[size_t(y) * size_t(picture->width) + size_t(x)];
      if (UnderMiniMap(x, y)) {
        if (ColorNear(c, mirrored, 1)) ++underMap;
        continue;
      }
      ++seen;
      EXPECT_NE(c, 0u) << x << "," << y;
      if (ColorNear(c, mirrored, 1)) ++whole;
    }
  EXPECT_GE(whole * 5, seen) << whole << " of " << seen << " water pixels mirror the sky whole";
  EXPECT_EQ(underMap, 0) << "the water shows through the minimap";
}

// Without its environment cube (the cube's file missing from the data) the day water reflects only what
// its planar reflection holds. Where the cube's sky was the whole reflection, the water now shows exactly
// what the same water shows with no reflection at all (a Fresnel term of 0); none of it is black, as all of
// it was while a missing cube mirrored black.
TEST(HarbourPictureGLTest, WithoutItsEnvironmentCubeTheDayWaterShowsItselfUnreflected) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  const SPicture* mirrored = ScenarioPicture(1);
  const SPicture* bare = ScenarioPicture(1, "HarbourViewNoCube");
  const SPicture* plain = ScenarioPicture(1, "HarbourViewUnreflected");
  ASSERT_TRUE(mirrored && bare && plain);
  const uint32_t sky = Rgb({150 / 255.0f * 0.3f, 178 / 255.0f * 0.3f, 210 / 255.0f * 0.3f});
  auto at = [](const SPicture& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; };
  int whole = 0, seen = 0;
  for (int y = 380; y < 600; y += 10)
    for (int x = 20; x < 800; x += 40) {
      if (UnderMiniMap(x, y)) continue;
      ++seen;
      EXPECT_NE(at(*bare, x, y), 0u) << x << "," << y;
      if (!ColorNear(at(*mirrored, x, y), sky, 1)) continue;
      ++whole;
      EXPECT_TRUE(ColorNear(at(*bare, x, y), at(*plain, x, y), 1)) << x << "," << y;
    }
  EXPECT_GE(whole * 5, seen) << whole << " of " << seen << " water pixels mirror the cube's sky whole";
}
