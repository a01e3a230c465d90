// Styles, colour records and the three drawn elements, read back from the display's quads.
#include <gtest/gtest.h>

#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowFrame.h"
#include "engine/ui/CUIWindowImageView.h"
#include "engine/ui/CUIWindowTextView.h"
#include "engine/ui/tests/UIInterfaceFixture.h"

namespace ui_elements {

// Checks the default values of a style and how image views, text views and frames turn a style
// into quads. Each drawing test takes a style from the fixture's desktop, puts elements on it,
// calls Draw and then reads the vertices back, four to a quad in drawing order. Reading back
// flushes the display, so a test does all its drawing first. Style() names the font "universe",
// which the fixture registers in SetUp.
class UIElementsTest : public UIInterfaceTest {
 protected:
  CUIStyle* Style() { return desktop->CreateStyle("Plain", "universe"); }
};

TEST_F(UIElementsTest, StylesStartFromTheirDefaults) {
  CUIStyle* style = Style();
  // Style names ignore case, and creating a name that exists returns the first style, so the font
  // "other" is not taken up.
  EXPECT_EQ(style, desktop->GetStyle("PLAIN"));
  EXPECT_EQ(style, desktop->CreateStyle("plain", "other"));
  EXPECT_EQ(style->GetFont(), desktop->FindFont("Universe"));
  EXPECT_EQ(style->m_fontSize, 14);
  EXPECT_EQ(style->m_vertical, 1);
  EXPECT_EQ(style->m_horizontal, 0);
  EXPECT_EQ(style->m_pressedShift.x, 2);
  EXPECT_EQ(style->m_pressedShift.y, 2);
  EXPECT_EQ(style->m_frameBorder.x, 2);
  EXPECT_EQ(style->m_frameBorder.y, 2);
  // States 0 to 3 have colours of their own; 15 to 17 all give 0xFF00FFFF, the colour that entries
  // 1 to 3 of the output also start with.
  const uint32_t states[][2] = {{0, 0xFF808080u},  {1, 0xFFE0E0E0u},  {2, 0xFFFFFFFFu}, {3, 0xA0606060u},
                                {15, 0xFF00FFFFu}, {16, 0xFF00FFFFu}, {17, 0xFF00FFFFu}};
  for (const auto& [state, argb] : states) {
    EXPECT_EQ(style->GetTextColor(int32_t(state)).first, argb) << state;
    EXPECT_EQ(style->GetTextColor(int32_t(state)).second, argb) << state;
  }
  EXPECT_FALSE(style->HasTextColor(9));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(style->GetOutput().m_colours[i].first, 0xFF00FFFFu);
  for (int32_t sound : style->m_sounds) EXPECT_EQ(sound, -1);
  CUIRect source;
  EXPECT_EQ(style->GetImage(0, source), nullptr);
}

TEST_F(UIElementsTest, ScaleBrightnessClampsColourAndKeepsAlpha) {
  CUITextColor colour(0, 0x80C0C0C0u, 0x80404040u);
  // 0xC0 * 2 is 384 and stops at 0xFF, while 0x40 * 2 fits as 0x80. The negative factor below pins
  // the channels at 0 instead of wrapping.
  colour.ScaleBrightness(2.0f);
  EXPECT_EQ(colour.first, 0x80FFFFFFu);
  EXPECT_EQ(colour.second, 0x80808080u);
  colour.ScaleBrightness(-1.0f);
  EXPECT_EQ(colour.first, 0x80000000u);
}

TEST_F(UIElementsTest, ImageViewsStretchOrCentreOverhangingEqually) {
  CUIStyle* style = Style();
  CDspStdTexture texture(64, 64, 0, 1);
  style->SetImage(0, &texture, CUIRect{0, 0, 40, 30});
  CUIWindowImageView stretched(CUIRect{100, 100, 120, 110}, style);
  CUIWindowImageView centred(CUIRect{100, 100, 120, 110}, style);
  centred.m_elementFlags = kUIElementCentreImage;
  centred.m_layer = 7;
  stretched.Draw(desktop->GetDisplay());
  centred.Draw(desktop->GetDisplay());
  // Vertices 0 to 3 are the stretched view and 4 to 7 the centred one; a quad starts at its top
  // left and ends at its bottom right.
  const auto v = ImageVertices();
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0].x, 100);
  EXPECT_EQ(v[3].x, 120);
  EXPECT_EQ(v[3].y, 110);
  // 40 x 30 in 20 x 10: 10 over each side, 10 above and below.
  EXPECT_EQ(v[4].x, 90);
  EXPECT_EQ(v[4].y, 90);
  EXPECT_EQ(v[7].x, 130);
  EXPECT_EQ(v[7].y, 120);
  // The texture coordinate reaches the right edge of the source, so the overhang is drawn whole
  // and not clipped to the element.
  EXPECT_EQ(v[7].u, 40);
  EXPECT_EQ(v[4].colour, 0xFFFFFFFFu);  // the style has no image colour: the default record
}

TEST_F(UIElementsTest, ADisabledTextViewDrawsInTheDisabledColour) {
  CUIStyle* style = Style();
  CUIWindowTextView view(CUIRect{0, 0, 200, 40}, style, u"AB");
  view.m_textColour = CUITextColor(0xFF112233u);
  view.Draw(desktop->GetDisplay());
  view.SetEnabled(false, false);
  view.Draw(desktop->GetDisplay());
  const auto v = GlyphVertices();
  // Two glyphs of four vertices, drawn twice, make 16, so vertex 8 opens the disabled pass. Its
  // colour is the style's default for state 3, which wins over the view's own m_textColour.
  ASSERT_EQ(v.size(), 16u);
  EXPECT_EQ(v[0].colour, 0xFF112233u);
  EXPECT_EQ(v[8].colour, 0xA0606060u);
}

TEST_F(UIElementsTest, FrameQuadsCarryTheirCornerColours) {
  CUIStyle* style = Style();
  style->m_frameBorder = {4, 3};
  CUIWindowFrame frame(CUIRect{10, 20, 110, 80}, style);
  frame.m_layer = 5;
  // Gradient type 3: TL first, TR second, BL second, BR first.
  const uint32_t a = 0xFF0000FFu, b = 0x80FF0000u;
  frame.m_frameColour = CUITextColor(3, a, b);
  frame.Draw(desktop->GetDisplay());
  const auto v = ImageVertices();
  ASSERT_EQ(v.size(), 16u);
  const uint32_t tl = a, tr = b, bl = b, br = a;
  // The weights 127 and 128 differ, so the argument order matters. m1 mixes a and b to 0xBF80007F;
  // m2 mixes b with b and m3 a with a, which changes nothing.
  const uint32_t m1 = UIFrameBlend(tl, bl), m2 = UIFrameBlend(tr, bl), m3 = UIFrameBlend(br, tl);
  // (x * 127 + y * 128) / 255 per channel.
  EXPECT_EQ(UIFrameBlend(0xFF0000FFu, 0x80FF0000u), uint32_t((255 * 127 + 128 * 128) / 255) << 24 |
                                                        uint32_t(255 * 128 / 255) << 16 |
                                                        uint32_t(255 * 127 / 255));
  struct Corner {
    int16_t x, y;
    uint32_t colour;
  };
  // The border of 4 by 3 puts the inner corners at (14, 23) and (106, 77). Bars do not share
  // corner colours: (110, 20) is tl in the top bar but m2 in the right one.
  const Corner expected[16] = {
      {10, 20, tl},  {110, 20, tl}, {14, 23, m1},  {106, 23, m1},  // top
      {106, 23, m1}, {110, 20, m2}, {106, 77, m1}, {110, 80, m2},  // right
      {14, 77, m1},  {106, 77, m1}, {10, 80, bl},  {110, 80, bl},  // bottom
      {10, 20, m3},  {14, 23, m1},  {10, 80, m3},  {14, 77, m1},   // left
  };
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(v[size_t(i)].x, expected[i].x) << i;
    EXPECT_EQ(v[size_t(i)].y, expected[i].y) << i;
    EXPECT_EQ(v[size_t(i)].colour, expected[i].colour) << i;
  }
}

}  // namespace ui_elements
