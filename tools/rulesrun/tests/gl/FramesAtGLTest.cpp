// The assault's frames through the game's own camera on the GL face: each chosen time is saved as a
// picture named by it, drawn from the camera the run reports for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "cmake/GLTestHarness.h"
#include "code_shared/base/CMatMatrix44.h"
#include "engine/display/CDspViewParameters.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/rulesrun/CRulesRun.h"
#include "tools/rulesrun/tests/gl/HarbourQuayLight.h"
#include "tools/rulesrun/tests/gl/WindowFrameRun.h"

namespace {

namespace ref = terrain_reference;

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct SFrame {
  std::string path;
  CMatVector3 eye, forward;
  float fov = 0.0f;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The frame's pixel where the camera projects the point, false behind the camera or off the picture.
bool Project(const SFrame& f, const CMatVector3& p, int& x, int& y) {
  return harbour_picture::Project(f.eye, f.forward, f.fov, f.width, f.height, p, x, y);
}

uint32_t Rgb(const ref::V3& c) {
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
}

uint32_t PixelAt(const SFrame& f, int x, int y) {
  const size_t i = (size_t(y) * size_t(f.width) + size_t(x)) * 3;
  return (uint32_t(f.rgb[i]) << 16) | (uint32_t(f.rgb[i + 1]) << 8) | f.rgb[i + 2];
}

int Luminance(const SFrame& f, int x, int y) {
  const uint32_t c = PixelAt(f, x, y);
  return int(c >> 16) + int((c >> 8) & 0xFF) + int(c & 0xFF);
}

// The colour within the tolerance at the pixel or one of its neighbours (the stone's joints run between).
bool NearSomewhere(const SFrame& f, int x, int y, uint32_t expected, int tolerance) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const uint32_t c = PixelAt(f, x + dx, y + dy);
      bool near = true;
      for (int shift : {16, 8, 0})
        near = near && std::abs(int((c >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) <= tolerance;
      if (near) return true;
    }
  return false;
}

bool ReadSampleScenario(const std::string& name, RulesRun::SScenario& scenario, std::string& error) {
  std::ifstream in(RulesRun::DefaultSampleFolder() + "/scenarios/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return RulesRun::ParseScenario(text.str(), scenario, error);
}

}  // namespace

// --frames-at as the command takes it: every frame drawn (on the recording device), the chosen ones saved
// through the game camera on the GL face; the first 30 seconds and a half hold them.
SHARED_RUN_IF(FramesAt, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string& error) {
                 play.options.present = true;
                 play.options.outFolder = play.folder;
                 play.options.levelTimeLimit = 30.5f;
                 return RulesRun::ParseFrameTimes("2,10,30", play.options.framesAt, error);
               }})

// The same without the soldiers' figures, to set beside the window's run without them (in its window's size).
SHARED_RUN_IF(FramesAtBodiless21, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string& error) {
                 play.options.present = true;
                 play.options.characters = false;
                 play.options.outFolder = play.folder;
                 play.options.levelTimeLimit = 20.5f;
                 SmallWindow(play);
                 return RulesRun::ParseFrameTimes("2,10,20", play.options.framesAt, error);
               }})

// The planning pause at the assault's start through the game camera: its first frame (the level still fades
// in) and its 60th. Dorran Pike stands guard there instead of taking orders, as the guard button has him do,
// so that the pause shows a cone of the squad's beside the garrison's.
SHARED_RUN_IF(PauseFrames, EF_REQUIRE_GL_RUN(),
              {"harbour-assault.txt", [](SharedRun::SPlay& play, std::string& error) {
                 // His orders of the pause are left out.
                 std::vector<RulesRun::SStatement>& statements = play.scenario.statements;
                 const auto isPause = [](const RulesRun::SStatement& s) { return s.keyword == "Pause"; };
                 const auto isResume = [](const RulesRun::SStatement& s) { return s.keyword == "Resume"; };
                 const auto pause = std::find_if(statements.begin(), statements.end(), isPause);
                 const auto resume = std::find_if(pause, statements.end(), isResume);
                 statements.erase(std::remove_if(pause, resume,
                                                 [](const RulesRun::SStatement& s) {
                                                   return !s.words.empty() && s.words[0] == "Dorran Pike";
                                                 }),
                                  resume);
                 SharedRun::OnLevelEntered(play.options, [](Logic::BK::CSystem& rules) {
                   for (const auto& [id, soldier] : rules.GetLevelInstance()->GetCombat().GetPlayers())
                     if (soldier->GetCharacter().name == "Dorran Pike")
                       if (Logic::BK::CPlayerControlLocal* control = rules.GetArmy().FindLocalControl(id))
                         control->ToggleGuard();
                 });
                 play.options.present = true;
                 play.options.outFolder = play.folder;
                 play.options.levelTimeLimit = 0.5f;
                 return RulesRun::ParsePauseFrames("60,1", play.options.pauseFrames, error);
               }})

// The level step in which each frame appeared, a line each.
[[maybe_unused]] const bool kFrameStepsProbe =
    SharedRun::AddProbe("FramesAt", "frame steps", [](RulesRun::SRunOptions& options, std::string& finding) {
      struct SSteps {
        uint32_t step = 0;
        size_t found = 0;
      };
      auto steps = std::make_shared<SSteps>();
      const std::string folder = options.outFolder;
      const std::vector<float> times = options.framesAt;
      SharedRun::AfterStep(options, [&finding, steps, folder, times](Logic::BK::CSystem&) {
        ++steps->step;
        if (steps->found < times.size() &&
            std::filesystem::exists(folder + "/" + RulesRun::FrameFileName(times[steps->found]))) {
          ++steps->found;
          finding += std::to_string(steps->step) + "\n";
        }
      });
    });

namespace {

TEST(WindowRunTest, EachChosenMomentIsSavedThroughTheGameCamera) {
  EF_REQUIRE_GL_RUN();
  READ_SHARED_RUN(run, "FramesAt");
  const RulesRun::SRunResult& result = run.result;
  const std::string folder = run.folder;
  const std::vector<float> framesAt = {2.0f, 10.0f, 30.0f};
  // The frames are the level clock's times apart.
  std::vector<uint32_t> steps;
  std::istringstream seen(run.Finding("frame steps"));
  for (uint32_t step = 0; seen >> step;) steps.push_back(step);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_NEAR(double(steps[1] - steps[0]), 8.0 * 60.0, 1.0);
  EXPECT_NEAR(double(steps[2] - steps[1]), 20.0 * 60.0, 1.0);

  std::vector<SFrame> frames;
  for (const std::string& line : result.log) {
    if (line.rfind("frame ", 0) != 0) continue;
    SFrame f;
    char path[512] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "frame %511s camera %f %f %f forward %f %f %f fov %f", path, &f.eye.x,
                          &f.eye.y, &f.eye.z, &f.forward.x, &f.forward.y, &f.forward.z, &f.fov),
              8)
        << line;
    f.path = path;
    int channels = 0;
    stbi_uc* data = stbi_load(f.path.c_str(), &f.width, &f.height, &channels, 3);
    ASSERT_NE(data, nullptr) << f.path;
    f.rgb.assign(data, data + size_t(f.width) * size_t(f.height) * 3);
    stbi_image_free(data);
    frames.push_back(std::move(f));
  }
  ASSERT_EQ(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(frames[i].path, folder + "/" + RulesRun::FrameFileName(framesAt[i]));

  // Each frame is drawn from the camera it names, which follows the squad: where that camera projects points
  // of the quay's top, a good share of the frame shows the stone under the quay's light maps (the rest falls
  // on joints, markings, the edges of the maps' painted areas and the soldiers), and the customs shed's south
  // wall, where it is in view, is far brighter than the ground. (The light and stone as the harbour's
  // picture test has them.)
  const auto stone = [](float x, float z) {
    const ref::V4 page = harbour_picture::QuayLightMap(false, x, z);
    return Rgb(
        ref::FinalLightMappedLit(harbour_picture::QuayStone(), page, page, 0.0f, {0, 0, 0}, {0, 0, 0}));
  };
  for (const SFrame& f : frames) {
    ASSERT_EQ(f.width, 800) << f.path;
    ASSERT_EQ(f.height, 600) << f.path;
    int projected = 0, onStone = 0, gx = -1, gy = -1;
    for (float x = 0.0f; x <= 300.0f; x += 10.0f)
      for (float z = -100.0f; z <= 300.0f; z += 10.0f) {
        int px = 0, py = 0;
        if (!Project(f, CMatVector3(x, 0.0f, z), px, py)) continue;
        ++projected;
        if (NearSomewhere(f, px, py, stone(x, z), 3)) {
          ++onStone;
          gx = px;
          gy = py;
        }
      }
    EXPECT_GE(projected, 20) << f.path;
    EXPECT_GE(onStone * 4, projected)
        << f.path << ": " << onStone << " of " << projected << " quay points on stone";
    int wx = 0, wy = 0;
    if (gx >= 0 && Project(f, CMatVector3(88.0f, 5.0f, 119.5f), wx, wy))
      EXPECT_GT(Luminance(f, wx, wy), Luminance(f, gx, gy) + 150) << f.path << " wall at " << wx << "," << wy;
  }
}

// The combat screen's minimap, in the frame's bottom-left corner, draws the world map's tiles around the
// harbour: none of the display's stand-in pattern for a missing picture (pure magenta and pure green), and
// most of it not black.
TEST(WindowRunTest, TheMinimapDrawsTheWorldMapsTilesAroundTheHarbour) {
  EF_REQUIRE_GL_RUN();
  READ_SHARED_RUN(run, "FramesAt");
  const std::string path = run.folder + "/" + RulesRun::FrameFileName(2.0f);
  int width = 0, height = 0, channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(data, nullptr) << path;
  SFrame f;
  f.width = width;
  f.height = height;
  f.rgb.assign(data, data + size_t(width) * size_t(height) * 3);
  stbi_image_free(data);
  ASSERT_EQ(f.height, 600);
  int standIn = 0, black = 0, seen = 0;
  for (int y = 430; y < 590; y += 4)
    for (int x = 10; x < 250; x += 4) {
      const uint32_t c = PixelAt(f, x, y);
      ++seen;
      if (c == 0xFF00FFu || c == 0x00FF00u) ++standIn;
      if (Luminance(f, x, y) < 30) ++black;
    }
  EXPECT_EQ(standIn, 0) << path << ": the minimap shows the pattern of a missing picture";
  EXPECT_LT(black * 2, seen) << path << ": " << black << " of " << seen << " minimap samples black";
}

// Without a window the frames between the chosen ones are drawn on the recording device only; the chosen
// ones come out as the window's run, which draws every frame on the GL face, saves them: the same camera and
// the same picture within 1 per channel. (The window's run with figures draws each of its frames once more
// without the soldiers, which moves what the frames after show of the fight's effects: the runs without
// figures are set side by side.)
TEST(WindowRunTest, AFrameSavedWithoutAWindowIsTheWindowsFrame) {
  EF_REQUIRE_GL_RUN();
  READ_SHARED_RUN(headless, "FramesAtBodiless21");
  READ_SHARED_RUN(window, "WindowBodiless21");
  const std::vector<SFrameLine> saved = FrameLines(headless.result.log),
                                shown = FrameLines(window.result.log);
  ASSERT_EQ(saved.size(), 3u);
  ASSERT_EQ(shown.size(), 3u);
  for (size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(saved[i].path);
    EXPECT_NEAR((saved[i].eye - shown[i].eye).Length(), 0.0f, 1e-3f);
    int w[2] = {}, h[2] = {}, channels = 0;
    stbi_uc* a = stbi_load(saved[i].path.c_str(), &w[0], &h[0], &channels, 3);
    stbi_uc* b = stbi_load(shown[i].path.c_str(), &w[1], &h[1], &channels, 3);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(w[0], w[1]);
    ASSERT_EQ(h[0], h[1]);
    int largest = 0;
    size_t differing = 0;
    for (size_t k = 0; k < size_t(w[0]) * size_t(h[0]) * 3; ++k) {
      const int d = std::abs(int(a[k]) - int(b[k]));
      largest = std::max(largest, d);
      differing += d > 1 ? 1 : 0;
    }
    stbi_image_free(a);
    stbi_image_free(b);
    EXPECT_LE(largest, 1) << differing << " channels differ by more";
  }
}

// The pause's frames asked for are saved through the game camera while the level clock stands, and named by
// the pause and the frame.
TEST(WindowRunTest, TheFramesOfThePlanningPauseAreSaved) {
  EF_REQUIRE_GL_RUN();
  READ_SHARED_RUN(run, "PauseFrames");
  const std::vector<SFrameLine> frames = FrameLines(run.result.log);
  ASSERT_EQ(frames.size(), 2u) << JoinLines(run.result.log);
  EXPECT_EQ(frames[0].path, run.folder + "/" + RulesRun::PauseFrameFileName(1, 1));
  EXPECT_EQ(frames[1].path, run.folder + "/" + RulesRun::PauseFrameFileName(1, 60));
  for (const SFrameLine& f : frames) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(f.path.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(data, nullptr) << f.path;
    // The 60th shows the harbour and the squad, not a blank picture: many colours.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < size_t(width) * size_t(height) && colours.size() < 100; i += 97)
      colours.insert(uint32_t(data[i * 3]) << 16 | uint32_t(data[i * 3 + 1]) << 8 | data[i * 3 + 2]);
    stbi_image_free(data);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    if (&f == &frames[1]) EXPECT_GE(colours.size(), 50u) << f.path;
  }
  // Both were drawn in the pause, before the level clock moved: the scenario's Resume() comes after them, at
  // the level's first second still.
  const auto resumed = std::find(run.result.log.begin(), run.result.log.end(), "t 0.0 resumed");
  ASSERT_NE(resumed, run.result.log.end()) << JoinLines(run.result.log);
  const auto last = std::find_if(run.result.log.begin(), run.result.log.end(), [&](const std::string& line) {
    return line.find(RulesRun::PauseFrameFileName(1, 60)) != std::string::npos;
  });
  EXPECT_LT(last, resumed);
}

// The pause shows the garrison's sight cones in the library's hostile colour and Dorran Pike's, who stands
// guard, in the squad's own, each doubled over the ground: a yellow and a blue light on the stone, not a
// shadow. Two points in the garrison's cones only, beside the bare quay; two in his only, over the cobbles
// beyond the quay, beside the bare cobbles. The cones fade in as their workers deliver them, which a busy
// machine delays: what each adds to the ground is weighed by its hue, whatever its strength.
TEST(WindowRunTest, ThePausesSightConesTakeTheLibrarysColours) {
  EF_REQUIRE_GL_RUN();
  READ_SHARED_RUN(run, "PauseFrames");
  const std::string path = run.folder + "/" + RulesRun::PauseFrameFileName(1, 60);
  int width = 0, height = 0, channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(data, nullptr) << path;
  ASSERT_EQ(width, 800);
  auto at = [&](int x, int y) {
    const stbi_uc* p = data + (size_t(y) * size_t(width) + size_t(x)) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // What the cone adds to the bare ground beside it, channel by channel.
  auto added = [&](int x, int y, const std::array<int, 3>& bare) {
    const std::array<int, 3> cone = at(x, y);
    return std::array<int, 3>{cone[0] - bare[0], cone[1] - bare[1], cone[2] - bare[2]};
  };
  const std::array<int, 3> quay = at(550, 450);
  for (const auto& [x, y] : {std::pair{480, 460}, std::pair{500, 490}}) {
    const std::array<int, 3> d = added(x, y, quay);
    SCOPED_TRACE(testing::Message() << x << "," << y << " adds " << d[0] << " " << d[1] << " " << d[2]);
    EXPECT_GT(d[0], 10);
    EXPECT_GT(d[1], 10);
    EXPECT_GT(d[0], 2 * d[2]);  // yellow: red and green well over blue
    EXPECT_GT(d[1], 2 * d[2]);
  }
  const std::array<int, 3> cobbles = at(200, 160);
  for (const auto& [x, y] : {std::pair{60, 300}, std::pair{50, 200}}) {
    const std::array<int, 3> d = added(x, y, cobbles);
    SCOPED_TRACE(testing::Message() << x << "," << y << " adds " << d[0] << " " << d[1] << " " << d[2]);
    EXPECT_GT(d[1], 10);
    EXPECT_GT(d[2], 10);
    EXPECT_GT(2 * d[1], 3 * d[0]);  // blue: green and blue well over red
    EXPECT_GT(2 * d[2], 3 * d[0]);
  }
  stbi_image_free(data);
}

// A frame that cannot be written ends the run as a failure that names it.
TEST(FramesAtGLTest, AFrameThatCannotBeWrittenFailsTheRun) {
  EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1024x768x24") && D3D9GL::Available(), "the GL face");
  RulesRun::SScenario scenario;
  std::string error;
  ASSERT_TRUE(ReadSampleScenario("harbour-view.txt", scenario, error)) << error;
  // A folder below a plain file cannot be made.
  const std::string file = TestPicturePath("FramesAtGLTest", "not-a-folder");
  std::ofstream(file) << "x";
  RulesRun::SRunOptions options;
  options.framesAt = {0.5f};
  options.outFolder = file + "/frames";
  const RulesRun::SRunResult result = RulesRun::RunScenario(scenario, options);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot write " + options.outFolder + "/frame-0.5.png"), std::string::npos)
      << result.error;
}

}  // namespace
