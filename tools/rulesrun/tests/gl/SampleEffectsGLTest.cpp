// The sample's effects as the harbour assault shows them through the game camera: the tracer behind the
// grenade Wren throws, the flash of the fight's first shot and the blast at the tenth second, each against
// the same frame drawn with the effects off. One pair of shared runs serves all three, their times taken
// from a run of the rules alone.
#include <gtest/gtest.h>
#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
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

// What the watch saw, as a run's finding: a line each, "watch THROWN LANDED GONE SHOT X Y Z" (the shooter),
// "path X Y Z", "blast X Y Z" and "frame AT STEP PATHSIZE" for each saved frame.
std::string WatchText(const SFightWatch& w, const std::vector<std::string>& frames) {
  char line[160];
  std::snprintf(line, sizeof(line), "watch %d %d %d %d %.9g %.9g %.9g\n", w.thrown, w.landed, w.gone,
                w.shotStep, double(w.shooter.x), double(w.shooter.y), double(w.shooter.z));
  std::string text = line;
  for (const char* kind : {"path", "blast"})
    for (const CMatVector3& p : std::string(kind) == "path" ? w.path : w.blasts) {
      std::snprintf(line, sizeof(line), "%s %.9g %.9g %.9g\n", kind, double(p.x), double(p.y), double(p.z));
      text += line;
    }
  for (const std::string& frame : frames) text += frame;
  return text;
}

// The watch a probe wrote, and its frames (time, step, how much of the path was behind them) by time.
bool ReadWatch(const std::string& text, SFightWatch& w, std::map<float, SFrame>* frames) {
  std::istringstream in(text);
  bool head = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    CMatVector3 p;
    if (kind == "watch") {
      head = bool(words >> w.thrown >> w.landed >> w.gone >> w.shotStep >> w.shooter.x >> w.shooter.y >>
                  w.shooter.z);
    } else if (kind == "path" || kind == "blast") {
      if (!(words >> p.x >> p.y >> p.z)) return false;
      (kind == "path" ? w.path : w.blasts).push_back(p);
    } else if (kind == "frame" && frames) {
      float at = 0.0f;
      size_t pathSize = 0;
      SFrame f;
      if (!(words >> at >> f.step >> pathSize)) return false;
      f.at = at;
      f.path.assign(w.path.begin(), w.path.begin() + std::ptrdiff_t(std::min(pathSize, w.path.size())));
      (*frames)[at] = std::move(f);
    }
  }
  return head;
}

// Watches the fight step by step (and at each saved frame, before the step's own look, so that what the
// frame shows is counted), its finding rewritten whenever it saw something new.
void WatchProbe(RulesRun::SRunOptions& options, std::string& finding) {
  struct SState {
    SFightWatch watch;
    std::vector<std::string> frames;
    size_t seen = 0;
  };
  auto state = std::make_shared<SState>();
  auto write = [&finding, state] {
    const SFightWatch& w = state->watch;
    const size_t seen = w.path.size() + w.blasts.size() + state->frames.size() + size_t(w.shotStep >= 0) +
                        size_t(w.gone >= 0) + size_t(w.landed >= 0) + size_t(w.thrown >= 0);
    if (seen != state->seen || finding.empty()) finding = WatchText(w, state->frames);
    state->seen = seen;
  };
  SharedRun::AfterStep(options, [state, write](Logic::BK::CSystem& system) {
    state->watch.Look(system);
    ++state->watch.step;
    write();
  });
  SharedRun::OnFrame(options, [state, write](float at, const CMatVector3&, Logic::BK::CSystem& system) {
    state->watch.Look(system);
    char line[96];
    std::snprintf(line, sizeof(line), "frame %.9g %d %zu\n", double(at), state->watch.step,
                  state->watch.path.size());
    state->frames.push_back(line);
    write();
  });
}

// The times the pictures look at, from the rules alone: the log's times of the blasts and the first shot,
// and the steps of the grenade's flight, placed on the clock by the first blast.
struct STimes {
  std::vector<float> all;
  float tracerAt = 0.0f, blastAt = 0.0f;
  CMatVector3 other;  // where the blast pictured went off (x, z)
};
bool EffectTimes(STimes& out, std::string& error) {
  const SharedRun::SRun& run = SharedRun::Get("EffectsRules41");
  if (!run.found) return error = "EffectsRules41: " + run.error, false;
  if (!run.result.ok) return error = "EffectsRules41: " + run.result.error, false;
  SFightWatch plain;
  if (!ReadWatch(run.Finding("fight"), plain, nullptr)) return error = "EffectsRules41: no watch", false;
  struct SBlast {
    float t, x, z;
  };
  std::vector<SBlast> blasts;
  float shot = -1.0f;
  for (const std::string& line : run.result.log) {
    float t = 0.0f, x = 0.0f, z = 0.0f;
    char name[64] = {};
    if (std::sscanf(line.c_str(), "t %f explosion at %f %f", &t, &x, &z) == 3) blasts.push_back({t, x, z});
    if (shot < 0.0f && std::sscanf(line.c_str(), "t %f shot by %63s", &t, name) == 2) shot = t;
  }
  if (blasts.size() < 2u) return error = "the grenade's blast and another one", false;
  if (shot <= 0.0f) return error = "no shot", false;
  if (!(plain.thrown >= 0 && plain.landed > plain.thrown && plain.gone > plain.landed && !plain.path.empty()))
    return error = "no throw: " + std::to_string(plain.thrown) + " " + std::to_string(plain.landed) + " " +
                   std::to_string(plain.gone),
           false;
  // The grenade's blast is the one where its path ended; the other blast is pictured at its own time.
  const CMatVector3 end = plain.path.back();
  const auto away = [&](const SBlast& b) { return std::hypot(b.x - end.x, b.z - end.z); };
  const SBlast grenade = *std::min_element(
      blasts.begin(), blasts.end(), [&](const SBlast& a, const SBlast& b) { return away(a) < away(b); });
  const SBlast other = *std::find_if(blasts.begin(), blasts.end(),
                                     [&](const SBlast& b) { return b.t != grenade.t || b.x != grenade.x; });
  const float throwTime = grenade.t - float(plain.gone - plain.thrown) / 60.0f;
  const float flight = float(plain.landed - plain.thrown) / 60.0f;
  if (flight <= 0.3f) return error = "a throw flies a while", false;
  out.tracerAt = throwTime + flight * 0.8f;
  // The log gives the shot to a tenth: frames two steps apart around it, so that one falls before the
  // bullet and the next within the flash's five steps.
  out.all = {out.tracerAt};
  for (int i = -2; i <= 2; ++i) out.all.push_back(shot + float(i) / 30.0f);
  out.blastAt = other.t + 0.15f;
  out.all.push_back(out.blastAt);
  std::sort(out.all.begin(), out.all.end());
  out.other = CMatVector3(other.x, 0.0f, other.z);
  return true;
}

// The frames at those times, with the effects on or off: saved without a window, which draws them as the
// window does (FramesAtGLTest.cpp sets the two side by side).
bool EffectsRun(SharedRun::SPlay& play, bool effects, std::string& error) {
  STimes times;
  if (!EffectTimes(times, error)) return false;
  play.options.effects = effects;
  play.options.seed = kSeed;
  play.options.present = true;
  play.options.framesAt = times.all;
  play.options.outFolder = play.folder;
  play.options.levelTimeLimit = times.all.back() + 0.1f;
  return true;
}

// Every frame of a run, by time, with the camera the log gives for it and what its watch saw.
bool EffectsFrames(const SharedRun::SRun& run, std::map<float, SFrame>& frames, SFightWatch& watch,
                   std::string& error) {
  if (!ReadWatch(run.Finding("fight"), watch, &frames)) return error = "no watch", false;
  for (const SFrameLine& seen : FrameLines(run.result.log)) {
    // The file name holds the time the frame was asked for.
    const std::string name = seen.path.substr(seen.path.rfind('/') + 1);
    auto it = std::find_if(frames.begin(), frames.end(),
                           [&](const auto& f) { return RulesRun::FrameFileName(f.first) == name; });
    if (it == frames.end()) return error = "a frame nobody asked for: " + name, false;
    SFrame& f = it->second;
    f.eye = seen.eye, f.forward = seen.forward, f.fov = seen.fov;
    int channels = 0;
    stbi_uc* data = stbi_load(seen.path.c_str(), &f.width, &f.height, &channels, 3);
    if (!data) return error = "cannot read " + seen.path, false;
    f.rgb.assign(data, data + size_t(f.width) * size_t(f.height) * 3);
    stbi_image_free(data);
  }
  for (const auto& [at, f] : frames)
    if (f.rgb.empty()) return error = "no picture for the frame at " + std::to_string(at), false;
  return true;
}

}  // namespace

SHARED_RUN(EffectsRules41, {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string&) {
                              play.options.seed = kSeed;
                              play.options.levelTimeLimit = 10.2f;
                              return true;
                            }})
SHARED_RUN_IF(EffectsLit41, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt",
               [](SharedRun::SPlay& play, std::string& error) { return EffectsRun(play, true, error); }})
SHARED_RUN_IF(EffectsDark41, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt",
               [](SharedRun::SPlay& play, std::string& error) { return EffectsRun(play, false, error); }})
[[maybe_unused]] const bool kEffectsWatched = SharedRun::AddProbe("EffectsRules41", "fight", WatchProbe) &&
                                              SharedRun::AddProbe("EffectsLit41", "fight", WatchProbe) &&
                                              SharedRun::AddProbe("EffectsDark41", "fight", WatchProbe);

namespace {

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
  EF_REQUIRE_GL_RUN();
  STimes times;
  std::string error;
  ASSERT_TRUE(EffectTimes(times, error)) << error;
  const float tracerAt = times.tracerAt, blastAt = times.blastAt;
  const CMatVector3 other = times.other;
  READ_SHARED_RUN(litRun, "EffectsLit41");
  READ_SHARED_RUN(darkRun, "EffectsDark41");
  std::map<float, SFrame> lit, dark;
  SFightWatch litWatch, darkWatch;
  ASSERT_TRUE(EffectsFrames(litRun, lit, litWatch, error)) << error;
  ASSERT_TRUE(EffectsFrames(darkRun, dark, darkWatch, error)) << error;
  ASSERT_EQ(lit.size(), times.all.size());
  ASSERT_EQ(dark.size(), times.all.size());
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
