// A soldier's feedback bar on the GL face: the fill in its colour up to the value, the grey background
// past it, at the anchor's projection.
#include <gtest/gtest.h>

#include <map>

#include "code_shared/base/CMatMatrix44.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/ui/CUIDesktop.h"
#include "engine/ui/tests/gl/UIGLFixture.h"
#include "game/game/tactical/CPlayerFeedbackDisplay.h"

namespace {

class FeedbackBarGLTest : public UIGLTest {};

TEST_F(FeedbackBarGLTest, ABarOfThreeTenthsShowsOrangeUpToItsValueAndGreyPastIt) {
  Start(256, 128);
  CUIDesktop desktop(CUIRect{0, 0, 256, 128}, 256, 256, 16, 0);
  // Texels of 0x80: the quad colour shows as it is, within a step of rounding.
  CDspStdTexture* grey = Texture(64, 8, [](uint32_t, uint32_t) { return 0xFF808080u; });
  std::map<int32_t, CUIStyleImage> images = {{116, {grey, CUIRect{0, 0, 40, 6}}},
                                             {117, {grey, CUIRect{0, 0, 40, 6}}}};
  Game::BK::CFeedbackDrawTarget target;
  target.desktop = &desktop;
  target.viewProjection = CMatMatrix44::Identity();  // the anchor at the origin lands in the middle
  target.image = [&](int32_t id) -> const CUIStyleImage* {
    auto it = images.find(id);
    return it == images.end() ? nullptr : &it->second;
  };
  Game::BK::CPlayerFeedbackDisplay d(false, 2);
  d.SetPosition(CMatVector3(0, -18, 0), 18.0f);
  d.SetBarValue(0.3f);
  d.Draw(target, true);
  const std::vector<uint32_t> pixels = Finish(desktop.GetDisplay());
  // The bar's left edge at 128 - 20, its top at 64; the fill is 12 px wide.
  EXPECT_TRUE(PixelNear(pixels, 256, 108 + 5, 64 + 3, Rgb(128, 90, 40), 1));
  EXPECT_TRUE(PixelNear(pixels, 256, 108 + 11, 64 + 3, Rgb(128, 90, 40), 1));
  EXPECT_TRUE(PixelNear(pixels, 256, 108 + 13, 64 + 3, Rgb(128, 128, 128), 1));
  EXPECT_TRUE(PixelNear(pixels, 256, 108 + 38, 64 + 3, Rgb(128, 128, 128), 1));
  EXPECT_EQ(At(pixels, 108 + 41, 64 + 3), 0u) << "nothing past the background";
  EXPECT_EQ(At(pixels, 108 + 5, 64 + 7), 0u);
}

}  // namespace
