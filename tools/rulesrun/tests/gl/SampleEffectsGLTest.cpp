// The sample's effects as the harbour assault shows them through the game camera: the tracer behind the
// grenade Wren throws, the flash of the fight's first shot and the blast at the tenth second, each against
// the same frame drawn with the effects off. One pair of window runs serves all three.
#include <gtest/gtest.h>
#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "cmake/GLTestHarness.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/SampleScenario.h"
#include "tools/rulesrun/tests/gl/HarbourQuayLight.h"
#include "tools/rulesrun/tests/gl/WindowFrameRun.h"

namespace {

using Logic::BK::CCombatItem;

// What one run of the assault shows of the grenade and the shots, step by step.
struct SFightWatch {
  int step = 0;
  int thrown = -1, landed = -1, gone = -1;  // steps of the grenade's throw, first bounce and blast
  std::vector<CMatVector3> path;            // the grenade's positions while it exists
  int shotStep = -1;                        // the first bullet impact's step, and where its shooter stood
  CMatVector3 shooter;
  std::set<int32_t> impacts;
  std::vector<CMatVector3> blasts;  // where each explosion went off, in order
  std::set<int32_t> explosions;

  void Look(Logic::BK::CSystem& system) {
    Logic::BK::CSystemLevelInstance* level = system.GetLevelInstance();
    if (!level) return;
    Logic::BK::CCombat& combat = level->GetCombat();
    std::vector<CCombatItem*> items;
    combat.GetCombatItemsOfKind(items, Logic::BK::ITEMKIND_GRENADE);
    if (!items.empty()) {
      const auto* grenade = dynamic_cast<const Logic::BK::CCombatItemGrenade*>(items.front());
      if (thrown < 0) thrown = step;
      if (landed < 0 && grenade && grenade->HasLanded()) landed = step;
      if (path.empty() || (path.back() - items.front()->GetPosition()).Length() > 0.0f)
        path.push_back(items.front()->GetPosition());
    } else if (thrown >= 0 && gone < 0) {
      gone = step;
    }
    items.clear();
    combat.GetCombatItemsOfKind(items, Logic::BK::ITEMKIND_EXPLOSION);
    for (CCombatItem* item : items)
      if (explosions.insert(item->GetId()).second) blasts.push_back(item->GetPosition());
    items.clear();
    combat.GetCombatItemsOfKind(items, Logic::BK::ITEMKIND_BULLET_IMPACT);
    for (CCombatItem* item : items) {
      if (!impacts.insert(item->GetId()).second || shotStep >= 0) continue;
      const Logic::BK::CPlayer* by = combat.GetPlayer(item->GetOwnerId());
      if (!by) continue;
      shotStep = step;
      shooter = by->GetPosition();
    }
  }
};

struct SFrame {
  float at = 0.0f;
  int step = 0;
  CMatVector3 eye, forward;
  float fov = 0.0f;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::vector<CMatVector3> path;  // the grenade's path up to this frame
  int At(int x, int y, int c) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)]; }
};

// The seed whose fight has the grenade's throw and a second blast before 10.2 s that the pictures look at.
constexpr uint32_t kSeed = 41;

// Unpaced, in a window, the frames at the given seconds into the test's own picture folder, emptied first
// so that no frame of an earlier run is read as this one's.
RulesRun::SRunOptions OwnWindowRun(const char* test, const char* name, std::vector<float> at) {
  std::string folder = TestPicturePath(test, name);
  folder.resize(folder.size() - 4);  // the picture path's ".png"
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  RulesRun::SRunOptions options;
  options.window = true;
  options.paced = false;
  options.framesAt = std::move(at);
  options.outFolder = folder;
  return options;
}

// Every frame of a window run at the times, by time, with the camera the log gives for it.
bool WindowFrames(const RulesRun::SScenario& scenario, const std::vector<float>& times, bool effects,
                  std::map<float, SFrame>& frames, SFightWatch& watch, std::string& error) {
  RulesRun::SRunOptions options =
      OwnWindowRun("SampleEffectsGLTest", effects ? "with-effects" : "without-effects", times);
  options.effects = effects;
  options.seed = kSeed;
  options.levelTimeLimit = times.back() + 0.1f;
  options.afterStep = [&](Logic::BK::CSystem& system) {
    watch.Look(system);
    ++watch.step;
  };
  options.onFrame = [&](float at, const CMatVector3&, Logic::BK::CSystem& system) {
    // The frame is saved before the step's own look: look now, so that what the frame shows is counted.
    watch.Look(system);
    SFrame& f = frames[at];
    f.at = at;
    f.step = watch.step;
    f.path = watch.path;
  };
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
  if (!result.ok) return error = result.error, false;
  for (const std::string& line : result.log) {
    char path[512] = {};
    SFrame seen;
    if (std::sscanf(line.c_str(), "frame %511s camera %f %f %f forward %f %f %f fov %f", path, &seen.eye.x,
                    &seen.eye.y, &seen.eye.z, &seen.forward.x, &seen.forward.y, &seen.forward.z,
                    &seen.fov) != 8)
      continue;
    // The file name holds the time the frame was asked for.
    const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    auto it = std::find_if(frames.begin(), frames.end(),
                           [&](const auto& f) { return RulesRun::FrameFileName(f.first) == name; });
    if (it == frames.end()) return error = "a frame nobody asked for: " + name, false;
    SFrame& f = it->second;
    f.eye = seen.eye, f.forward = seen.forward, f.fov = seen.fov;
    int channels = 0;
    stbi_uc* data = stbi_load(path, &f.width, &f.height, &channels, 3);
    if (!data) return error = std::string("cannot read ") + path, false;
    f.rgb.assign(data, data + size_t(f.width) * size_t(f.height) * 3);
    stbi_image_free(data);
  }
  for (const auto& [at, f] : frames)
    if (f.rgb.empty()) return error = "no picture for the frame at " + std::to_string(at), false;
  return frames.size() == times.size() || (error = "frames missing", false);
}

// Pixels within the radius of the point that the effects brighten by at least the sum, and of those the
// ones whose added colour is warm (more red than blue by the margin).
struct SAdded {
  int brighter = 0, warm = 0;
};
SAdded Added(const SFrame& lit, const SFrame& dark, int cx, int cy, int radius, int sum, int margin) {
  SAdded a;
  for (int y = std::max(0, cy - radius); y < std::min(lit.height, cy + radius); ++y)
    for (int x = std::max(0, cx - radius); x < std::min(lit.width, cx + radius); ++x) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
      int d[3];
      for (int c = 0; c < 3; ++c) d[c] = lit.At(x, y, c) - dark.At(x, y, c);
      if (d[0] + d[1] + d[2] < sum) continue;
      ++a.brighter;
      if (d[0] >= d[2] + margin || lit.At(x, y, 0) == 255) ++a.warm;
    }
  return a;
}

TEST(SampleEffectsGLTest, TheTracerTheShotsFlashAndTheBlastReadAtTheGameCamera) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  const RulesRun::SScenario scenario = LoadRulesRunScenario("harbour-assault.txt");
  // From the rules alone: the log's times of the blasts and the first shot, and the steps of the grenade's
  // flight, placed on the clock by the first blast.
  RulesRun::SRunOptions rules;
  rules.seed = kSeed;
  rules.levelTimeLimit = 10.2f;
  SFightWatch plain;
  rules.afterStep = [&](Logic::BK::CSystem& system) {
    plain.Look(system);
    ++plain.step;
  };
  const RulesRun::SRunResult run = RulesRun::RunScenario(scenario, rules);
  ASSERT_TRUE(run.ok) << run.error;
  struct SBlast {
    float t, x, z;
  };
  std::vector<SBlast> blasts;
  float shot = -1.0f;
  for (const std::string& line : run.log) {
    float t = 0.0f, x = 0.0f, z = 0.0f;
    char name[64] = {};
    if (std::sscanf(line.c_str(), "t %f explosion at %f %f", &t, &x, &z) == 3) blasts.push_back({t, x, z});
    if (shot < 0.0f && std::sscanf(line.c_str(), "t %f shot by %63s", &t, name) == 2) shot = t;
  }
  ASSERT_GE(blasts.size(), 2u) << "the grenade's blast and another one";
  ASSERT_GT(shot, 0.0f);
  ASSERT_TRUE(plain.thrown >= 0 && plain.landed > plain.thrown && plain.gone > plain.landed &&
              !plain.path.empty())
      << plain.thrown << " " << plain.landed << " " << plain.gone;
  // The grenade's blast is the one where its path ended; the other blast is pictured at its own time.
  const CMatVector3 end = plain.path.back();
  const auto away = [&](const SBlast& b) { return std::hypot(b.x - end.x, b.z - end.z); };
  const SBlast grenade = *std::min_element(
      blasts.begin(), blasts.end(), [&](const SBlast& a, const SBlast& b) { return away(a) < away(b); });
  const SBlast other = *std::find_if(blasts.begin(), blasts.end(),
                                     [&](const SBlast& b) { return b.t != grenade.t || b.x != grenade.x; });
  const float throwTime = grenade.t - float(plain.gone - plain.thrown) / 60.0f;
  const float flight = float(plain.landed - plain.thrown) / 60.0f;
  ASSERT_GT(flight, 0.3f) << "a throw flies a while";
  const float tracerAt = throwTime + flight * 0.8f;
  // The log gives the shot to a tenth: frames two steps apart around it, so that one falls before the
  // bullet and the next within the flash's five steps.
  std::vector<float> times = {tracerAt};
  for (int i = -2; i <= 2; ++i) times.push_back(shot + float(i) / 30.0f);
  const float blastAt = other.t + 0.15f;
  times.push_back(blastAt);
  std::sort(times.begin(), times.end());

  std::map<float, SFrame> lit, dark;
  SFightWatch litWatch, darkWatch;
  std::string error;
  ASSERT_TRUE(WindowFrames(scenario, times, true, lit, litWatch, error)) << error;
  ASSERT_TRUE(WindowFrames(scenario, times, false, dark, darkWatch, error)) << error;
  const SFrame& l0 = lit.begin()->second;
  ASSERT_EQ(l0.width, dark.begin()->second.width);
  ASSERT_EQ(l0.height, dark.begin()->second.height);

  {
    SCOPED_TRACE("the tracer");
    const SFrame& l = lit.at(tracerAt);
    const SFrame& d = dark.at(tracerAt);
    ASSERT_GE(l.path.size(), 32u) << "the grenade was in flight at " << tracerAt;
    // The half second of path behind the grenade, beside which the ribbon lies.
    std::set<std::pair<int, int>> near;
    int brighter = 0, warm = 0;
    for (size_t i = l.path.size() - 3; i > l.path.size() - 32; --i) {
      int px = 0, py = 0;
      if (!harbour_picture::Project(l.eye, l.forward, l.fov, l.width, l.height, l.path[i], px, py)) continue;
      for (int y = py - 3; y <= py + 3; ++y)
        for (int x = px - 3; x <= px + 3; ++x) near.insert({x, y});
    }
    ASSERT_GE(near.size(), 200u) << "the path is in view";
    for (const auto& [x, y] : near) {
      if (x < 0 || y < 0 || x >= l.width || y >= l.height) continue;
      int added[3];
      for (int c = 0; c < 3; ++c) added[c] = l.At(x, y, c) - d.At(x, y, c);
      if (added[0] + added[1] + added[2] < 60) continue;
      ++brighter;
      if (added[0] + 2 >= added[1] && added[1] + 2 >= added[2]) ++warm;
    }
    EXPECT_GE(brighter, 60) << "of " << near.size() << " pixels beside the path";
    // Its colours run from yellow to red, blended at the ribbon's edges with what lies under it.
    EXPECT_GE(warm * 10, brighter * 8) << warm << " of " << brighter;
  }
  {
    SCOPED_TRACE("the shot's flash");
    ASSERT_GE(litWatch.shotStep, 0);
    // The last frame before the step the bullet struck and the first at or after it: the flash lives five
    // steps, and what is warm in the second and was not in the first is the shot's.
    const SFrame *before = nullptr, *after = nullptr;
    for (const auto& [at, f] : lit) {
      if (at == tracerAt || at == blastAt) continue;
      if (f.step < litWatch.shotStep) before = &f;
      if (!after && f.step >= litWatch.shotStep) after = &f;
    }
    ASSERT_TRUE(before && after) << "no frames around the shot at step " << litWatch.shotStep;
    int sx = 0, sy = 0;
    // The rifle is held about a soldier's chest high.
    ASSERT_TRUE(harbour_picture::Project(after->eye, after->forward, after->fov, after->width, after->height,
                                         litWatch.shooter + CMatVector3(0, 12, 0), sx, sy));
    const SFrame& darkBefore = dark.at(before->at);
    const SFrame& darkAfter = dark.at(after->at);
    const int radius = 120;
    int flash = 0;
    for (int y = std::max(0, sy - radius); y < std::min(after->height, sy + radius); ++y)
      for (int x = std::max(0, sx - radius); x < std::min(after->width, sx + radius); ++x) {
        auto warm = [&](const SFrame& l, const SFrame& d) {
          int a[3];
          for (int c = 0; c < 3; ++c) a[c] = l.At(x, y, c) - d.At(x, y, c);
          return a[0] + a[1] + a[2] >= 60 && (a[0] >= a[2] + 40 || l.At(x, y, 0) == 255);
        };
        if (warm(*after, darkAfter) && !warm(*before, darkBefore)) ++flash;
      }
    EXPECT_GE(flash, 20) << "warm pixels the shot adds near " << sx << "," << sy << " in the frame at "
                         << after->at;
  }
  {
    SCOPED_TRACE("the blast");
    const SFrame& l = lit.at(blastAt);
    const SFrame& d = dark.at(blastAt);
    ASSERT_GE(litWatch.blasts.size(), 2u);
    int bx = 0, by = 0;
    const CMatVector3 at = *std::min_element(
        litWatch.blasts.begin(), litWatch.blasts.end(), [&](const CMatVector3& a, const CMatVector3& b) {
          return std::hypot(a.x - other.x, a.z - other.z) < std::hypot(b.x - other.x, b.z - other.z);
        });
    ASSERT_TRUE(harbour_picture::Project(l.eye, l.forward, l.fov, l.width, l.height, at, bx, by));
    // Its fire and its light within a hundred pixels of the centre, in warm colours.
    const SAdded a = Added(l, d, bx, by, 100, 30, 0);
    EXPECT_GE(a.warm, 2000) << "pixels the blast adds at " << bx << "," << by << " (" << a.brighter
                            << " brighter)";
  }
}

}  // namespace
