// A grenade's blast in the harbour assault's window: the frame a moment into it against the same frame drawn
// with the effects off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "cmake/GLTestHarness.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/gl/HarbourQuayLight.h"

namespace {

struct SBlastFrame {
  CMatVector3 eye, forward;
  float fov = 0.0f;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  int At(int x, int y, int channel) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(channel)]; }
};

bool ReadAssault(RulesRun::SScenario& scenario, std::string& error) {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/harbour-assault.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return RulesRun::ParseScenario(text.str(), scenario, error);
}

// The window run's frame at the time, drawn from above the blast by a Picture statement the scenario is
// given there.
bool BlastFrame(RulesRun::SScenario scenario, float at, const CMatVector3& blast, bool effects, SBlastFrame& frame,
                std::string& error) {
  const std::string path = TestPicturePath("BlastGLTest", effects ? "with-effects" : "without-effects");
  frame.eye = blast + CMatVector3(0.0f, 30.0f, -30.0f);
  frame.forward = (blast - frame.eye).Normalized();
  frame.fov = 54.0f * 0.017453292f;
  RulesRun::SStatement until, picture;
  until.keyword = "At";
  until.numbers = {at};
  picture.keyword = "Picture";
  picture.words = {path};
  picture.numbers = {frame.eye.x, frame.eye.y, frame.eye.z, blast.x, blast.y, blast.z};
  auto later = std::find_if(scenario.statements.begin(), scenario.statements.end(), [at](const RulesRun::SStatement& s) {
    return s.keyword == "At" && !s.numbers.empty() && s.numbers[0] > at;
  });
  later = scenario.statements.insert(later, picture);
  scenario.statements.insert(later, until);
  RulesRun::SRunOptions options;
  options.window = true;
  options.paced = false;
  options.effects = effects;
  options.levelTimeLimit = at + 0.2f;
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
  if (!result.ok) return error = result.error, false;
  int channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &frame.width, &frame.height, &channels, 3);
  if (!data) return error = "cannot read " + path, false;
  frame.rgb.assign(data, data + size_t(frame.width) * size_t(frame.height) * 3);
  stbi_image_free(data);
  return true;
}

// Drawn from above the blast and a little behind, wherever the rules put it: the frame with effects shows
// the blast's fire added to what the frame without them shows there, in the fire's warm colours (every
// colour of the fireball and the embers has more red than green and more green than blue, and added
// colours keep that order); away from it, nothing the blast adds.
TEST(BlastGLTest, AFrameDuringAGrenadesBlastIsBrighterWhereItShowsThanWithoutEffects) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(ReadAssault(scenario, error)) << error;
  // Where and when the first grenade goes off, from the rules alone.
  RulesRun::SRunOptions rules;
  rules.levelTimeLimit = 20.0f;
  bool seen = false;
  CMatVector3 blast;
  rules.afterStep = [&](Logic::BK::CSystem& system) {
    Logic::BK::CSystemLevelInstance* level = system.GetLevelInstance();
    std::vector<Logic::BK::CCombatItem*> items;
    if (level) level->GetCombat().GetCombatItemsOfKind(items, Logic::BK::ITEMKIND_EXPLOSION);
    if (!seen && !items.empty()) blast = items.front()->GetPosition(), seen = true;
  };
  const RulesRun::SRunResult plain = RulesRun::RunScenario(scenario, rules);
  ASSERT_TRUE(plain.ok) << plain.error;
  float when = -1.0f, x = 0.0f, z = 0.0f;
  for (const std::string& line : plain.log)
    if (when < 0.0f && std::sscanf(line.c_str(), "t %f explosion at %f %f", &when, &x, &z) != 3) when = -1.0f;
  ASSERT_TRUE(seen && when >= 0.0f) << "no explosion in the first 20 seconds";
  EXPECT_NEAR(blast.x, x, 0.1f);
  EXPECT_NEAR(blast.z, z, 0.1f);
  // The log gives the time to a tenth: a tenth and a half later the blast is well under way.
  const float at = when + 0.15f;
  SBlastFrame lit, dark;
  ASSERT_TRUE(BlastFrame(scenario, at, blast, true, lit, error)) << error;
  ASSERT_TRUE(BlastFrame(scenario, at, blast, false, dark, error)) << error;
  ASSERT_EQ(lit.width, 800);
  ASSERT_EQ(lit.height, 600);
  ASSERT_EQ(dark.width, 800);
  ASSERT_EQ(dark.height, 600);
  int bx = 0, by = 0;
  ASSERT_TRUE(harbour_picture::Project(lit.eye, lit.forward, lit.fov, lit.width, lit.height, blast, bx, by));
  // Within 60 pixels of the blast's centre (its fireball spans about a hundred at this distance).
  int brighter = 0, darker = 0, warm = 0, peak = 0;
  for (int y = std::max(0, by - 60); y < std::min(lit.height, by + 60); ++y)
    for (int x0 = std::max(0, bx - 60); x0 < std::min(lit.width, bx + 60); ++x0) {
      int added[3];
      for (int c = 0; c < 3; ++c) added[c] = lit.At(x0, y, c) - dark.At(x0, y, c);
      if (added[0] < -1 || added[1] < -1 || added[2] < -1) ++darker;
      if (added[0] + added[1] + added[2] <= 6) continue;
      ++brighter;
      if (added[0] + 1 >= added[1] && added[1] + 1 >= added[2]) ++warm;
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
