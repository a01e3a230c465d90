// The game program itself on the built sample, in a 1280 x 720 window under an X server, with fresh
// settings, documents and home folders: the presented frames it saves show the intro and the start-up
// loading screen as the sample draws them, and a second run reads the interface state the first one left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmake/GLTestHarness.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "platform/d3d9/gl/D3D9GL.h"

namespace {

namespace fs = std::filesystem;

constexpr int kProgramWidth = ProgramRun::kWidth, kProgramHeight = ProgramRun::kHeight;

// The frames as the program saved them, with the sum of a pixel's channels.
struct SFramePicture : ProgramRun::SPicture {
  int Brightness(int x, int y) const {
    const uint32_t c = At(x, y);
    return int(c >> 16) + int((c >> 8) & 0xFF) + int(c & 0xFF);
  }
};

bool Near(uint32_t actual, uint32_t expected, int tolerance) {
  return ColorNear(actual, expected, tolerance);
}

class GameProgramGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
    work = fs::temp_directory_path() / ("ef-program-gl-" + std::to_string(::getpid()));
    fs::remove_all(work);
    for (const char* folder : {"config", "data", "home"}) fs::create_directories(work / folder);
    // The window's size is the one setting a first start does not have: 1280 x 720.
    const fs::path display = work / "config/software/tessmark/brennockef/display.reg";
    fs::create_directories(display.parent_path());
    std::ofstream(display) << "resolution_w=4:00050000\nresolution_h=4:d0020000\n";
  }
  void TearDown() override {
    if (!work.empty()) fs::remove_all(work);
  }

  // Runs the program for the frame count, saving the listed frames into shots; its exit code.
  int RunGame(int frames, const std::string& list, const fs::path& shots) {
    const std::string program = ProgramRun::PlayedProgram();
    const std::string data = ProgramRun::PlayedData().string();
    std::vector<std::string> args = {program, "--frames", std::to_string(frames), "--data", data};
    if (!list.empty()) {
      args.insert(args.end(), {"--screenshot", shots.string(), "--screenshot-frames", list});
    }
    return ProgramRun::RunProgram(args, work, work / "run.log");
  }
  std::string RunLog() const { return ProgramRun::ReadFile(work / "run.log"); }

  static bool Load(const fs::path& path, int number, SFramePicture* out) {
    return ProgramRun::LoadPicture(path, number, out);
  }

  // The intro: black beside a 960-wide picture whose upper half is the red band and lower half the blue.
  static bool IsIntroFrame(const SFramePicture& f) {
    for (int y : {40, 200, 330, 400, 520, 680})
      for (int x : {0, 80, 159, 1120, 1200, 1279})
        if (f.At(x, y) != 0) return false;
    int red = 0, blue = 0;
    for (int x = 170; x < 1110; x += 20) {
      red += Near(f.At(x, 180), 0xFF0000, 4);
      blue += Near(f.At(x, 540), 0x0000FF, 4);
    }
    // The white bar that moves over the bands hides a few samples.
    return red >= 40 && blue >= 40;
  }

  // The start-up loading screen: the sample's loading picture (its sky, and the ledge at the bottom edge of
  // the 1920 x 1080 picture cut at 720 rows) under the white "Loading" label and the dots.
  static bool IsLoadingFrame(const SFramePicture& f) {
    return f.At(640, 300) == 0x344060 && f.At(20, 20) == 0x344060 && f.At(1270, 600) == 0x344060 &&
           Near(f.At(640, 710), 0x786E5A, 2);
  }

  fs::path work;
};

TEST_F(GameProgramGL, TheSavedFramesShowTheIntroAndTheLoadingScreenAndTheNextRunReadsTheInterfaceState) {
  // Every fourth frame up to 240: the intro and the loading screen lie within, however fast this machine is.
  std::string list;
  for (int n = 4; n <= 240; n += 4) list += (list.empty() ? "" : ",") + std::to_string(n);
  const fs::path shots = work / "shots";
  ASSERT_EQ(RunGame(240, list, shots), 0) << RunLog();
  ASSERT_NE(RunLog().find("platform: window"), std::string::npos) << RunLog();

  std::vector<SFramePicture> frames;
  for (int n = 4; n <= 240; n += 4) {
    SFramePicture f;
    if (!Load(shots / ("frame-" + std::to_string(n) + ".png"), n, &f)) continue;
    ASSERT_EQ(f.width, kProgramWidth);
    ASSERT_EQ(f.height, kProgramHeight);
    frames.push_back(std::move(f));
  }
  ASSERT_GE(frames.size(), 20u) << "saved frames";
  EXPECT_FALSE(fs::exists(shots / "frame-2.png"));

  const SFramePicture* intro = nullptr;
  const SFramePicture* loading = nullptr;
  for (const SFramePicture& f : frames) {
    if (!intro && IsIntroFrame(f)) intro = &f;
    if (!loading && IsLoadingFrame(f)) loading = &f;
  }
  ASSERT_NE(intro, nullptr) << "no intro frame among the saved ones";
  ASSERT_NE(loading, nullptr) << "no loading frame among the saved ones";
  EXPECT_LT(intro->number, loading->number);

  // The label's glyphs are white on the line of its rectangle (80 .. right, height - 66 .. height - 36; the
  // descenders reach a few rows below) and nowhere left of it, above or below it.
  int white = 0, whiteOutside = 0;
  for (int y = kProgramHeight - 160; y < kProgramHeight; ++y)
    for (int x = 0; x < 600; ++x) {
      const bool inBand = x >= 80 && y >= kProgramHeight - 70 && y < kProgramHeight - 32;
      if (loading->At(x, y) == 0xFFFFFF) (inBand ? white : whiteOutside) += 1;
    }
  EXPECT_GT(white, 200) << "label glyphs";
  EXPECT_EQ(whiteOutside, 0);
  // The dots: bright points every 5 pixels from the right edge inwards, in the bottom band; none on the left.
  // They grow as the load goes on, so the first loading frame may come before the first dot: the most dots
  // any saved loading frame shows count.
  auto countDots = [](const SFramePicture& f) {
    int dots = 0;
    for (int x = kProgramWidth - 9; x > 0; x -= 5) {
      bool bright = false;
      for (int y = kProgramHeight - 38; y < kProgramHeight - 8; ++y)
        bright = bright || f.Brightness(x, y) > 420;
      if (!bright) break;
      ++dots;
    }
    return dots;
  };
  int dots = 0;
  int dotsFrame = loading->number;
  for (const SFramePicture& f : frames)
    if (IsLoadingFrame(f) && countDots(f) > dots) dots = countDots(f), dotsFrame = f.number;
  EXPECT_GE(dots, 3) << "dots at the bottom right of the loading frames, most in frame " << dotsFrame;
  for (int y = kProgramHeight - 30; y < kProgramHeight - 8; ++y)
    for (int x = 0; x < 60; ++x) EXPECT_LE(loading->Brightness(x, y), 420) << x << "," << y;

  // The first run left "interface.dat" in the documents folder, with the buttons the screens registered and
  // none hinted yet; a state put in its place (loading hint 7, one hint "probe" of 3 seconds) is read by the
  // second run, which writes back what it read beside those buttons.
  std::vector<fs::path> states;
  for (const auto& entry : fs::recursive_directory_iterator(work / "data"))
    if (entry.path().filename() == "interface.dat") states.push_back(entry.path());
  ASSERT_EQ(states.size(), 1u);
  {
    std::ifstream first(states[0], std::ios::binary);
    const std::string written(std::istreambuf_iterator<char>(first), {});
    EXPECT_EQ(written.substr(0, 5), std::string("\x01\0\0\0\0", 5)) << "format 1, hint 0";
    EXPECT_NE(written.find(std::string("CMD_StanceProne\0\0\0\0", 19)), std::string::npos)
        << "a button, not hinted";
  }
  const std::string probe("\x01\x07\x00\x00\x00\x01\x00\x00\x00\x05\x00\x00\x00probe\x00\x00\x40\x40", 22);
  std::ofstream(states[0], std::ios::binary | std::ios::trunc) << probe;
  ASSERT_EQ(RunGame(30, "", {}), 0) << RunLog();
  std::ifstream in(states[0], std::ios::binary);
  const std::string kept(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(kept.substr(0, 5), probe.substr(0, 5));
  EXPECT_NE(kept.find(probe.substr(9)), std::string::npos) << "the probe's hint";
}

// Once the start-up is over the main menu shows: its looping video (green, a moving yellow bar) over the
// whole window, the filled start buttons, and Continue and Load without their fill while there are no
// savegames.
TEST_F(GameProgramGL, TheMainMenuShowsItsVideoAndItsStartButtons) {
  std::string list;
  for (int n = 300; n <= 600; n += 20) list += (list.empty() ? "" : ",") + std::to_string(n);
  const fs::path shots = work / "shots";
  ASSERT_EQ(RunGame(600, list, shots), 0) << RunLog();
  SFramePicture menu;
  for (int n = 600; n >= 300 && menu.rgb.empty(); n -= 20)
    Load(shots / ("frame-" + std::to_string(n) + ".png"), n, &menu);
  ASSERT_FALSE(menu.rgb.empty()) << "no saved frame";
  ASSERT_GE(menu.number, 440) << "the fade into the menu is not over by the last saved frame";
  // The sample's dark button faces as the interface shader doubles them: enabled 28, 34, 42; disabled 26,
  // 28, 32.
  constexpr uint32_t kVideoGreen = 0x1C8B31, kButtonFill = 0x384454, kDisabledFill = 0x34383E;
  // The bar covers at most one of these points.
  int green = 0, points = 0;
  for (int x = 420; x < kProgramWidth; x += 40, ++points) green += Near(menu.At(x, 360), kVideoGreen, 6);
  EXPECT_GE(green, points - 1) << "frame " << menu.number;
  // The buttons' left parts, away from their labels: New Game, Options, Tutorial, Quit filled; Continue and
  // Load disabled.
  for (int y : {233, 383, 433, 483}) EXPECT_TRUE(Near(menu.At(120, y), kButtonFill, 4)) << y;
  for (int y : {283, 333}) EXPECT_TRUE(Near(menu.At(120, y), kDisabledFill, 4)) << y;
}

}  // namespace
