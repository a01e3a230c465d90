// The main menu as a player meets it: the game program on the built sample in a 1280 x 720 window under an
// X server, driven by an input script. The saved frames show the start buttons, the video and the build
// text as the sample's templates, widgets and font give them; the options tour keeps its settings and
// silences the music; a changed data file and a savegame register change what the menu offers.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "cmake/GLTestHarness.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/ui/CUIFont.h"
#include "engine/ui/CUIFontOutputBase.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/mainmenu/CMainMenuBGWindow.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/client/tests/gl/ProgramRun.h"
#include "platform/d3d9/gl/D3D9GL.h"
#include "tools/savegame/CSavegameWriter.h"

namespace {

namespace fs = std::filesystem;
using ProgramRun::CRunFolder;
using ProgramRun::CScript;
using ProgramRun::SPicture;

// The sample's pieces the pictures are made of. The buttons' faces are dark widgets (texel 28, 34, 42;
// disabled 26, 28, 32); the slider cells and the savegame slots use the plain widget (60, 70, 80 at alpha
// 230); the menu video is green (30, 140, 50) with a yellow bar.
constexpr uint32_t kFaceTexel = 0x1C222A, kDisabledTexel = 0x1A1C20, kPlainTexel = 0x3C4650,
                   kPlainAlpha = 230;
constexpr uint32_t kVideoGreen = 0x1E8C32;
const uint32_t kButtonFace = InterfacePixels::Doubled(kFaceTexel);
const uint32_t kDisabledFace = InterfacePixels::Doubled(kDisabledTexel);

// The main menu's layout in the window: the start buttons 260 x 36 from (80, 215), 50 apart.
constexpr int kButtonLeft = 80, kButtonRight = 340, kButtonCentreX = 210;
int ButtonCentreY(int button) { return 233 + 50 * button; }
enum { kNewGame, kContinue, kLoad, kOptions, kTutorial, kQuit };
// The options overlay's buttons and the audio page's music slider (336 wide from x 532, 21 cells).
constexpr int kOptionsAudioY = 290, kOptionsVideoY = 340, kBackX = 420, kBackY = 600;
constexpr int kSliderLeft = 532, kMusicY = 310, kEffectsY = 260, kCellWidth = 16;
constexpr int kViewFarX = 840, kViewY = 390;

bool Near(uint32_t actual, uint32_t expected, int tolerance) {
  return ColorNear(actual, expected, tolerance);
}
uint32_t Blend(uint32_t source, uint32_t alpha, uint32_t background) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (source >> shift) & 0xFF, b = (background >> shift) & 0xFF;
    out |= ((s * alpha + b * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

// The build text as the menu writes it, measured with the sample's interface font at the text style's size.
std::string BuildText() {
  char text[64];
  std::snprintf(text, sizeof text, "Build %2.2f (%s)", double(Client::Interface::GetBuildVersion()),
                Client::Interface::GetBuildText().c_str());
  return text;
}
int MeasuredWidth(const std::string& text) {
  const std::string bytes = ProgramRun::ReadFile(
      fs::path(EF_SAMPLE_DATA_DIR) / "../sample_stage/interface_fonts/bin_win32/interface/universe.jff");
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CUIFont font;
  if (bytes.empty() || !font.Load(in)) return -1;
  const CUIFontOutputBase output(&font, 0xFFFFFFFFu, 14, u'?');
  return output.GetLineWidth(std::u16string(text.begin(), text.end()));
}

// The lit glyphs of the build text (left of the copyright line, at the bottom): their first and last column.
std::pair<int, int> VersionTextColumns(const SPicture& p) {
  int first = -1, last = -1;
  for (int y = 640; y < ProgramRun::kHeight; ++y)
    for (int x = 0; x < 900; ++x)
      if ((p.At(x, y) & 0xFF) > 0x60) {
        if (first < 0 || x < first) first = x;
        last = std::max(last, x);
      }
  return {first, last};
}

// The start buttons as the main menu shows them: the enabled ones with the widget's face across their centre
// row (the label may light the very centre), the disabled ones with the disabled face.
void ExpectStartButtons(const SPicture& p, bool savegames) {
  for (int button : {kNewGame, kContinue, kLoad, kOptions, kTutorial, kQuit}) {
    const bool enabled = savegames || (button != kContinue && button != kLoad);
    const uint32_t face = enabled ? kButtonFace : kDisabledFace;
    const int y = ButtonCentreY(button);
    for (int x : {kButtonLeft + 15, kButtonRight - 20})
      EXPECT_TRUE(Near(p.At(x, y), face, 3))
          << "frame " << p.number << " button " << button << " at " << x << ": " << std::hex << p.At(x, y);
    const uint32_t centre = p.At(kButtonCentreX, y);
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_GE(int((centre >> shift) & 0xFF), int((face >> shift) & 0xFF) - 3)
          << "button " << button << std::hex << " centre " << centre;
  }
}

// The menu video fills the window behind the menu; the moving bar covers at most one of these points.
void ExpectVideo(const SPicture& p) {
  int green = 0, points = 0;
  for (int x = 420; x < ProgramRun::kWidth; x += 40, ++points) green += Near(p.At(x, 360), kVideoGreen, 6);
  EXPECT_GE(green, points - 1) << "frame " << p.number;
}

// The build text starts at the window's left margin (16) and is as wide as the font measures it.
void ExpectVersionText(const SPicture& p, const std::string& text) {
  const int width = MeasuredWidth(text);
  ASSERT_GT(width, 0) << "the sample's interface font";
  const auto [first, last] = VersionTextColumns(p);
  EXPECT_NEAR(first, 16, 1) << text;
  EXPECT_NEAR(last - first + 1, width, 2) << text;
}

class MainMenuProgramGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_DRAWING(DisplayServer::Ensure("1280x720x24") && D3D9GL::Available(), "the game's window");
  }

  static SPicture Shot(const CRunFolder& run, int frame) {
    SPicture p;
    EXPECT_TRUE(ProgramRun::LoadPicture(run.Shot(frame), frame, &p)) << "frame " << frame;
    EXPECT_EQ(p.width, ProgramRun::kWidth);
    EXPECT_EQ(p.height, ProgramRun::kHeight);
    return p;
  }
};

// The saved frames count every presented frame from the program's start, while the script's pumps start
// with the main loop: a few dozen loading frames come first. So each frame to check is taken at the end of
// a long wait in the script, where it falls inside that wait however long the loading lasted.
constexpr int kSettle = 300;

// The options tour: the audio page's music to its lowest division, the far view distance on the video page,
// back, Escape closes the options, Load does nothing without savegames, then quit. The twin leaves the music
// slider alone.
struct STour {
  CScript script;
  int menuFrame = 0, audioFrame = 0, closedFrame = 0;
};
STour OptionsTour(bool setMusic) {
  STour tour;
  CScript& s = tour.script;
  s.Idle(kSettle);
  tour.menuFrame = s.Pumps();
  s.Click(kButtonCentreX, ButtonCentreY(kOptions));
  s.Idle(60);  // the overlay fades in
  s.Click(640, kOptionsAudioY);
  s.Idle(30);
  if (setMusic) {
    s.Click(kSliderLeft + 7, kMusicY);
    // Off the slider, so that the cell shows as selected rather than under the pointer.
    s.Move(640, 200);
  } else {
    s.Idle(6);
  }
  s.Idle(kSettle);
  tour.audioFrame = s.Pumps();
  s.Click(kBackX, kBackY);
  s.Idle(30);
  s.Click(640, kOptionsVideoY);
  s.Idle(30);
  s.Click(kViewFarX, kViewY);
  s.Idle(30);
  s.Click(kBackX, kBackY);
  s.Idle(30);
  s.Key("ESCAPE");
  s.Idle(60);  // the overlay fades out
  s.Click(kButtonCentreX, ButtonCentreY(kLoad));
  s.Idle(kSettle);
  tour.closedFrame = s.Pumps();
  s.Click(kButtonCentreX, ButtonCentreY(kQuit));
  s.Idle(30);
  return tour;
}

// Where the last sound of a capture starts: the first sample above 1e-4 after the last quarter second
// without one; -1 when there is none.
constexpr size_t kRate = 48000;
long LastSoundStart(const std::vector<float>& samples) {
  const size_t frames = samples.size() / 2;
  auto loud = [&](size_t f) {
    return std::fabs(samples[2 * f]) > 1e-4f || std::fabs(samples[2 * f + 1]) > 1e-4f;
  };
  size_t f = frames;
  while (f > 0 && !loud(f - 1)) --f;
  if (f == 0) return -1;
  size_t quiet = 0;
  size_t start = f - 1;
  for (size_t g = f; g-- > 0;) {
    if (loud(g)) {
      start = g;
      quiet = 0;
    } else if (++quiet >= kRate / 4) {
      break;
    }
  }
  return long(start);
}
void SecondBefore(const std::vector<float>& samples, long end, float* peak, double* rms) {
  *peak = 0.0f;
  double sum = 0.0;
  const long begin = std::max(0L, end - long(kRate));
  for (long f = begin; f < end; ++f)
    for (int c = 0; c < 2; ++c) {
      const float v = samples[size_t(2 * f + c)];
      *peak = std::max(*peak, std::fabs(v));
      sum += double(v) * v;
    }
  *rms = end > begin ? std::sqrt(sum / double(2 * (end - begin))) : 0.0;
}

TEST_F(MainMenuProgramGL,
       TheMenuShowsItsButtonsVideoAndBuildTextAndTheOptionsTourKeepsItsSettingsAndSilencesTheMusic) {
  CRunFolder run("menu-tour");
  // The checks read the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  const STour tour = OptionsTour(true);
  ASSERT_EQ(
      run.Run(tour.script, {tour.menuFrame, tour.audioFrame, tour.closedFrame}, ProgramRun::PlayedData()), 0)
      << run.Log();

  // The start waited for the platform only as long as it took to answer, not to the wait's bound.
  std::smatch waits;
  const std::string log = run.Log();
  ASSERT_TRUE(std::regex_search(log, waits, std::regex("Network: ready after ([0-9]+) waits"))) << log;
  EXPECT_LE(std::stoi(waits[1]), 1);

  const SPicture menu = Shot(run, tour.menuFrame);
  ASSERT_FALSE(menu.rgb.empty());
  ExpectStartButtons(menu, false);
  ExpectVideo(menu);
  ExpectVersionText(menu, BuildText());

  // The audio page: the music's first cell selected (the style's image colour, white, on a blank texel),
  // the rest in the style's normal cell colour; the effects keep their division 19 (volume 95).
  const SPicture audio = Shot(run, tour.audioFrame);
  ASSERT_FALSE(audio.rgb.empty());
  // "ButtonPlayerBars" state 8 (404040) in sample/ui/interface.txt, doubled on the blank texel as white is
  // kept.
  const uint32_t normal = 0x808080;
  auto cell = [](int division) { return kSliderLeft + kCellWidth * division + 7; };
  EXPECT_EQ(audio.At(cell(0), kMusicY), 0xFFFFFFu) << std::hex << audio.At(cell(0), kMusicY);
  for (int division : {1, 10, 20}) EXPECT_EQ(audio.At(cell(division), kMusicY), normal) << division;
  EXPECT_EQ(audio.At(cell(19), kEffectsY), 0xFFFFFFu);
  EXPECT_EQ(audio.At(cell(0), kEffectsY), normal);

  // Escape closed the options and Load opened nothing: the menu as it was, no overlay dimming it.
  const SPicture closed = Shot(run, tour.closedFrame);
  ASSERT_FALSE(closed.rgb.empty());
  ExpectStartButtons(closed, false);
  ExpectVideo(closed);

  // Both settings are in the program's registry files.
  const std::string settings = ProgramRun::ReadFile(run.SettingsFolder() / "gamesettings.reg");
  EXPECT_NE(settings.find("music_volume=4:00000000\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("view_distance=4:02000000\n"), std::string::npos) << settings;

  // With the music at 0 the second before the quit button's sound is silent.
  const std::vector<float> capture = ProgramRun::ReadCapture(run.Capture());
  ASSERT_GT(capture.size(), 2 * kRate * 4) << "capture";
  const long quitSound = LastSoundStart(capture);
  ASSERT_GT(quitSound, long(kRate)) << "no sound at the quit click";
  float peak = 0.0f;
  double rms = 0.0;
  SecondBefore(capture, quitSound, &peak, &rms);
  EXPECT_LT(peak, 1e-4f);

  // The twin run without the slider click: the music plays through the same second, as far from the
  // capture's end (its own clicks are hidden in the music).
  CRunFolder twin("menu-twin");
  const STour twinTour = OptionsTour(false);
  ASSERT_EQ(twin.Run(twinTour.script, {}, ProgramRun::PlayedData()), 0) << twin.Log();
  const std::vector<float> twinCapture = ProgramRun::ReadCapture(twin.Capture());
  const long fromEnd = long(capture.size() / 2) - quitSound;
  const long twinQuit = long(twinCapture.size() / 2) - fromEnd;
  ASSERT_GT(twinQuit, long(kRate)) << "twin capture";
  SecondBefore(twinCapture, twinQuit, &peak, &rms);
  EXPECT_GT(rms, 0.01);
  const std::string twinSettings = ProgramRun::ReadFile(twin.SettingsFolder() / "gamesettings.reg");
  EXPECT_NE(twinSettings.find("music_volume=4:32000000\n"), std::string::npos) << twinSettings;
}

// A data file that differs from the program's checksum list turns the statistics off, and the build text
// says so.
TEST_F(MainMenuProgramGL, AModifiedDataFileWidensTheBuildText) {
  CRunFolder run("menu-modified");
  // The checks read the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  // The sample data, each entry linked, with the combat overlay's post effect changed by a loose copy.
  const fs::path data = run.Root() / "sample";
  fs::create_directories(data / "bin_win32/postfx");
  for (const auto& entry : fs::directory_iterator(ProgramRun::PlayedData()))
    fs::create_symlink(entry.path(), data / entry.path().filename());
  const fs::path original = ProgramRun::PlayedData() / "../sample_stage/data/bin_win32/postfx/combat_hud.pfx";
  std::string changed = ProgramRun::ReadFile(original);
  ASSERT_FALSE(changed.empty());
  changed += "\n";
  std::ofstream(data / "bin_win32/postfx/combat_hud.pfx", std::ios::binary) << changed;

  CScript script;
  script.Idle(kSettle);
  const int frame = script.Pumps();
  script.Click(kButtonCentreX, ButtonCentreY(kQuit));
  script.Idle(30);
  ASSERT_EQ(run.Run(script, {frame}, data), 0) << run.Log();
  const SPicture menu = Shot(run, frame);
  ASSERT_FALSE(menu.rgb.empty());
  ExpectVersionText(menu, BuildText() + " [Modified]");
  ExpectStartButtons(menu, false);
}

// A register of two savegames offers Continue and Load, and the load page lists both: slots 344 x 80, 84
// apart from the list's top left (420, 160), their areas clear at rest over the dimmed menu, as below them.
TEST_F(MainMenuProgramGL, ASavegameRegisterEnablesContinueAndLoadAndTheLoadPageListsItsSlots) {
  CRunFolder run("menu-savegames");
  // The checks read the saved frames: the frames between need not be drawn.
  run.DrawStride(ProgramRun::kDrawStride);
  SavegameTool::SRegisterEntry first, second;
  first.day = 7, first.month = 3, first.year = 2024, first.hour = 9, first.minute = 5;
  first.number = 1, first.slotKey = 0, first.campaignDay = 3, first.money = 40000, first.control = 57;
  second = first;
  second.day = 8, second.hour = 14, second.number = 2, second.slotKey = 2;
  fs::create_directories(run.DocumentsFolder());
  const std::vector<uint8_t> reg = SavegameTool::WriteRegister(2, 3, {first, second});
  std::ofstream(run.DocumentsFolder() / "register.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(reg.data()), std::streamsize(reg.size()));
  // The register lists only savegames whose files are there.
  const std::vector<uint8_t> root = SavegameTool::WriteRootRecord({});
  for (const char* name : {"savegame0001.dat", "savegame0002.dat"})
    std::ofstream(run.DocumentsFolder() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(root.data()), std::streamsize(root.size()));

  CScript script;
  script.Idle(kSettle);
  const int menuFrame = script.Pumps();
  script.Click(kButtonCentreX, ButtonCentreY(kLoad));
  // Off the list, so that no slot shows as under the pointer.
  script.Move(1000, 650);
  script.Idle(kSettle);
  const int loadFrame = script.Pumps();
  script.Key("ESCAPE");
  script.Idle(60);
  script.Click(kButtonCentreX, ButtonCentreY(kQuit));
  script.Idle(30);
  ASSERT_EQ(run.Run(script, {menuFrame, loadFrame}, ProgramRun::PlayedData()), 0) << run.Log();

  const SPicture menu = Shot(run, menuFrame);
  ASSERT_FALSE(menu.rgb.empty());
  ExpectStartButtons(menu, true);

  const SPicture load = Shot(run, loadFrame);
  ASSERT_FALSE(load.rgb.empty());
  constexpr int kListTop = 160;
  const uint32_t face = InterfacePixels::Doubled(kPlainTexel);
  for (int x : {440, 700}) {
    // Below the two slots the list shows what lies behind it. A slot's clickable area at rest paints
    // nothing over its row, so that the row's texts keep their contrast: the plain widget's face would.
    const uint32_t behind = load.At(x, kListTop + 2 * 84 + 70);
    EXPECT_FALSE(Near(behind, Blend(face, kPlainAlpha, behind), 20)) << std::hex << behind;
    for (int slot : {0, 1}) {
      const int y = kListTop + 84 * slot + 70;
      EXPECT_TRUE(Near(load.At(x, y), behind, 2))
          << "slot " << slot << " at " << x << std::hex << ": " << load.At(x, y) << " over " << behind;
    }
  }
  // The two slots are apart: the row between them is the background.
  EXPECT_EQ(load.At(700, kListTop + 82), load.At(700, kListTop + 2 * 84 + 70));
}

}  // namespace
