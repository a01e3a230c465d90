// A grenade's blast in the harbour assault: the frame a moment into it against the same frame drawn
// with the effects off. The blast's time and place come from the driver's assault (its probe "first
// explosion").
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "cmake/GLTestHarness.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/gl/HarbourQuayLight.h"
#include "tools/rulesrun/tests/gl/WindowFrameRun.h"

namespace {

struct SBlastFrame {
  CMatVector3 eye, forward;
  float fov = 0.0f;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  int At(int x, int y, int channel) const {
    return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(channel)];
  }
};

// When the first grenade goes off, from the log of the driver's assault: a tenth and a half later the blast
// is well under way (the log gives the time to a tenth).
bool BlastTime(float& at, std::string& error) {
  const SharedRun::SRun& assault = SharedRun::Get("Assault");
  if (!assault.found) return error = "Assault: " + assault.error, false;
  float when = -1.0f, x = 0.0f, z = 0.0f;
  for (const std::string& line : assault.result.log)
    if (when < 0.0f && std::sscanf(line.c_str(), "t %f explosion at %f %f", &when, &x, &z) != 3) when = -1.0f;
  if (when < 0.0f) return error = "no explosion in the assault", false;
  at = when + 0.15f;
  return true;
}

// The frame at that time through the game's own camera, which follows the soldier of the last order, with
// the effects on and off: saved as --frames-at saves it without a window, every frame drawn on the recording
// device and the saved one (with the one before it) on the GL face, which comes out as the window's frame
// (WindowRunTest.AFrameSavedWithoutAWindowIsTheWindowsFrame) at a fraction of the window's cost.
bool BlastRun(SharedRun::SPlay& play, bool effects, std::string& error) {
  float at = 0.0f;
  if (!BlastTime(at, error)) return false;
  play.options.effects = effects;
  play.options.levelTimeLimit = at + 0.2f;
  play.options.present = true;
  play.options.outFolder = play.folder;
  play.options.framesAt = {at};
  return true;
}

bool BlastFrame(const SharedRun::SRun& run, SBlastFrame& frame, std::string& error) {
  const std::vector<SFrameLine> lines = FrameLines(run.result.log);
  if (lines.empty()) return error = "no frame saved", false;
  frame.eye = lines.front().eye;
  frame.forward = lines.front().forward;
  frame.fov = lines.front().fov;
  int channels = 0;
  stbi_uc* data = stbi_load(lines.front().path.c_str(), &frame.width, &frame.height, &channels, 3);
  if (!data) return error = "cannot read " + lines.front().path, false;
  frame.rgb.assign(data, data + size_t(frame.width) * size_t(frame.height) * 3);
  stbi_image_free(data);
  return true;
}

}  // namespace

SHARED_RUN_IF(BlastLit, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt",
               [](SharedRun::SPlay& play, std::string& error) { return BlastRun(play, true, error); }})
SHARED_RUN_IF(BlastDark, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt",
               [](SharedRun::SPlay& play, std::string& error) { return BlastRun(play, false, error); }})

namespace {

// The game camera over the squad sees the grenade Wren throws go off, wherever the rules put it: the frame
// with effects shows the blast's fire and its light added to what the frame without them shows there, in the
// fire's warm colours (every colour of the fireball and the embers has more red than green and more green
// than blue, and added colours keep that order); away from it, nothing the blast adds.
TEST(BlastRunTest, AFrameDuringAGrenadesBlastIsBrighterWhereItShowsThanWithoutEffects) {
  EF_REQUIRE_GL_RUN();
  std::string error;
  // Where and when the first grenade goes off, from the rules alone: the log's place is the blast's.
  READ_SHARED_RUN(assault, "Assault");
  float when = -1.0f, x = 0.0f, z = 0.0f;
  for (const std::string& line : assault.result.log)
    if (when < 0.0f && std::sscanf(line.c_str(), "t %f explosion at %f %f", &when, &x, &z) != 3) when = -1.0f;
  CMatVector3 blast;
  std::istringstream first(assault.Finding("first explosion"));
  ASSERT_TRUE(first >> blast.x >> blast.y >> blast.z) << "no explosion in the assault";
  ASSERT_TRUE(when >= 0.0f && when < 20.0f) << "no explosion in the first 20 seconds";
  EXPECT_NEAR(blast.x, x, 0.1f);
  EXPECT_NEAR(blast.z, z, 0.1f);
  READ_SHARED_RUN(litRun, "BlastLit");
  READ_SHARED_RUN(darkRun, "BlastDark");
  SBlastFrame lit, dark;
  ASSERT_TRUE(BlastFrame(litRun, lit, error)) << error;
  ASSERT_TRUE(BlastFrame(darkRun, dark, error)) << error;
  // Both runs follow the same soldier with the same camera.
  EXPECT_NEAR((lit.eye - dark.eye).Length(), 0.0f, 1e-3f);
  ASSERT_EQ(lit.width, 800);
  ASSERT_EQ(lit.height, 600);
  ASSERT_EQ(dark.width, 800);
  ASSERT_EQ(dark.height, 600);
  int bx = 0, by = 0;
  ASSERT_TRUE(harbour_picture::Project(lit.eye, lit.forward, lit.fov, lit.width, lit.height, blast, bx, by));
  // Within 60 pixels of the blast's centre (its light reaches about 40 from the camera's height).
  int brighter = 0, darker = 0, warm = 0, peak = 0;
  for (int y = std::max(0, by - 60); y < std::min(lit.height, by + 60); ++y)
    for (int x0 = std::max(0, bx - 60); x0 < std::min(lit.width, bx + 60); ++x0) {
      int added[3];
      for (int c = 0; c < 3; ++c) added[c] = lit.At(x0, y, c) - dark.At(x0, y, c);
      if (added[0] < -1 || added[1] < -1 || added[2] < -1) ++darker;
      if (added[0] + added[1] + added[2] <= 6) continue;
      ++brighter;
      // A channel the fire drove to full white adds only what was left of it: it keeps the order unchecked.
      const bool redFull = lit.At(x0, y, 0) == 255, greenFull = lit.At(x0, y, 1) == 255;
      if ((redFull || added[0] + 1 >= added[1]) && (greenFull || added[1] + 1 >= added[2])) ++warm;
      peak = std::max(peak, added[0]);
    }
  EXPECT_EQ(darker, 0) << "added light never darkens";
  EXPECT_GE(brighter, 200) << "the blast shows around " << bx << "," << by;
  EXPECT_EQ(warm, brighter) << "the added colour is the fire's";
  EXPECT_GE(peak, 100);
  // Far from the blast the two frames agree wherever nothing else of the fight shows.
  int same = 0, far = 0;
  for (int y = 0; y < lit.height; y += 20)
    for (int x0 = 0; x0 < lit.width; x0 += 20) {
      if (std::abs(x0 - bx) < 250 && std::abs(y - by) < 250) continue;
      ++far;
      bool equal = true;
      for (int c = 0; c < 3; ++c) equal = equal && std::abs(lit.At(x0, y, c) - dark.At(x0, y, c)) <= 1;
      same += equal ? 1 : 0;
    }
  EXPECT_GE(same * 10, far * 9) << same << " of " << far;
}

}  // namespace
