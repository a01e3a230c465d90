// Interface text and frames on the GL face: glyph cells where the layout puts the pen, inline colours
// doubled as the glyph shader does, frame edges in their corner colours, and the sample font's label in
// its band.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFont.h"
#include "engine/ui/CUIFontOutput.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowFrame.h"
#include "engine/ui/tests/UITestFont.h"
#include "engine/ui/tests/gl/UIGLFixture.h"
#include "tools/imagebuild/CImageBuild.h"

namespace ui_text_gl {

// The test font's page: every texel fully covered, so each glyph draws a solid cell.
std::vector<uint8_t> g_page;
// The sample's built files, read from the build tree.
const char kSampleStage[] = "../../sample_stage";

bool PageExists(const std::string& path) {
  return path.find("test_font_0") != std::string::npos || std::ifstream(path).good();
}
bool ReadPage(const std::string& path, std::vector<uint8_t>* bytes) {
  if (path.find("test_font_0") != std::string::npos) {
    *bytes = g_page;
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

class UITextGLTest : public UIGLTest {
 protected:
  void SetUp() override {
    UIGLTest::SetUp();
    ImageBuild::Image image;
    std::string error;
    ASSERT_TRUE(ImageBuild::Parse("size 128 16\nfill 255 255 255 255\n", &image, &error)) << error;
    g_page = ImageBuild::WriteTga(image);
    CDspTextures::SetFileAccess(&PageExists, &ReadPage);
  }
  void TearDown() override {
    m_font.reset();
    UIGLTest::TearDown();
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }
  // The first column of row y (from x0 on) that is not black; -1 when none.
  int FirstLit(const std::vector<uint32_t>& pixels, int y, int x0 = 0) const {
    for (int x = x0; x < m_width; ++x)
      if (At(pixels, x, y) != 0) return x;
    return -1;
  }

  std::unique_ptr<CUIFont> m_font;
};

TEST_F(UITextGLTest, AlignedTextLightsItsFirstColumnAtThePen) {
  Start(160, 80);
  m_font = std::make_unique<CUIFont>();
  LoadFont(*m_font, TestFont());
  CUIDisplay ui(200, 20, 20, 0);
  ui.BeginFrame();
  CUIFontOutput output(m_font.get(), 16, &ui, 0);
  output.m_colours[0] = CUITextColor(0xFF404040u);
  // Cells of 6 x 10, 1 apart, 8 above the pen; the centre band is vertical alignment 0 (pen at top + 8).
  const CUIRect right{0, 0, 150, 20}, centre{0, 40, 151, 60};
  output.DrawText(0, u"AB", right, 1);
  output.DrawText(0, u"ABC", centre, 2);
  const std::vector<uint32_t> pixels = Finish(ui);
  const int rightPen = right.right - output.GetLineWidth(u"AB");
  const int centrePen = (centre.left + centre.right) / 2 - output.GetLineWidth(u"ABC") / 2;
  // Rows 0 + 16/2 - 8 .. +10 hold the cells of the first line, 40 + 8 - 8 .. of the second.
  EXPECT_EQ(FirstLit(pixels, 4), rightPen);
  EXPECT_EQ(FirstLit(pixels, 44), centrePen);
  EXPECT_TRUE(PixelNear(pixels, m_width, rightPen + 2, 4, 0x808080u, 1));  // twice the colour
  EXPECT_EQ(At(pixels, rightPen + 6, 4), 0u);                              // the gap between cells
  EXPECT_EQ(FirstLit(pixels, 4, rightPen + 13), -1);                       // nothing past the last cell
}

TEST_F(UITextGLTest, AnInlineCodeShowsTwiceTheStyleColourOfItsState) {
  Start(120, 30);
  m_font = std::make_unique<CUIFont>();
  LoadFont(*m_font, TestFont());
  CUIDisplay ui(200, 20, 20, 0);
  ui.BeginFrame();
  CUIStyle style(&ui, m_font.get());
  style.SetTextColor(16, CUITextColor(0xFF203040u));
  CUIFontOutput& output = style.GetOutput();
  output.SetFontSize(16);
  output.m_colours[0] = CUITextColor(0xFF101010u);
  output.DrawText(0, u"A|c2|B|c0|C", CUIRect{10, 0, 110, 20}, 0);
  const std::vector<uint32_t> pixels = Finish(ui);
  EXPECT_TRUE(PixelNear(pixels, m_width, 12, 4, 0x202020u, 1));
  EXPECT_TRUE(PixelNear(pixels, m_width, 19, 4, 0x406080u, 1));  // state 16, doubled
  EXPECT_TRUE(PixelNear(pixels, m_width, 26, 4, 0x202020u, 1));
}

TEST_F(UITextGLTest, FrameEdgesShowTheirCornerColours) {
  Start(64, 64);
  CUIDisplay ui(20, 20, 20, 0);
  ui.BeginFrame();
  CUIStyle style(&ui, nullptr);
  style.m_frameBorder = {8, 8};
  CUIWindowFrame frame(CUIRect{0, 0, 64, 64}, &style);
  // Type 1: the top corners red, the bottom ones blue.
  frame.m_frameColour = CUITextColor(1, 0xFFFF0000u, 0xFF0000FFu);
  frame.Draw(ui);
  const std::vector<uint32_t> pixels = Finish(ui);
  const uint32_t m1 = UIFrameBlend(0xFFFF0000u, 0xFF0000FFu);  // (127, 0, 128)
  // Untextured quads show twice their colour, clamped; a pixel centre half a row inside an edge quad of
  // 8 rows mixes 1/16 of the far corner's colour.
  auto shown = [](uint32_t nearColour, uint32_t farColour) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const float mixed =
          float((nearColour >> shift) & 0xFF) * 15.0f / 16.0f + float((farColour >> shift) & 0xFF) / 16.0f;
      out |= uint32_t(std::min(255.0f, 2.0f * mixed + 0.5f)) << shift;
    }
    return out;
  };
  EXPECT_TRUE(PixelNear(pixels, m_width, 32, 0, shown(0xFFFF0000u, m1), 3));   // top edge: top-left
  EXPECT_TRUE(PixelNear(pixels, m_width, 32, 7, shown(m1, 0xFFFF0000u), 3));   // its inner row: m1
  EXPECT_TRUE(PixelNear(pixels, m_width, 32, 63, shown(0xFF0000FFu, m1), 3));  // bottom edge: bottom-left
  EXPECT_TRUE(PixelNear(pixels, m_width, 32, 56, shown(m1, 0xFF0000FFu), 3));
  EXPECT_EQ(At(pixels, 32, 32), 0u);  // the inside stays clear
}

TEST_F(UITextGLTest, TheSampleLabelFontDrawsLoadingInsideItsBandInWhite) {
  const std::string jff = std::string(kSampleStage) + "/interface_fonts/bin_win32/interface/universe.jff";
  std::ifstream in(jff, std::ios::binary);
  ASSERT_TRUE(in.good()) << "the sample fonts are built with the tests: " << jff;
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  Start(640, 120);
  m_font = std::make_unique<CUIFont>();
  {
    // The page name is the archive's ("universe_0.tga"): read it from the sample's data folder.
    struct Redirect {
      static bool Exists(const std::string& path) { return std::ifstream(Path(path)).good(); }
      static bool Read(const std::string& path, std::vector<uint8_t>* out) {
        return ReadPage(Path(path), out);
      }
      static std::string Path(const std::string& path) { return std::string(kSampleStage) + "/data/" + path; }
    };
    CDspTextures::SetFileAccess(&Redirect::Exists, &Redirect::Read);
    CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
    ASSERT_TRUE(m_font->Load(stream));
  }
  CUIDisplay ui(200, 20, 20, 0);
  ui.BeginFrame();
  CUIFontOutput output(m_font.get(), 44, &ui, 0);
  output.m_colours[0] = CUITextColor(0xFFFDE5A7u);
  const int top = m_height - 66, bottom = m_height - 36;
  output.DrawText(1, u"Loading", CUIRect{80, int16_t(top), 640, int16_t(bottom)}, 0);
  const std::vector<uint32_t> pixels = Finish(ui);
  int lit = 0, white = 0, outside = 0;
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) {
      const uint32_t c = At(pixels, x, y);
      if (c == 0) continue;
      // The line's box around its pen ((top + bottom) / 2 + 44 / 4): 44 pixels above, a quarter below.
      const int pen = (top + bottom) / 2 + 44 / 4;
      const bool inBand = y >= pen - 44 && y < pen + 11 && x >= 80;
      if (!inBand) ++outside;
      ++lit;
      if (c == 0xFFFFFF) ++white;
    }
  EXPECT_GT(lit, 300);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(white, lit / 3);  // fully covered texels: twice the label colour, clamped
}

}  // namespace ui_text_gl
