// The world map as a player meets it: the built game program on the built sample in fresh folders, the
// scenario driver's savegame continued onto the map, one notch of the wheel and a drag with the left
// button, driven by an input script and checked from outside by the state dumps and a saved frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "game/client/tests/gl/SampleLayout.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/imagebuild/CImageBuild.h"

namespace {

namespace fs = std::filesystem;
using Client::Interface::CStrategicMapSatellite;
using ProgramRun::CRunFolder;
using ProgramRun::CScript;
using ProgramRun::Press;
using ProgramRun::SPicture;

constexpr int kMainStart = 186, kConfirm = 171;
constexpr int kSettle = 300, kFade = 40;

// The view's line of a dump: shown and asked zoom and centre, the image side, the view's corner and the map
// units it spans.
struct SMapView {
  bool found = false;
  float zoom = 0, targetZoom = 0, cx = 0, cy = 0, tx = 0, ty = 0, size = 0, span = 0;
  int left = 0, top = 0;
};
SMapView MapView(const std::vector<std::string>& dump) {
  SMapView v;
  for (const std::string& line : dump)
    if (std::sscanf(line.c_str(), "map zoom %f target %f centre %f %f target %f %f size %f at %d %d", &v.zoom,
                    &v.targetZoom, &v.cx, &v.cy, &v.tx, &v.ty, &v.size, &v.left, &v.top) == 9) {
      const size_t span = line.find(" span ");
      v.found = span != std::string::npos && std::sscanf(line.c_str() + span, " span %f", &v.span) == 1;
    }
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
  return v.left + 640.0f + v.size * v.zoom * (x - v.cx) / v.span;
}
float ToScreenY(const SMapView& v, float y) { return v.top + 360.0f + v.size * v.zoom * (y - v.cy) / v.span; }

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
      const float tile = v.span / 4.0f, mapAt = float(seam) * tile;
      const int predicted = int(std::lround(axis == 0 ? ToScreenX(v, mapAt) : ToScreenY(v, mapAt)));
      const int limit = axis == 0 ? p.width : p.height, across = axis == 0 ? p.height : p.width;
      if (predicted < 8 || predicted > limit - 8) continue;
      for (int along = 4; along < across - 4; along += 3) {
        if (std::abs(along - (axis == 0 ? cursorY : cursorX)) < 3) continue;
        // The tile of the other axis at this place.
        const float other = axis == 0 ? v.cy + (float(along - v.top) - 360.0f) * v.span / (v.size * v.zoom)
                                      : v.cx + (float(along - v.left) - 640.0f) * v.span / (v.size * v.zoom);
        const int otherTile = int(std::floor(other / tile));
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
  // The checks read the world and the frames of the dumps: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.DumpPictures();
  run.PutSavegames(EF_DRIVER_SAVES_DIR);
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_ContinueGame");
  s.Idle(kSettle);
  // Over open map, away from the panels.
  constexpr int kX = 560, kY = 420, kDrag = 100;
  s.Move(kX, kY);
  s.Idle(120);
  s.DumpWithPicture();
  s.Wheel(-1);
  s.Idle(kSettle);
  s.DumpWithPicture();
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
  s.DumpWithPicture();
  ProgramRun::QuitFromTheGame(s, ProgramRun::EStatusPanel::kMap, kFade);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + 3000), 0) << run.Log();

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
  const float k = zoomed.span * 0.0015f / std::sqrt(zoomed.zoom);
  EXPECT_NEAR(dragged.tx - zoomed.tx, k * float(kDrag), 0.05f);
  EXPECT_NEAR(dragged.ty, zoomed.ty, 0.01f);

  // The frames of the dumps at zoom 1.5, 1.95 and 5: the tiles meet where the mapping puts their seams. At
  // 1.5 and 1.95 the sea of both tiles shows by some seams; at 5 the view may hold none.
  const struct {
    size_t dump;
    const SMapView& view;
    int rows;
  } checks[] = {{0, before, 3}, {1, zoomed, 3}, {3, close, 0}};
  for (const auto& check : checks) {
    const int shot = int(check.dump) + 1;
    SPicture picture;
    ASSERT_TRUE(ProgramRun::LoadPicture(run.DumpShot(shot), shot, &picture)) << shot;
    const SSeamCheck seams = CheckSeams(picture, check.view, kX + (check.dump == 3 ? 6 + kDrag : 0), kY);
    EXPECT_GE(seams.rows, check.rows) << "dump " << shot << ": too few seams with sea on both sides";
    // The glitch's stripes run across the map and may cross a seam: most places, not all, must agree.
    EXPECT_LE(4 * seams.misplaced, seams.rows) << "dump " << shot << " of " << seams.rows << " places\n"
                                               << seams.detail;
  }
}

}  // namespace

namespace {

TEST_F(WorldMapViewProgramGL, TheTutorialsMinimapShowsItsPictureAndTheSoldiers) {
  CRunFolder run("worldmap-minimap");
  // The checks read the world and the frame of the dump: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.DumpPictures();
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_PlayTutorial");
  s.Idle(kFade);
  Press(s, kConfirm, "CONFIRM_Yes");
  s.Idle(240);
  s.Key("F12");
  s.Idle(10);
  ProgramRun::QuitFromTheGame(s, ProgramRun::EStatusPanel::kTopLeft, kFade);
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + 3000), 0) << run.Log();
  SPicture picture;
  ASSERT_TRUE(ProgramRun::LoadPicture(run.DumpShot(1), 1, &picture));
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

// The map after a new game, as a player first meets it: the sample campaign's first step (New game, the
// laptop's agency hires, Start, the map saved) left its savegame; one run continues it onto the map, turns
// the wheel a notch back and a notch forward and drags the map with the left button, saving frames before
// each state dump. The run is played once (WorldMapViewNewGameRun) and kept for the tests that read it,
// which place the tiles' seams through the satellite view's own mapping.
namespace {

// Where the kept run lies: the build's folder for it.
fs::path KeptMap() { return fs::path(EF_WORLDMAP_RUN_DIR); }

// Over open map away from the panels and the squad's icon; the drag's way after the 6 pixels that start it.
constexpr int kPressX = 470, kPressY = 470, kDragX = 100, kDragY = 60;

// The view's line of a dump: zoom and centre shown and asked, the image side, the view's rectangle, the
// map units it spans, its zoom limits and the map variant of its tiles.
struct SViewLine {
  bool found = false;
  float zoom = 0, targetZoom = 0, cx = 0, cy = 0, tx = 0, ty = 0, size = 0, spanX = 0, spanY = 0;
  float minZoom = 0, maxZoom = 0;
  int left = 0, top = 0, right = 0, bottom = 0, variant = -1;
};
SViewLine ViewLine(const std::vector<std::string>& dump) {
  SViewLine v;
  for (const std::string& line : dump)
    if (std::sscanf(line.c_str(),
                    "map zoom %f target %f centre %f %f target %f %f size %f at %d %d to %d %d span %f %f "
                    "limits %f %f variant %d",
                    &v.zoom, &v.targetZoom, &v.cx, &v.cy, &v.tx, &v.ty, &v.size, &v.left, &v.top, &v.right,
                    &v.bottom, &v.spanX, &v.spanY, &v.minZoom, &v.maxZoom, &v.variant) == 16)
      v.found = true;
  return v;
}

// The strategic map's satellite view over the dump's rectangle and map, settled at the zoom and centre.
std::unique_ptr<CStrategicMapSatellite> SettledView(const SViewLine& v, float zoom,
                                                    const CMatVector2& centre) {
  auto view = std::make_unique<CStrategicMapSatellite>(
      nullptr, CUIRect{int16_t(v.left), int16_t(v.top), int16_t(v.right), int16_t(v.bottom)}, nullptr,
      CStrategicMapSatellite::kStrategicFlags);
  view->SetBounds({v.spanX, v.spanY}, {v.spanX, v.spanY}, {v.spanX, v.spanY});
  view->SetZoomLimits(v.minZoom, v.maxZoom);
  view->SetZoom(zoom);
  view->SetCentre(centre);
  view->SnapToTarget();
  return view;
}

// The 16 tiles of the variant's world map as the sample's build cuts them from its picture.
std::vector<ImageBuild::Image> WorldMapTiles(int variant) {
  const fs::path source = fs::path(EF_WORLDMAP_PICTURES) / (variant == 1 ? "ao_wmap.txt" : "wmap.txt");
  ImageBuild::Image picture;
  std::string error;
  if (!ImageBuild::Parse(ProgramRun::ReadFile(source), &picture, &error)) return {};
  return ImageBuild::CutTiles(picture, 4);
}

struct SRgb {
  float r, g, b;
};
SRgb Texel(const ImageBuild::Image& tile, int u, int v) {
  const size_t i = (size_t(v) * size_t(tile.width) + size_t(u)) * 4;
  return {float(tile.rgba[i]), float(tile.rgba[i + 1]), float(tile.rgba[i + 2])};
}
SRgb Pixel(const SPicture& p, int x, int y) {
  const uint32_t c = p.At(x, y);
  return {float(c >> 16 & 0xFF), float(c >> 8 & 0xFF), float(c & 0xFF)};
}
float Apart(SRgb a, SRgb b) {
  return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}
SRgb Scaled(SRgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
float Dot(SRgb a, SRgb b) { return a.r * b.r + a.g * b.g + a.b * b.b; }

struct STileSeams {
  int places = 0;     // places by a seam where the frame shows both tiles' picture plainly
  int misplaced = 0;  // of them, those whose change of tile lies more than a pixel from the mapping's seam
  std::string detail;
};

// Along every interior seam of the tiles that the view shows: where the tile picture is one colour over a
// few texels on both sides of the seam and the two sides differ, and the frame shows both colours 4 pixels
// either side of the seam WorldToWindow gives (under one light: the map's tint, and the fog where it lies),
// the first pixel coloured like the far tile must be within a pixel of it. The cursor cross's lines are
// kept out.
STileSeams TileSeams(const SPicture& p, const CStrategicMapSatellite& view,
                     const std::vector<ImageBuild::Image>& tiles, int cursorX, int cursorY) {
  STileSeams check;
  const CUIRect r = view.GetRect();
  const CMatVector2 span = view.GetMapSize();
  // The map's corners in the window: the share of the map a window pixel shows, per axis.
  const CUIPoint a = view.WorldToWindow({0, 0}, true, true), b = view.WorldToWindow(span, true, true);
  const auto share = [&](int axis, int pixel) {
    return axis == 0 ? (float(pixel - r.left) + 0.5f - float(a.x)) / float(b.x - a.x)
                     : (float(pixel - r.top) + 0.5f - float(a.y)) / float(b.y - a.y);
  };
  const int side = tiles[0].width;
  for (int axis = 0; axis < 2; ++axis)
    for (int seam = 1; seam <= 3; ++seam) {
      const CUIPoint at = view.WorldToWindow(axis == 0 ? CMatVector2{float(seam) * span.x / 4, span.y / 2}
                                                       : CMatVector2{span.x / 2, float(seam) * span.y / 4},
                                             true, true);
      const int predicted = axis == 0 ? r.left + at.x : r.top + at.y;
      const int low = axis == 0 ? r.left : r.top, high = axis == 0 ? r.right : r.bottom;
      if (predicted < low + 8 || predicted > high - 8) continue;
      // The cross's line along the seam would stand in the way.
      if (std::abs(predicted - (axis == 0 ? cursorX : cursorY)) <= 5) continue;
      const int from = axis == 0 ? r.top : r.left, to = axis == 0 ? r.bottom : r.right;
      for (int along = from + 4; along < to - 4; along += 3) {
        if (std::abs(along - (axis == 0 ? cursorY : cursorX)) <= 2) continue;
        const float t = share(1 - axis, along) * 4.0f;
        const int other = int(std::floor(t));
        const int texel = int((t - float(other)) * float(side));
        if (other < 0 || other > 3 || texel < 3 || texel > side - 4) continue;
        const ImageBuild::Image& nearTile =
            tiles[size_t(axis == 0 ? (seam - 1) * 4 + other : other * 4 + seam - 1)];
        const ImageBuild::Image& farTile = tiles[size_t(axis == 0 ? seam * 4 + other : other * 4 + seam)];
        const auto texelOf = [&](const ImageBuild::Image& tile, int across, int by) {
          return axis == 0 ? Texel(tile, across, texel + by) : Texel(tile, texel + by, across);
        };
        const SRgb nearColour = texelOf(nearTile, side - 1, 0), farColour = texelOf(farTile, 0, 0);
        bool plain = Apart(nearColour, farColour) >= 15;
        for (int k = 0; k < 4 && plain; ++k)
          for (int by = -3; by <= 3 && plain; ++by)
            plain = Apart(texelOf(nearTile, side - 1 - k, by), nearColour) < 3 &&
                    Apart(texelOf(farTile, k, by), farColour) < 3;
        if (!plain) continue;
        const auto pixel = [&](int offset) {
          return axis == 0 ? Pixel(p, predicted + offset, along) : Pixel(p, along, predicted + offset);
        };
        // One light over both sides: the tint, and the fog where it lies.
        const float light = (Dot(pixel(-4), nearColour) + Dot(pixel(4), farColour)) /
                            (Dot(nearColour, nearColour) + Dot(farColour, farColour));
        const SRgb nearShown = Scaled(nearColour, light), farShown = Scaled(farColour, light);
        if (light < 0.3f || Apart(nearShown, farShown) < 8 || Apart(pixel(-4), nearShown) > 10 ||
            Apart(pixel(-3), nearShown) > 10 || Apart(pixel(4), farShown) > 10 ||
            Apart(pixel(3), farShown) > 10)
          continue;
        ++check.places;
        int first = 5;
        for (int offset = -4; offset <= 4; ++offset)
          if (Apart(pixel(offset), farShown) < Apart(pixel(offset), nearShown)) {
            first = offset;
            break;
          }
        if (std::abs(first) > 1) {
          ++check.misplaced;
          check.detail += (axis == 0 ? "x seam " : "y seam ") + std::to_string(seam) + " (" +
                          std::to_string(predicted) + ") at " + std::to_string(along) + ": change at " +
                          std::to_string(first) + "\n";
        }
      }
    }
  return check;
}

// The kept dumps and the frames presented before each.
std::vector<std::vector<std::string>> KeptMapDumps(std::vector<int>* frames) {
  return ProgramRun::ReadDumps(KeptMap() / "state.txt", frames);
}

// The pumps the view is given to ease after a notch or a drag (the easing keeps 0.88 of the way to go at 60
// frames a second: it stands still to the pixel after 60).
constexpr int kEased = 200;

// The kept frame of the dump (0 the first), after the view settled from what the script did before it.
bool KeptDumpFrame(size_t dump, SPicture* out) {
  const int n = int(dump) + 1;
  return ProgramRun::LoadPicture(KeptMap() / "shots" / ("state-dump-" + std::to_string(n) + ".png"), n, out);
}

class WorldMapViewNewGameGL : public ::testing::Test {
 protected:
  void SetUp() override {
    dumps = KeptMapDumps(nullptr);
    ASSERT_GE(dumps.size(), 4u) << "the kept run of " << KeptMap() << " holds too few dumps";
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_EQ(Field(dumps[i], "module"), "strategic map") << i;
      views[i] = ViewLine(dumps[i]);
      ASSERT_TRUE(views[i].found) << Field(dumps[i], "map");
    }
    tiles = WorldMapTiles(views[0].variant);
    ASSERT_EQ(tiles.size(), 16u) << "the sample's world map picture of variant " << views[0].variant;
  }
  // The seams of the frame before the dump where the view stands at the zoom and centre.
  void ExpectSeams(size_t dump, float zoom, const CMatVector2& centre, int cursorX, int cursorY) {
    SPicture picture;
    ASSERT_TRUE(KeptDumpFrame(dump, &picture)) << "no frame kept of dump " << dump;
    const auto view = SettledView(views[dump], zoom, centre);
    const STileSeams seams = TileSeams(picture, *view, tiles, cursorX, cursorY);
    // The glitch's blocks and bars cross a few places: nearly all must agree.
    EXPECT_GE(seams.places, 40) << "frame " << picture.number << ": too few places by the seams";
    EXPECT_LE(10 * seams.misplaced, seams.places)
        << "frame " << picture.number << " of " << seams.places << " places\n"
        << seams.detail;
  }
  std::vector<std::vector<std::string>> dumps;
  SViewLine views[4];
  std::vector<ImageBuild::Image> tiles;
};

}  // namespace

// The whole run, played once; the tests below read what it kept.
TEST(WorldMapViewNewGameRun, ContinuesTheNewGameOntoTheMapZoomsAndDrags) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  ASSERT_TRUE(ProgramRun::Layout().Loaded()) << "the sample's template library is built with the tests";
  const fs::path saves = fs::path(EF_CAMPAIGN_DIR) / "team" / "saves";
  ASSERT_TRUE(fs::exists(saves / "register.dat"))
      << "the campaign's first step left no savegame in " << saves;
  CRunFolder run("worldmap-newgame");
  // The checks read the world and the frames of the dumps: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  run.DumpPictures();
  run.PutSavegames(saves);
  CScript s;
  s.Idle(kSettle);
  Press(s, kMainStart, "MAIN_ContinueGame");
  s.Idle(kSettle);
  s.Move(kPressX, kPressY);
  s.Idle(30);
  s.DumpWithPicture();
  // A notch back, so that the notch forward is not held by the closest zoom.
  s.Wheel(-1);
  s.Idle(kEased);
  s.DumpWithPicture();
  s.Wheel(1);
  s.Idle(kEased);
  s.DumpWithPicture();
  // A press, a move past the 5-pixel threshold that starts the drag, then the drag itself.
  s.Down("L");
  s.Move(kPressX + 6, kPressY);
  s.Move(kPressX + 6 + kDragX, kPressY + kDragY);
  s.Up("L");
  s.Idle(kEased);
  s.DumpWithPicture();
  s.Idle(10);
  // Loading the savegame presents frames the script does not count (a hundred here). The run ends by its
  // frame bound a while after its script.
  constexpr int kLoading = 400;
  ASSERT_EQ(run.Run(s, {}, ProgramRun::PlayedData(), s.Pumps() + kLoading), 0) << run.Log();
  const std::string log = run.Log();
  EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  fs::remove_all(KeptMap());
  fs::create_directories(KeptMap() / "shots");
  for (const char* name : {"events.txt", "state.txt", "run.log"})
    if (fs::exists(run.Root() / name)) fs::copy_file(run.Root() / name, KeptMap() / name);
  for (const auto& entry : fs::directory_iterator(run.Root() / "shots"))
    fs::copy_file(entry.path(), KeptMap() / "shots" / entry.path().filename());
}

// The map shows the hired squad's game, its tiles meeting where the view maps their seams; a notch back asks
// for zoom - 0.3 x shown zoom and a notch forward for zoom + 0.3 x shown zoom about the same centre, and once
// eased the tiles meet where WorldToWindow puts their seams at the zoom the notch asked for.
TEST_F(WorldMapViewNewGameGL, ANotchZoomsByThreeTenthsOfTheShownZoomAndTheSeamsLieWhereTheMappingPutsThem) {
  EXPECT_NE(Field(dumps[0], "roster"), "") << "nobody hired";
  const SViewLine &opened = views[0], &back = views[1], &forward = views[2];
  EXPECT_NEAR(opened.zoom, opened.targetZoom, 1e-3f) << "the map opens settled";
  const float asked = back.targetZoom + 0.3f * back.zoom;
  ASSERT_LT(asked, back.maxZoom) << "the notch forward must not be held by the closest zoom";
  EXPECT_NEAR(back.targetZoom, std::max(opened.minZoom, opened.targetZoom - 0.3f * opened.zoom), 1e-3f);
  EXPECT_NEAR(forward.targetZoom, asked, 1e-3f);
  EXPECT_NEAR(forward.zoom, asked, 1e-3f);
  EXPECT_NEAR(forward.tx, back.tx, 0.01f);
  EXPECT_NEAR(forward.ty, back.ty, 0.01f);
  // The map as it opened and before the notch as the dumps tell the view; after it as the notch asked.
  ExpectSeams(0, opened.zoom, {opened.cx, opened.cy}, kPressX, kPressY);
  ExpectSeams(1, back.zoom, {back.cx, back.cy}, kPressX, kPressY);
  ExpectSeams(2, asked, {back.cx, back.cy}, kPressX, kPressY);
}

// A drag of (dx, dy) pixels moves the centre by the pan speed (map side x 0.0015 / sqrt(shown zoom), the map
// side across on both axes) times the drag; once eased the tiles' seams lie where WorldToWindow puts them
// about that centre.
TEST_F(WorldMapViewNewGameGL, ADragMovesTheCentreByThePanSpeedTimesTheDragAndTheSeamsFollow) {
  const SViewLine &before = views[2], &after = views[3];
  const float k = before.spanX * 0.0015f / std::sqrt(before.zoom);
  const CMatVector2 moved{before.tx + k * float(kDragX), before.ty + k * float(kDragY)};
  EXPECT_NEAR(after.tx, moved.x, 0.05f);
  EXPECT_NEAR(after.ty, moved.y, 0.05f);
  EXPECT_NEAR(after.cx, moved.x, 0.05f) << "eased";
  EXPECT_NEAR(after.cy, moved.y, 0.05f) << "eased";
  EXPECT_NEAR(after.zoom, before.zoom, 1e-3f);
  ExpectSeams(3, before.zoom, moved, kPressX + 6 + kDragX, kPressY + kDragY);
}
