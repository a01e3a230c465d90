// The world map as a player meets it: the built game program on the built sample in fresh folders, the
// scenario driver's savegame continued onto the map, one notch of the wheel and a drag with the left
// button, driven by an input script and checked from outside by the state dumps and a saved frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;
using ProgramRun::CScript;
using ProgramRun::Press;
using ProgramRun::SPicture;

constexpr int kMainStart = 186, kStatusPanel = 14, kInGameOptions = 139, kConfirm = 171;
constexpr int kSettle = 300, kFade = 40;
constexpr float kMapSide = 2880.0f;  // the sample world's map variant 0
constexpr int kTile = 720;           // map units a tile spans

// The view's line of a dump: shown and asked zoom and centre, the image side and the view's corner.
struct SMapView {
  bool found = false;
  float zoom = 0, targetZoom = 0, cx = 0, cy = 0, tx = 0, ty = 0, size = 0;
  int left = 0, top = 0;
};
SMapView MapView(const std::vector<std::string>& dump) {
  SMapView v;
  for (const std::string& line : dump)
    if (std::sscanf(line.c_str(), "map zoom %f target %f centre %f %f target %f %f size %f at %d %d", &v.zoom,
                    &v.targetZoom, &v.cx, &v.cy, &v.tx, &v.ty, &v.size, &v.left, &v.top) == 9)
      v.found = true;
  return v;
}

std::string Field(const std::vector<std::string>& dump, const std::string& word) {
  for (const std::string& line : dump)
    if (line.rfind(word + " ", 0) == 0) return line.substr(word.size() + 1);
  return {};
}

// The sea of tile (column, row) as the sample's world picture paints it, under the map's grey tint, and
// where the fog lies over it (black at alpha 140) darkened by a further factor.
struct SColour {
  int r, g, b;
};
constexpr float kFogged = 1.0f - 140.0f / 255.0f;
SColour Sea(int column, int row, float light = 1.0f) {
  const float tint = 245.0f / 255.0f * light;
  return {int(float(10 + 25 * column) * tint), int(float(50 + 20 * row) * tint),
          int(float(110 + 12 * column + 8 * row) * tint)};
}
int Distance(uint32_t pixel, SColour c) {
  const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
  return std::max({std::abs(r - c.r), std::abs(g - c.g), std::abs(b - c.b)});
}

// Where a map point lands in the window (the view without rotation spans S / zoom map units over its
// image side, its centre in the middle).
float ToScreenX(const SMapView& v, float x) {
  return v.left + 640.0f + v.size * v.zoom * (x - v.cx) / kMapSide;
}
float ToScreenY(const SMapView& v, float y) {
  return v.top + 360.0f + v.size * v.zoom * (y - v.cy) / kMapSide;
}

struct SSeamCheck {
  int rows = 0;       // places where both tiles show their sea by the seam
  int misplaced = 0;  // of them, those whose colour change is more than a pixel off
  std::string detail;
};

// Along every interior seam on screen: where the sea of both neighbouring tiles shows 4 pixels either side
// of the predicted seam, the first pixel coloured like the far tile must lie within a pixel of it (no gap,
// no overlap). The row the cursor cross runs along is skipped.
SSeamCheck CheckSeams(const SPicture& p, const SMapView& v, int cursorX, int cursorY) {
  SSeamCheck check;
  for (int axis = 0; axis < 2; ++axis)
    for (int seam = 1; seam <= 3; ++seam) {
      const float mapAt = float(seam * kTile);
      const int predicted = int(std::lround(axis == 0 ? ToScreenX(v, mapAt) : ToScreenY(v, mapAt)));
      const int limit = axis == 0 ? p.width : p.height, across = axis == 0 ? p.height : p.width;
      if (predicted < 8 || predicted > limit - 8) continue;
      for (int along = 4; along < across - 4; along += 3) {
        if (std::abs(along - (axis == 0 ? cursorY : cursorX)) < 3) continue;
        // The tile of the other axis at this place.
        const float other = axis == 0
                                ? v.cy + (float(along - v.top) - 360.0f) * kMapSide / (v.size * v.zoom)
                                : v.cx + (float(along - v.left) - 640.0f) * kMapSide / (v.size * v.zoom);
        const int otherTile = int(std::floor(other / float(kTile)));
        if (otherTile < 0 || otherTile > 3) continue;
        auto at = [&](int offset) {
          return axis == 0 ? p.At(predicted + offset, along) : p.At(along, predicted + offset);
        };
        // In the open or under the fog, whichever the near side matches.
        float light = 1.0f;
        if (Distance(at(-4),
                     axis == 0 ? Sea(seam - 1, otherTile, kFogged) : Sea(otherTile, seam - 1, kFogged)) <
            Distance(at(-4), axis == 0 ? Sea(seam - 1, otherTile) : Sea(otherTile, seam - 1)))
          light = kFogged;
        const SColour near = axis == 0 ? Sea(seam - 1, otherTile, light) : Sea(otherTile, seam - 1, light);
        const SColour far = axis == 0 ? Sea(seam, otherTile, light) : Sea(otherTile, seam, light);
        // Both sides plainly the sea of their own tile (the glitch's stripes and blocks cross some places).
        if (Distance(at(-4), near) > 20 || Distance(at(4), far) > 20 ||
            Distance(at(-4), far) <= Distance(at(-4), near) || Distance(at(4), near) <= Distance(at(4), far))
          continue;
        ++check.rows;
        int first = 5;
        for (int offset = -4; offset <= 4; ++offset)
          if (Distance(at(offset), far) < Distance(at(offset), near)) {
            first = offset;
            break;
          }
        if (std::abs(first) > 1) {
          ++check.misplaced;
          check.detail += (axis == 0 ? "x seam " : "y seam ") + std::to_string(seam) + " at " +
                          std::to_string(along) + ": change at " + std::to_string(first) + "\n";
        }
      }
    }
  return check;
}

class WorldMapViewProgramGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
    ASSERT_TRUE(ProgramRun::Layout().Loaded()) << "the sample's template library is built with the tests";
  }
};

TEST_F(WorldMapViewProgramGL, TheWheelZoomsAboutTheCentreAndADragPansByThePanSpeed) {
  CRunFolder run("worldmap-view");
  run.PutSavegames(EF_DRIVER_SAVES_DIR);
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_ContinueGame");
  s.Idle(kSettle);
  // Over open map, away from the panels.
  constexpr int kX = 560, kY = 420, kDrag = 100;
  s.Move(kX, kY);
  s.Idle(120);
  const int openDumpPump = s.Pumps();
  s.Key("F12");
  s.Wheel(-1);
  s.Idle(kSettle);
  const int wheelDumpPump = s.Pumps();
  s.Key("F12");
  // A press, a move past the 5-pixel threshold that starts the drag, then the drag itself.
  s.Down("L");
  s.Move(kX + 6, kY);
  s.Move(kX + 6 + kDrag, kY);
  s.Up("L");
  s.Idle(kSettle);
  s.Key("F12");
  // Closer than the limit allows: the zoom stops at 5.
  s.Wheel(8);
  s.Idle(kSettle);
  const int closeDumpPump = s.Pumps();
  s.Key("F12");
  const auto [ox, oy] = ProgramRun::Layout().Centre(kStatusPanel, "GLOB_Options");
  s.Click(ox + ProgramRun::kWidth - 272, oy + 10);
  s.Idle(kFade);
  Press(s, kInGameOptions, "MMENU_QuitGame");
  s.Idle(kFade);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(2 * kFade);
  Press(s, kMainStart, "MAIN_BackToWindows");
  s.Idle(30);
  std::vector<int> frames;
  for (int dump : {openDumpPump, wheelDumpPump, closeDumpPump})
    for (int f = dump - 200; f <= dump + 200; f += 20) frames.push_back(f);
  ASSERT_EQ(run.Run(s, frames, fs::absolute(EF_SAMPLE_DATA_DIR), s.Pumps() + 3000), 0) << run.Log();

  const auto dumps = run.Dumps();
  ASSERT_GE(dumps.size(), 4u) << run.Log();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Field(dumps[size_t(i)], "module"), "strategic map") << i;
  const SMapView before = MapView(dumps[0]), zoomed = MapView(dumps[1]), dragged = MapView(dumps[2]),
                 close = MapView(dumps[3]);
  ASSERT_TRUE(before.found && zoomed.found && dragged.found && close.found) << run.Log();
  EXPECT_FLOAT_EQ(close.targetZoom, 5.0f);
  EXPECT_NEAR(close.zoom, 5.0f, 1e-3f);

  // The map opens fitted to the one squad (500 map units across, which the closest limit of 5 holds),
  // settled; one notch back asks for zoom - 0.3 x shown zoom.
  EXPECT_FLOAT_EQ(before.targetZoom, 5.0f);
  EXPECT_NEAR(before.zoom, 5.0f, 1e-3f);
  EXPECT_NEAR(zoomed.targetZoom, before.targetZoom - 0.3f * before.zoom, 1e-3f);
  EXPECT_NEAR(zoomed.zoom, zoomed.targetZoom, 1e-3f);
  EXPECT_NEAR(zoomed.tx, before.tx, 0.01f);
  EXPECT_NEAR(zoomed.ty, before.ty, 0.01f);
  EXPECT_FLOAT_EQ(zoomed.size, 720.0f);

  // The drag of 100 pixels moved the centre by the pan speed times the distance, along the drag only.
  const float k = kMapSide * 0.0015f / std::sqrt(zoomed.zoom);
  EXPECT_NEAR(dragged.tx - zoomed.tx, k * float(kDrag), 0.05f);
  EXPECT_NEAR(dragged.ty, zoomed.ty, 0.01f);

  // The last frames saved before the dumps at zoom 1.5, 1.95 and 5: the tiles meet where the mapping puts
  // their seams. At 1.5 and 1.95 the sea of both tiles shows by some seams; at 5 the view may hold none.
  const std::vector<int> dumpFrames = run.DumpFrames();
  const struct {
    size_t dump;
    const SMapView& view;
    int rows;
  } checks[] = {{0, before, 3}, {1, zoomed, 3}, {3, close, 0}};
  for (const auto& check : checks) {
    const int dumpFrame = dumpFrames.at(check.dump);
    int shot = -1;
    for (int f : frames)
      if (f <= dumpFrame && f >= dumpFrame - 200) shot = f;
    ASSERT_GT(shot, 0) << dumpFrame;
    SPicture picture;
    ASSERT_TRUE(ProgramRun::LoadPicture(run.Shot(shot), shot, &picture)) << shot;
    const SSeamCheck seams = CheckSeams(picture, check.view, kX + (check.dump == 3 ? 6 + kDrag : 0), kY);
    EXPECT_GE(seams.rows, check.rows) << "frame " << shot << ": too few seams with sea on both sides";
    // The glitch's stripes run across the map and may cross a seam: most places, not all, must agree.
    EXPECT_LE(4 * seams.misplaced, seams.rows) << "frame " << shot << " of " << seams.rows << " places\n"
                                               << seams.detail;
  }
}

}  // namespace

namespace {

TEST_F(WorldMapViewProgramGL, TheTutorialsMinimapShowsItsPictureAndTheSoldiers) {
  CRunFolder run("worldmap-minimap");
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_PlayTutorial");
  s.Idle(kFade);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(240);
  const int dumpPump = s.Pumps();
  s.Key("F12");
  s.Idle(10);
  std::vector<int> frames;
  for (int f = dumpPump - 200; f <= dumpPump + 100; f += 20) frames.push_back(f);
  const auto [ox, oy] = ProgramRun::Layout().Centre(kStatusPanel, "GLOB_Options");
  s.Click(ox, oy);
  s.Idle(kFade);
  Press(s, kInGameOptions, "MMENU_QuitGame");
  s.Idle(kFade);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(2 * kFade);
  Press(s, kMainStart, "MAIN_BackToWindows");
  s.Idle(30);
  ASSERT_EQ(run.Run(s, frames, fs::absolute(EF_SAMPLE_DATA_DIR), s.Pumps() + 3000), 0) << run.Log();
  const int dumpFrame = run.DumpFrames().at(0);
  int shot = -1;
  for (int f : frames)
    if (f <= dumpFrame) shot = f;
  ASSERT_GT(shot, 0) << dumpFrame;
  SPicture picture;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.Shot(shot), shot, &picture)) << shot;
  const auto dumps = run.Dumps();
  ASSERT_FALSE(dumps.empty());
  ASSERT_EQ(Field(dumps[0], "module"), "combat");
  float zoom = 0, cx = 0, cy = 0, spanX = 0, spanY = 0, size = 0, rotation = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(std::sscanf(Field(dumps[0], "minimap").c_str(),
                        "zoom %f centre %f %f span %f %f size %f at %d %d %d %d rotation %f", &zoom, &cx, &cy,
                        &spanX, &spanY, &size, &left, &top, &right, &bottom, &rotation),
            11)
      << Field(dumps[0], "minimap");
  // The minimap in the bottom-left corner, its view set up for the tutorial's picture.
  EXPECT_EQ(left, 0);
  EXPECT_EQ(bottom, 720);
  EXPECT_EQ(right - left, 262);
  EXPECT_FLOAT_EQ(size, 262.0f);
  // The training ground's picture spans the level's box in map units: a square of size x zoom pixels,
  // turned with the camera, mostly grass (its fence, path and huts are not), with black around it. A
  // picture spanning the box in level units would fill the minimap ten times over.
  int grass = 0, gx0 = right, gx1 = left, gy0 = bottom, gy1 = top;
  for (int y = top + 2; y < bottom - 2; y += 3)
    for (int x = left + 2; x < right - 2; x += 3) {
      const uint32_t c = picture.At(x, y);
      const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
      if (!(g > r && g > b && g > 60)) continue;
      ++grass;
      gx0 = std::min(gx0, x), gx1 = std::max(gx1, x), gy0 = std::min(gy0, y), gy1 = std::max(gy1, y);
    }
  const float side = size * zoom, samples = side * side / 9.0f;
  EXPECT_GT(float(grass), 0.5f * samples) << grass << " grass samples, side " << side;
  EXPECT_LT(float(grass), 1.2f * samples) << grass << " grass samples, side " << side;
  // The player's soldiers stand in a row along x (z = 30 for all): the sector maps level x onto map y at a
  // tenth, so their dots stand in one line of the minimap, spaced by size x zoom x 0.1 x dx / span.
  const std::regex soldier("soldier [0-9]+ (.+) side 0 at (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) health .*");
  std::vector<float> xs;
  for (const std::string& line : dumps[0]) {
    std::smatch m;
    if (std::regex_match(line, m, soldier)) xs.push_back(std::stof(m[2]));
  }
  ASSERT_EQ(xs.size(), 4u);
  std::sort(xs.begin(), xs.end());
  // The dots: blue-dominant pixels (the picture has none), grouped by rows.
  std::vector<std::pair<int, int>> dots;
  for (int y = top + 1; y < bottom - 1; ++y)
    for (int x = left + 1; x < right - 1; ++x) {
      const uint32_t c = picture.At(x, y);
      const int r = int(c >> 16 & 0xFF), b = int(c & 0xFF);
      if (b > 120 && b > r + 40) dots.push_back({x, y});
    }
  ASSERT_FALSE(dots.empty());
  int minX = right, maxX = left, minY = bottom, maxY = top;
  for (const auto& [x, y] : dots) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  // The soldiers stand on the training ground: their dots lie on its picture.
  const int mx = (minX + maxX) / 2, my = (minY + maxY) / 2;
  EXPECT_TRUE(mx >= gx0 && mx <= gx1 && my >= gy0 && my <= gy1)
      << mx << "," << my << " outside " << gx0 << ".." << gx1 << ", " << gy0 << ".." << gy1;
  // The map turns with the camera: the row of dots runs along the turned map's y axis, its box the
  // spread of the soldiers turned plus one mark.
  const float spread = size * zoom * 0.1f * (xs.back() - xs.front()) / spanY;
  EXPECT_NEAR(float(maxX - minX), spread * std::fabs(std::sin(rotation)) + 10.0f, 4.0f)
      << minX << ".." << maxX;
  EXPECT_NEAR(float(maxY - minY), spread * std::fabs(std::cos(rotation)) + 10.0f, 4.0f)
      << minY << ".." << maxY;
}

}  // namespace
