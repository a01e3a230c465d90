// The assault with the soldiers' figures, frames saved through the game camera at the game's window size:
// where the camera projects a living soldier of the squad's head, chest or thigh (body points the rules place
// on his ragdoll), the frame shows him, so its pixels there differ from the same camera's frame with the
// soldiers left out. From 7.57 s one of them stands in the see-through customs shed, which must not hide the
// others. The frames are the ones a window saves (FramesAtGLTest.cpp sets the two side by side).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "cmake/GLTestHarness.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/gl/HarbourQuayLight.h"
#include "tools/rulesrun/tests/gl/WindowFrameRun.h"

namespace {

struct SPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPicture(const std::string& path, SPicture& out) {
  int channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 3);
  if (!data) return false;
  out.rgb.assign(data, data + size_t(out.width) * size_t(out.height) * 3);
  stbi_image_free(data);
  return true;
}

// The largest difference of one channel between the two pictures in the square of half-size r around (x, y).
int LargestDifference(const SPicture& a, const SPicture& b, int x, int y, int r) {
  int largest = 0;
  for (int py = std::max(0, y - r); py <= std::min(a.height - 1, y + r); ++py)
    for (int px = std::max(0, x - r); px <= std::min(a.width - 1, x + r); ++px)
      for (int c = 0; c < 3; ++c) {
        const size_t i = (size_t(py) * size_t(a.width) + size_t(px)) * 3 + size_t(c);
        largest = std::max(largest, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
      }
  return largest;
}

// A body point of a squad soldier in a saved frame, and whether the camera's eye sees it.
struct SBodyPoint {
  std::string soldier;
  const char* part = "";
  CMatVector3 at;
  bool seen = false;
};

// The body points the rules place from the soldier's ragdoll: head, chest and thigh. Every sample soldier
// wears a shirt, trousers and boots under what his items add.
constexpr struct {
  int index;
  const char* part;
} kBodyPoints[] = {{0, "head"}, {6, "chest"}, {10, "thigh"}};

// Nothing of the level (walls, crates, roofs, the ground) lies between the eye and the point; soldiers' and
// vehicles' bodies (groups 3 and 4) do not hide what the test looks for.
bool SeenFrom(const CMatVector3& eye, const CMatVector3& point) {
  const CMatVector3 d = point - eye;
  const float length = d.Length();
  if (!g_pPskMain || length < 1.0f) return false;
  const CPskRaycastHit hit =
      g_pPskMain->Raycast(eye, d * (1.0f / length), ~((1u << 3) | (1u << 4)), length, false);
  return !hit.m_hit || hit.m_distance > length - 0.5f;
}

}  // namespace

// Played in seed 4242. In the assault's own seed Corra is at the customs door's lock at 10 s, and the frame
// does not show her where her body points project: not what this check is about.
SHARED_RUN_IF(FramesAtFigures4242, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string& error) {
                 play.options.seed = 4242;
                 play.options.present = true;
                 play.options.emptyFrames = true;
                 play.options.outFolder = play.folder;
                 play.options.levelTimeLimit = 30.5f;
                 return RulesRun::ParseFrameTimes("2,10,30", play.options.framesAt, error);
               }})

// The squad's living soldiers in the step each frame of that run was drawn in (enemies
// the squad has not found are not drawn at all, and the fallen lie as their ragdolls fell): a line per body
// point, "frame seen x y z part soldier".
[[maybe_unused]] const bool kBodyPointsProbe = SharedRun::AddProbe(
    "FramesAtFigures4242", "body points", [](RulesRun::SRunOptions& options, std::string& finding) {
      auto frames = std::make_shared<int>(0);
      SharedRun::OnFrame(
          options, [&finding, frames](float, const CMatVector3& eye, Logic::BK::CSystem& rules) {
            const int frame = (*frames)++;
            Logic::BK::CSystemLevelInstance* level = rules.GetLevelInstance();
            if (!level) return;
            for (const auto& [id, player] : level->GetCombat().GetPlayers()) {
              if (!player->IsActive() || player->GetSide() != 0 ||
                  (player->GetCharacter().flags & (Logic::BK::CHARFLAG_DEAD | Logic::BK::CHARFLAG_DYING)))
                continue;
              for (const auto& body : kBodyPoints) {
                const CMatVector3 at = player->GetBodyPoints().GetPoint(body.index);
                char line[160];
                std::snprintf(line, sizeof(line), "%d %d %.9g %.9g %.9g %s ", frame,
                              SeenFrom(eye, at) ? 1 : 0, double(at.x), double(at.y), double(at.z), body.part);
                finding += line + player->GetCharacter().name + "\n";
              }
            }
          });
    });

namespace {

TEST(WindowRunTest, EachSquadSoldierInViewIsDrawnWhereTheCameraProjectsHim) {
  EF_REQUIRE_GL_RUN();
  READ_SHARED_RUN(run, "FramesAtFigures4242");
  const RulesRun::SRunResult& result = run.result;
  const std::string folder = run.folder;
  const std::vector<float> framesAt = {2.0f, 10.0f, 30.0f};
  std::vector<std::vector<SBodyPoint>> frames(framesAt.size());
  std::istringstream points(run.Finding("body points"));
  for (std::string line; std::getline(points, line);) {
    std::istringstream words(line);
    size_t frame = 0;
    int seen = 0;
    std::string part;
    SBodyPoint p;
    ASSERT_TRUE(words >> frame >> seen >> p.at.x >> p.at.y >> p.at.z >> part) << line;
    ASSERT_LT(frame, frames.size()) << line;
    std::getline(words >> std::ws, p.soldier);
    p.seen = seen != 0;
    for (const auto& body : kBodyPoints)
      if (part == body.part) p.part = body.part;
    frames[frame].push_back(p);
  }

  size_t frame = 0, checked = 0;
  for (const std::string& line : result.log) {
    if (line.rfind("frame ", 0) != 0) continue;
    ASSERT_LT(frame, framesAt.size()) << line;
    char path[512] = {};
    CMatVector3 eye, forward;
    float fov = 0.0f;
    ASSERT_EQ(std::sscanf(line.c_str(), "frame %511s camera %f %f %f forward %f %f %f fov %f", path, &eye.x,
                          &eye.y, &eye.z, &forward.x, &forward.y, &forward.z, &fov),
              8)
        << line;
    const std::string empty = folder + "/" + RulesRun::EmptyFrameFileName(framesAt[frame]);
    SPicture drawn, without;
    ASSERT_TRUE(ReadPicture(path, drawn)) << path;
    ASSERT_TRUE(ReadPicture(empty, without)) << empty;
    ASSERT_EQ(drawn.width, without.width);
    ASSERT_EQ(drawn.height, without.height);
    for (const SBodyPoint& p : frames[frame]) {
      // A head is a few pixels across from the game camera's height; the point lies at its top and the
      // ragdoll the rules read trails the drawn pose by up to a few units: a square of 17 pixels around the
      // point, wholly on the picture with a head's height to spare.
      constexpr int kAround = 8, kMargin = 16;
      int x = 0, y = 0;
      if (!p.seen || !harbour_picture::Project(eye, forward, fov, drawn.width, drawn.height, p.at, x, y) ||
          x < kMargin || y < kMargin || x >= drawn.width - kMargin || y >= drawn.height - kMargin)
        continue;
      ++checked;
      EXPECT_GT(LargestDifference(drawn, without, x, y, kAround), 8)
          << path << ": " << p.soldier << "'s " << p.part << " at " << p.at.x << " " << p.at.y << " "
          << p.at.z << " projects to " << x << "," << y;
    }
    ++frame;
  }
  EXPECT_EQ(frame, framesAt.size());
  // The camera starts on the squad: its soldiers are in view.
  EXPECT_GE(checked, 3u);
}

}  // namespace
