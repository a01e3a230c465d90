// The rubber band of the tactical level on the GL face: its edges in the band colour blended over the
// picture below, the inside left alone.
#include <gtest/gtest.h>

#include <vector>

#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/tests/gl/UIGLFixture.h"
#include "game/game/tactical/CSystem.h"

namespace {

class TacticalBandGLTest : public UIGLTest {};

TEST_F(TacticalBandGLTest, TheBandBlendsItsColourOverTheBackgroundOnItsEdgesOnly) {
  Start(64, 48);
  CUIDisplay ui(8, 8, 8, 0);
  ui.BeginFrame();
  // A grey background: colour 0x40 doubles to 128.
  ui.DrawImage({0, 0, 64, 48}, nullptr, {}, 0xFF404040, 0, 0);
  const uint32_t colour = Game::BK::CSystem::BandColor(0.0f);
  ASSERT_EQ(colour, 0xDCB4FFB4u);
  ui.SetLayer(ui.GetHighestLayer() + 1);
  Game::BK::CSystem::DrawBand(ui, CMatRect(10.0f, 10.0f, 30.0f, 20.0f), colour);
  const std::vector<uint32_t> pixels = Finish(ui);
  const float a = 220.0f / 255.0f;
  auto blend = [a](int c, int b) { return int(float(c) * a + float(b) * (1.0f - a) + 0.5f); };
  const uint32_t edge = Rgb(blend(180, 128), blend(255, 128), blend(180, 128));
  EXPECT_TRUE(PixelNear(pixels, m_width, 20, 10, edge, 3)) << std::hex << At(pixels, 20, 10);
  EXPECT_TRUE(PixelNear(pixels, m_width, 10, 15, edge, 3)) << std::hex << At(pixels, 10, 15);
  EXPECT_TRUE(PixelNear(pixels, m_width, 20, 15, Rgb(128, 128, 128), 1)) << std::hex << At(pixels, 20, 15);
  EXPECT_TRUE(PixelNear(pixels, m_width, 50, 40, Rgb(128, 128, 128), 1));
}

}  // namespace
