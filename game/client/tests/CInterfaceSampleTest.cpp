// The game's desktop over the built sample archives: the fonts, template library, text tables and
// pictures load from them, screens find their styles, and the shared services answer in the game's
// formats.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseProgress.h"
#include "code_shared/base/CBaseSystemInfo.h"
#include "code_shared/fs/CFsArchiveKey.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsPak.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/tests/SampleArchives.h"
#include "platform/win32/WinFile.h"

namespace {

// Fixture that mounts the sample archives and brings up the display before a desktop is built on
// them. Paths the file system reports as failed are collected in "failed", so a test can name the
// first file that did not load.
class InterfaceSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    // The lambda captures nothing, so the fixture travels as the callback's first argument and is
    // cast back inside.
    CFsFileSystem::Instance().SetErrorCallback(
        this, [](void* self, uint32_t, uint32_t, const std::string& path) {
          static_cast<InterfaceSampleTest*>(self)->failed.push_back(path);
        });
  }
  void TearDown() override {
    // The callback holds a pointer to this fixture, so it is removed while the fixture is still
    // alive and before the archives are unmounted.
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    archives.Unmount();
    CDspMain::Get()->Release();
  }
  SampleArchivesTesting::CSampleArchives archives;
  std::vector<std::string> failed;
};

// Counts notifications, so that the test can tie the number of progress steps to the number of
// things loaded.
class CountingProgress : public CBaseProgress {
 public:
  void OnProgress() override { ++notifications; }
  int notifications = 0;
};

TEST_F(InterfaceSampleTest, TheSampleInterfaceLoadsAndServesTheScreens) {
  for (int language : {0, 2}) {
    SCOPED_TRACE(language);
    // Set before the desktop is built, because its text tables are already there once the
    // constructor returns; a later change would leave the texts in the wrong language.
    CBaseSystemInfo::Create()->SetLanguageIndex(language);
    Client::Interface::CDesktop desktop("", nullptr, "bin_win32\\", {0, 0, 1280, 720}, nullptr, nullptr,
                                        nullptr);
    for (const char* font : {"universe", "fixed", "courier", "verdana_bold"}) {
      ASSERT_NE(desktop.FindFont(font), nullptr) << font;
      EXPECT_EQ(desktop.FindFont(font)->GetSizeCount(), 6u) << font;
    }
    ASSERT_NE(desktop.GetTemplates(), nullptr);
    for (int context = 0; context < Client::Interface::kTextContexts; ++context) {
      EXPECT_EQ(desktop.GetTextContextId(context), context);
      EXPECT_NE(desktop.GetTextTable(context), nullptr);
    }
    EXPECT_EQ(desktop.GetText(0, 2), language == 0 ? u"Loading" : u"Laden");
    EXPECT_EQ(desktop.GetText(0, 354), language == 0 ? u"Harbour is loading" : u"Der Hafen wird geladen");
    // Ids outside the table give a visible marker instead of failing.
    EXPECT_EQ(desktop.GetText(0, -1), u"<invalid text>");
    EXPECT_EQ(desktop.GetText(0, 100000), u"<invalid text>");
    EXPECT_EQ(desktop.GetText(6, 2), u"");
    const std::u16string squad = language == 0 ? u"Squad " : u"Trupp ";
    // The expected names fit this arithmetic: up to 26 the letter is text 796 + n with no suffix;
    // above that it is text 796 + n % 26 with the suffix n / 26 + 1. So 27 gives text 797 and #2,
    // and 52 gives text 796 and #3.
    EXPECT_EQ(desktop.GetSquadName(1), squad + u"A");
    EXPECT_EQ(desktop.GetSquadName(26), squad + u"Z");    // letter text 822
    EXPECT_EQ(desktop.GetSquadName(27), squad + u"A#2");  // 797
    EXPECT_EQ(desktop.GetSquadName(52), squad + u"Z#3");  // 796

    CountingProgress progress;
    desktop.CreateScreens(&progress);
    EXPECT_EQ(progress.notifications,
              1 + 2 + 4 + desktop.GetTemplates()->GetTextures().size() + 1);  // the step begins, once per
                                                                              // sound, font and texture, ends
    EXPECT_GE(desktop.GetTemplates()->GetTextures().size(), 15u);  // the shared sheets and each screen's own
    EXPECT_NEAR(progress.GetTotal(), 0.5f, 1e-5f);
    // The message is evaluated only when the check fails, and then the list has at least one
    // entry, so front() is valid.
    EXPECT_TRUE(failed.empty()) << failed.front();
    CUIStyle* tip = desktop.GetStyleByName("TextToolTip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetFont(), desktop.FindFont("universe"));
    EXPECT_NE(desktop.GetStyle("buttonplayerbars"), nullptr);
    // Filled by the image, icon and mugshot calls below, each of which overwrites the rectangle
    // the previous one left.
    CUIRect source;
    ASSERT_NE(desktop.GetStyle("ButtonPlain")->GetImage(0, source), nullptr);
    EXPECT_EQ(desktop.GetStyle("ButtonPlain")->GetImage(0, source)->GetDescription().width, 128u);
    EXPECT_EQ(Client::Interface::CUITemplatesLookup::GetTextColor(16, *desktop.GetTemplates()).first,
              0xFF40C040u);
    // Id 99 answers with opaque magenta rather than with an error.
    EXPECT_EQ(Client::Interface::CUITemplatesLookup::GetTextColor(99, *desktop.GetTemplates()).first,
              0xFFFF00FFu);

    // A sheet 520 wide holds 26 cells of 20, and squad 27 is expected in column 27 % 26 = 1, so
    // its left edge is 20.
    CDspTexture* icons = desktop.GetSquadIcon(27, true, false, source);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->GetDescription().width, 520u);
    EXPECT_EQ(source.left, 20);
    EXPECT_EQ(source.top, 235);
    EXPECT_EQ(source.right, 40);
    EXPECT_EQ(source.bottom, 255);
    CDspTexture* mugshots = desktop.GetCharacterMugshot("garrison CORPORAL", source);
    ASSERT_NE(mugshots, nullptr);
    EXPECT_EQ(mugshots->GetDescription().height, 200u);
    EXPECT_EQ(source.left, 0);
    EXPECT_EQ(source.top, 100);
    EXPECT_EQ(source.right, 96);
    EXPECT_EQ(desktop.GetCharacterMugshot("Nobody", source), nullptr);

    CUITemplatesVisitor visitor(&desktop);
    const size_t screens = desktop.GetChildren().size();
    ASSERT_TRUE(desktop.GetTemplates()->Instantiate(1, visitor, &desktop, 0));
    // This has to be an assertion: the cast below takes the last child to be the window just
    // created, which holds only if exactly one was added.
    ASSERT_EQ(desktop.GetChildren().size(), screens + 1);
    EXPECT_EQ(static_cast<CUIWindowElement*>(desktop.GetChildren().back())->m_layer, 110);
  }
  // Drops the shared system info so that the language chosen last does not carry over into other
  // tests.
  CBaseSystemInfo::Destroy();
}

// Covers the projection where the division by the weight overflows or has no result. Ordinary
// points map to 640 + 640 * x / w and 360 - 360 * y / w, so (1, 1) lands on (1280, 0). The point
// (100, -100) would reach x 64640, which does not fit 16 bits, and is held at 15000. With weight 0
// the quotient is infinite and goes to the bound of its sign, while 0 / 0 and a NaN coordinate
// fall back to the centre, 640 and 360.
TEST_F(InterfaceSampleTest, WorldToScreenStaysInsideItsBoundsWhereTheWeightIsZero) {
  Client::Interface::CDesktop desktop("", nullptr, "bin_win32\\", {0, 0, 1280, 720}, nullptr, nullptr,
                                      nullptr);
  Client::Interface::CViewSnapshot view;
  struct Case {
    float w;  // the matrix's weight column
    CMatVector3 point;
    int16_t x, y;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {1, {0, 0, 3}, 640, 360},      {1, {1, 1, 0}, 1280, 0},         {1, {100, -100, 0}, 15000, 15000},
      {0, {1, 1, 0}, 15000, -15000}, {0, {-1, -1, 0}, -15000, 15000}, {0, {0, 0, 0}, 640, 360},
      {1, {nan, 0, 0}, 640, 360},
  };
  for (const Case& c : cases) {
    // Only the weight entry changes between cases; the expected points fit an identity matrix in
    // the other entries, so w here is the divisor itself.
    view.viewProjection.m[3][3] = c.w;
    desktop.SetViewSnapshot(view);
    const CUIPoint p = desktop.WorldToScreen(c.point);
    EXPECT_EQ(p.x, c.x) << c.w << " " << c.point.x;
    EXPECT_EQ(p.y, c.y) << c.w << " " << c.point.y;
  }
}

}  // namespace
