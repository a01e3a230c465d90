/*
 * Checks the screen fade, the cursor, the loading screen and the intro videos by stepping them
 * through fixed times and comparing state, recorded draw calls and vertex data with worked-out
 * values. The tests that need a display share a fixture that puts the game timer and the video
 * clock on one hand-driven counter, so results don't depend on real time. The intro tests advance
 * that counter from the idle hook, which also feeds the keyboard. The loading tests render frames
 * and then lock the vertex buffer the last frame filled. The counter hook goes in before the timer
 * is renewed and comes out last.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseTimer.h"
#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspView.h"
#include "engine/input/CCntrlMain.h"
#include "game/client/CCursor.h"
#include "game/client/CFadeQuad.h"
#include "game/client/CIntroScreen.h"
#include "game/client/CLoadingScreen.h"
#include "game/client/interface/CDesktop.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/dinput/DInput.h"
#include "platform/dshow/DShowVideo.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinWindow.h"
#include "tools/formats/CFmtFontWriter.h"
#include "tools/formats/CFmtTextTableWriter.h"

namespace {

TEST(FadeQuadTest, FadesInToOpaqueAndOutToIdle) {
  Client::CFadeQuad fade;
  fade.m_fadeInDuration = 0.8f;
  fade.m_state = Client::CFadeQuad::kFadingIn;
  // Each expected alpha belongs to the time elapsed before the step is added. With a duration of
  // 0.8 s the first step still gives 0, the second gives 0.4 / 0.8 = 0.5, and the third starts at
  // 0.8 s, so it gives 1 and moves state 1 on to 2.
  struct Step {
    float seconds;
    int32_t state;
    float alpha;
  } fadeIn[] = {{0.4f, 1, 0.0f}, {0.4f, 1, 0.5f}, {0.1f, 2, 1.0f}, {0.1f, 2, 1.0f}};
  for (const Step& step : fadeIn) {
    fade.Update(step.seconds);
    EXPECT_EQ(fade.m_state, step.state);
    EXPECT_NEAR(fade.GetAlpha(), step.alpha, 1e-5f);
  }
  EXPECT_EQ(fade.GetBlendMode(), 0);  // opaque: no blending

  fade.m_fadeOutDelay = 0.4f;
  fade.m_fadeOutDuration = 0.5f;
  // The phase is started by writing the fields directly, so the time left over from the fade-in is
  // cleared by hand; otherwise the delay would count as already spent.
  fade.m_elapsed = 0.0f;
  fade.m_state = Client::CFadeQuad::kFadingOut;
  // The delay runs before the ramp: elapsed times 0, 0.2 and 0.4 s keep alpha at 1, then 0.65 s
  // gives 1 - 0.25 / 0.5 = 0.5 and 0.9 s gives 0. The state is still 3 on that step and drops to 0
  // on the next one.
  Step fadeOut[] = {{0.2f, 3, 1.0f},  {0.2f, 3, 1.0f},  {0.25f, 3, 1.0f},
                    {0.25f, 3, 0.5f}, {0.25f, 3, 0.0f}, {0.1f, 0, 0.0f}};
  for (const Step& step : fadeOut) {
    fade.Update(step.seconds);
    EXPECT_EQ(fade.m_state, step.state);
    EXPECT_NEAR(fade.GetAlpha(), step.alpha, 1e-5f);
  }
  EXPECT_EQ(fade.GetBlendMode(), 3);
  int draws = fade.GetDrawCount();
  // The null view also proves that an idle fade returns before it touches the view.
  fade.Draw(nullptr);  // idle: nothing
  EXPECT_EQ(fade.GetDrawCount(), draws);
  EXPECT_EQ(Client::CFadeQuad::kIndices[3], 2);
  // Under an identity view-projection 1.01 lies just past the clip-space edge at 1, so the quad
  // reaches over the border of the view.
  EXPECT_FLOAT_EQ(Client::CFadeQuad::kPositions[3][0], 1.01f);
}

// The cases share one cursor, so their order matters: "changed" compares with the resource the
// previous case left. Shape 23 moves from 122 to 120 and reports a change, while shape 24 maps to
// 120 as well and reports none.
TEST(CursorTest, ShapesMapToResourcesAndReportChanges) {
  Client::CCursor cursor(nullptr);
  EXPECT_EQ(cursor.m_resourceId, 104);
  struct Case {
    int shape, id;
    bool changed;
  } cases[] = {{0, 104, false}, {3, 102, true},   {22, 122, true},
               {23, 120, true}, {24, 120, false}, {41, 144, true}};
  for (const Case& c : cases) {
    // Cleared before each call so that the flag speaks for that call alone.
    cursor.m_changed = false;
    EXPECT_EQ(cursor.SetShape(c.shape), c.id) << c.shape;
    EXPECT_EQ(cursor.m_changed, c.changed) << c.shape;
  }
  cursor.m_changed = false;
  EXPECT_EQ(cursor.SetShape(Client::CCursor::kShapeNone), 144);  // "none" keeps the resource
  EXPECT_FALSE(cursor.m_changed);
}

// Fixture for tests that need the display, the input and a controlled clock. Time stands still
// unless a test adds to s_now, which counts milliseconds: the counter is registered at 1000 ticks
// per second and Clock divides by 1000, so adding 100 moves the timer and the videos by the same
// 0.1 s.
class ScreenTest : public ::testing::Test {
 protected:
  static int64_t Counter() { return s_now; }
  static double Clock() { return static_cast<double>(s_now) / 1000.0; }
  void SetUp() override {
    s_now = 1000;
    // Installed before the old timer is thrown away, so that the next timer instance starts on
    // this counter and not on the real one.
    Win32::SetPerformanceCounterHook(&Counter, 1000);
    CBaseTimer::Instance()->DestroyInstance();  // a fresh timer on the test clock
    DShow::SetClock(&Clock);
    Win32::WindowScript::Reset();
    DInput::Headless().Reset();
    CDspMain::Create(nullptr, nullptr, false);
    CDspDisplaySettings settings;
    settings.width = 800;
    settings.height = 600;
    ASSERT_TRUE(CDspMain::Get()->Initialize(settings));
    CreateInputMain(nullptr, nullptr, 800, 600, kCntrlMouse | kCntrlKeyboard | kCntrlFullscreen);
  }
  void TearDown() override {
    // The idle hooks capture locals of the test body by reference, and those are gone by now, so
    // the script is reset before anything else is taken down.
    Win32::WindowScript::Reset();
    CCntrlMain::Get()->DestroyInstance();
    CDspMain::Get()->Release();
    DShow::SetClock(nullptr);
    // Puts back the length of 1 s, since a test may have set a longer one that would carry over
    // into the next.
    DShow::SetPlayDuration(1.0);
    // The timer goes before its counter hook does, so no instance that started on the test clock
    // goes on to read the real counter.
    CBaseTimer::Instance()->DestroyInstance();
    Win32::SetPerformanceCounterHook(nullptr, 0);
  }
  static inline int64_t s_now = 0;
};

// The picture is one image quad over (0, 0, 1920, 1080) in grey 128, flushed into the main view.
TEST_F(ScreenTest, LoadingScreenDrawsItsPicture) {
  Client::Interface::CDesktop desktop("", nullptr, "", {0, 0, 800, 600}, nullptr, nullptr, nullptr);
  Client::CFadeQuad fade;
  CDspView* view = CDspMain::Get()->CreateScreenView(0, 1);
  Client::CLoadingScreen loading(view, &fade, &desktop, nullptr, nullptr);
  loading.SetPicture("demo_02");
  // Asking for the same picture again must not load it twice, which the load count of 1 below
  // confirms.
  loading.SetPicture("demo_02");
  EXPECT_EQ(loading.GetTexture(), "loading_demo_02");
  EXPECT_EQ(loading.GetTextureLoads(), 1);
  ASSERT_NE(loading.GetPictureTexture(), nullptr);
  const size_t drawsBefore = D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::DrawIndexedPrimitive);
  // The step is worth half of the whole, so advancing it by its full 1.0 brings the total to 0.5.
  loading.BeginStep(0.5f, "half");
  loading.Advance(1.0f, true);
  EXPECT_NEAR(loading.GetTotal(), 0.5f, 1e-6f);
  EXPECT_GT(loading.GetFrames(), 0);
  EXPECT_GT(D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::DrawIndexedPrimitive), drawsBefore);
  // The set the last frame filled is the one before the toggle.
  const CUIDisplay& display = desktop.GetDisplay();
  // The display alternates between two buffer sets, and its index already points at the one to
  // fill next, so 1 minus the index selects the set just drawn.
  const int handle = display.GetImageStream().GetSet(1 - display.GetBufferIndex())->GetHandle();
  void* data = nullptr;
  ASSERT_TRUE(CDspBuffer::Get()->LockVertexBufferAll(handle, &data));
  const auto* corners = static_cast<const CUITextureVertex*>(data);
  // Corners run top left, top right, bottom left, bottom right. They are expected in the picture's
  // own 1920 by 1080 units although the desktop is 800 by 600.
  const int16_t xs[4] = {0, 1920, 0, 1920}, ys[4] = {0, 0, 1080, 1080};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(corners[i].x, xs[i]) << i;
    EXPECT_EQ(corners[i].y, ys[i]) << i;
    EXPECT_EQ(corners[i].colour, 0xFF808080u) << i;
  }
  CDspBuffer::Get()->UnlockVertexBuffer(handle);
  EXPECT_EQ(Client::CLoadingScreen::DotCount(0.5f), 25);
  // The count fits 50 dots for full progress with the fraction dropped: 0.999 * 50 = 49.95 gives
  // 49.
  EXPECT_EQ(Client::CLoadingScreen::DotCount(0.999f), 49);
  view->Release();
}

// Dots at 14 points grow leftward from the right edge; the label "Loading" at 44 points starts at x 80,
// both centred in their bands, the label in its own colour. The test font's sizes are 14 and 44, its
// glyphs 4 wide from 2 right of the pen and 6 high from 5 above it.
TEST_F(ScreenTest, LoadingScreenDrawsDotsAndLabelInUniverse) {
  CFmtFontWriter writer;
  for (int16_t pixels : {14, 44}) {
    CFmtFontWriter::Size size;
    size.pixelSize = pixels;
    size.lineHeight = int16_t(pixels + 4);
    size.spaceWidth = 3;
    size.firstCharacter = u'.';
    size.lastCharacter = u'z';
    CFmtFontWriter::Glyph glyph;
    glyph.right = glyph.width = 4;
    glyph.bottom = glyph.height = 6;
    glyph.offsetX = 2;
    glyph.offsetY = -5;
    glyph.advanceAfter = 1;
    size.glyphs = {glyph};
    // Every character from '.' to 'z' points at glyph 0, so dots and letters have the same shape
    // and positions can be worked out from one set of metrics. A character moves the pen by 2 + 4
    // + 1 = 7.
    size.index.assign(size_t(u'z' - u'.' + 1), 0);
    writer.AddSize(size);
  }
  writer.AddPage("universe_0.tga");
  const std::string bytes = writer.Write();
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  auto font = std::make_unique<CUIFont>();
  ASSERT_TRUE(font->Load(in));
  Client::Interface::CDesktop desktop("", nullptr, "", {0, 0, 800, 600}, nullptr, nullptr, nullptr);
  desktop.AddFont("Universe", std::move(font));
  desktop.AddFont("universe", std::make_unique<CUIFont>());  // the first font keeps the name
  ASSERT_NE(desktop.GetFont("UNIVERSE"), nullptr);
  // Two sizes can only come from the loaded font, because the second one was added without loading
  // anything.
  EXPECT_EQ(desktop.GetFont("universe")->GetSizeCount(), 2u);
  // The label is main text 2 (without a library the main context's id is -1).
  CFmtTextTableWriter texts;
  texts.AddText("eng", 2, u"Loading");
  const std::string table = texts.Write();
  CBaseMemoryStreamIn tableIn(table.data(), uint32_t(table.size()), false, false);
  desktop.AddTextTable(desktop.GetTextContextId(Client::Interface::kTextMain),
                       std::make_unique<CUIText>(tableIn, "eng"));
  Client::CFadeQuad fade;
  CDspView* view = CDspMain::Get()->CreateScreenView(0, 1);
  Client::CLoadingScreen loading(view, &fade, &desktop, nullptr, nullptr);
  loading.BeginStep(0.5f, "half");
  loading.Advance(1.0f, true);
  const CUIDisplay& display = desktop.GetDisplay();
  const int handle = display.GetGlyphStream().GetSet(1 - display.GetBufferIndex())->GetHandle();
  void* data = nullptr;
  ASSERT_TRUE(CDspBuffer::Get()->LockVertexBufferAll(handle, &data));
  const auto* v = static_cast<const CUIFontVertex*>(data);
  // Dot pen y: (562 + 592) / 2 + 14 / 4 = 580; label pen y: (534 + 564) / 2 + 44 / 4 = 560.
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(v[4 * i].x, 800 - (5 * i + 10) + 2) << i;
    EXPECT_EQ(v[4 * i].y, 580 - 5) << i;
    EXPECT_EQ(v[4 * i].colour, 0xFFFFFFFFu) << i;
  }
  for (int i = 0; i < 7; ++i) {
    // The label's seven letters follow the 25 dots in the same stream, so its first vertex is
    // v[100]. The letters advance by 7, from x 82 to x 124.
    const CUIFontVertex& corner = v[4 * (25 + i)];
    EXPECT_EQ(corner.x, 80 + 2 + 7 * i) << i;
    EXPECT_EQ(corner.y, 560 - 5) << i;
    EXPECT_EQ(corner.colour, 0xFFFDE5A7u) << i;
  }
  CDspBuffer::Get()->UnlockVertexBuffer(handle);
  view->Release();
}

TEST_F(ScreenTest, IntroSkipsAVideoOnlyAfterItsMinimumTime) {
  // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/ef_intro_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  ASSERT_EQ(::system(("mkdir -p " + folder + "/videos").c_str()), 0);
  for (const char* name : Client::CIntroScreen::kVideoNames)
    std::ofstream(folder + "/videos/" + name + ".wmv") << "v";
  // The videos run for 30 s, so a stop close to the minimum time must come from the key and not
  // from the end of the video.
  DShow::SetPlayDuration(30.0);
  // Every pass takes 0.1 s; Escape goes down on every second pass (its counter then reads 1).
  int pass = 0;
  Win32::WindowScript::SetIdleHook([&] {
    s_now += 100;
    DInput::Headless().SetKey(1, ++pass % 2 == 0);
  });
  Client::CIntroScreen intro(folder + "/");
  intro.Play();
  EXPECT_LT(intro.GetStopTime(0), 0.0f);  // never shown
  for (int i = 1; i < Client::CIntroScreen::kVideoCount; ++i) {
    const float minimum = Client::CIntroScreen::kMinimumPlayTimes[i];
    EXPECT_GT(intro.GetStopTime(i), minimum - 1e-3f) << Client::CIntroScreen::kVideoNames[i];
    // Escape goes down once in 0.2 s, so the first press that counts can come that much after the
    // minimum; the rest of the 0.25 s is slack.
    EXPECT_LE(intro.GetStopTime(i), minimum + 0.25f) << Client::CIntroScreen::kVideoNames[i];
  }
  EXPECT_GT(intro.GetStopTime(3), 4.0f);  // "tessmark_intro" holds for 4 s
  std::system(("rm -rf " + folder).c_str());
}

TEST_F(ScreenTest, IntroWithoutEscapePlaysEveryVideoToItsEnd) {
  char pattern[] = "/tmp/ef_intro_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  ASSERT_EQ(::system(("mkdir -p " + folder + "/videos").c_str()), 0);
  // Just two of the videos exist, which lets one run cover both played and missing files.
  for (const char* name : {"tonwerk_intro", "amd"}) std::ofstream(folder + "/videos/" + name + ".wmv") << "v";
  DShow::SetPlayDuration(1.0);
  Win32::WindowScript::SetIdleHook([&] {
    s_now += 100;
    // Toggling gives a fresh press on every second pass, so the videos would stop early if this
    // key were able to skip.
    DInput::Headless().SetKey(57, !DInput::Headless().keys[57]);  // other keys never skip
  });
  Client::CIntroScreen intro(folder + "/");
  intro.Play();
  // Within a pass or two of the video's own length (the pass that sees the end is counted after it).
  EXPECT_NEAR(intro.GetStopTime(1), 1.0f, 0.25f);
  EXPECT_NEAR(intro.GetStopTime(4), 1.0f, 0.25f);
  EXPECT_LE(intro.GetStopTime(2), 0.1f + 1e-5f);  // a missing video ends at the next pass
  std::system(("rm -rf " + folder).c_str());
}

}  // namespace

namespace {

// The fade draws two triangles over the view with its mono-colour material: blended below alpha 1.
TEST_F(ScreenTest, FadeQuadDrawsWithItsMonoColourMaterial) {
  ASSERT_TRUE(CDspMain::Get()->BeginFrame());
  CDspView* view = CDspMain::Get()->CreateScreenView(0, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  Client::CFadeQuad fade;
  // Set directly because an idle fade draws nothing; the alpha then comes from SetAlpha and not
  // from Update.
  fade.m_state = Client::CFadeQuad::kOpaque;
  struct Case {
    float alpha;
    DWORD blend;
  };
  for (const Case& c : {Case{0.5f, 1}, Case{1.0f, 0}}) {
    fade.SetAlpha(c.alpha);
    // Cleared for each case so that the single draw examined below belongs to this alpha.
    D3D9Rec::CurrentLog()->Clear();
    fade.Draw(view);
    const D3D9Rec::Log& log = *D3D9Rec::CurrentLog();
    ASSERT_EQ(log.draws.size(), 1u);
    EXPECT_EQ(log.draws[0].primitiveCount, 2u);
    EXPECT_EQ(log.draws[0].renderStates[D3DRS_ALPHABLENDENABLE], c.blend);
    EXPECT_NE(log.draws[0].vertexShader, nullptr);
    EXPECT_EQ(D3D9Rec::CurrentState()->vertexConstants[3][0], 1.0f);  // identity view-projection
  }
  view->End(nullptr, true);
  view->Release();
}

}  // namespace
