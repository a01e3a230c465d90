// Trails and bolts of the effects library drawn through the bridge on the GL face, checked against what
// their vertex programs compute: a ribbon through points on a line carries the curve's colour over twice its
// size across and the clear colour beside it; a bolt's first segment is lit where its nodes put it and the
// picture is clear a few pixels beside it. One-colour curves, no fades, white textures, added over black.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/tests/gcx/gl/EftGLFixture.h"

namespace eft_trails_gl {

using namespace eft_gl;

constexpr float kRed = 0.8f, kGreen = 0.4f, kBlue = 0.2f, kAlpha = 0.75f;
const uint32_t kLit = Rgb(kRed * kAlpha, kGreen* kAlpha, kBlue* kAlpha);

// The curves of both kinds: the colour above, a constant size (a trail's half width, a bolt's half width)
// and alpha, no fades.
std::string Curves(float size) {
  const std::string s = std::to_string(size);
  return "curves color 0.8 0.4 0.2 0 color 0.8 0.4 0.2 1 size " + s + " 0 size " + s +
         " 1 alpha 0.75 0.75 0 0 fade 0 1 0 0 nonearfade 1\n";
}

using EftTrailsGLTest = EftGLTest;

TEST_F(EftTrailsGLTest, ARibbonThroughPointsOnALineIsTwiceItsSizeAcross) {
  const float size = 0.3f;
  CScnEffectNode* node = Play("element ribbon tral\nkind 1\ncommon flags 17\n" + Curves(size) +
                                  "lighting lit 0\ntrail blend 2 texture white.dds nodes 5 lifetime 100 "
                                  "mapping 1 0 1 0 width 0\n",
                              {0, 0, -kDepth});
  ASSERT_NE(node, nullptr);
  auto* render = dynamic_cast<CEftEffectElementRenderNode*>(node->GetEffect()->GetElementNodes().at(0));
  ASSERT_NE(render, nullptr);
  auto* trail = dynamic_cast<GcxEffectTrailElement*>(render->GetRenderElement());
  ASSERT_NE(trail, nullptr);
  // As many points as the ring holds, so the seed trail is gone: oldest at x = -2, newest at 2.
  for (float x : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
    const float point[3] = {x, 0, 0};
    trail->AddPoint(point, 0.0f);
  }
  const std::vector<uint32_t> pixels = Draw(0.1f);
  ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
  EXPECT_EQ(Data(node).primitiveCount, 4 * 20);
  // Where the three newest segments run every node's tangent lies along the line: the ribbon is 2 x size x
  // width factor (1) across, centred on it.
  for (float x : {-0.5f, 0.5f, 1.5f}) {
    const Pixel centre = Project(Camera(), {x, 0, -kDepth});
    const float half = std::fabs(Project(Camera(), {x, size, -kDepth}).y - centre.y);
    ASSERT_GT(half, 4.0f);
    const int cx = int(centre.x);
    EXPECT_TRUE(PixelNear(pixels, kWidth, cx, int(centre.y), kLit, 2)) << x;
    for (float side : {-1.0f, 1.0f}) {
      EXPECT_TRUE(PixelNear(pixels, kWidth, cx, int(centre.y + side * (half - 1.5f)), kLit, 2))
          << x << " " << side;
      EXPECT_TRUE(PixelNear(pixels, kWidth, cx, int(centre.y + side * (half + 1.5f)), 0, 2))
          << x << " " << side;
    }
  }
  // Past the newest point nothing is drawn.
  const Pixel beyond = Project(Camera(), {2.8f, 0, -kDepth});
  EXPECT_TRUE(PixelNear(pixels, kWidth, int(beyond.x), int(beyond.y), 0, 2));
}

TEST_F(EftTrailsGLTest, ABoltLightsItsFirstSegmentAndLeavesItsSidesClear) {
  const float half = 0.3f;
  CScnEffectNode* node =
      Play("element bolt lhgn\nkind 1\ncommon flags 17\n" + Curves(half) +
               "lightning blend 2 texture white.dds nodes 8 lifetime 100 period 0.05 spread 0 "
               "strip 0.25\n",
           {0, -8.5f, -kDepth});
  ASSERT_NE(node, nullptr);
  const std::vector<uint32_t> pixels = Draw(0.1f);
  ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
  const GcxRenderData& data = Data(node);
  EXPECT_EQ(data.primitiveCount, 14);
  const GcxConstantBinding& bolt = data.bindings[data.bindingCount - 1];
  ASSERT_EQ(bolt.count, 16);
  ASSERT_NE(bolt.data, nullptr);
  // The strike laid node 0 at 10 above the element (1.5 in the world); node 1 one step lower.
  const float* n0 = bolt.data;
  const float* n1 = bolt.data + 8;
  EXPECT_FLOAT_EQ(n0[1], 10.0f);
  const CMatVector3 middle((n0[0] + n1[0]) * 0.5f, (n0[1] + n1[1]) * 0.5f - 8.5f,
                           (n0[2] + n1[2]) * 0.5f - kDepth);
  const Pixel at = Project(Camera(), middle);
  const float reach = std::fabs(Project(Camera(), middle + CMatVector3(half, 0, 0)).x - at.x);
  ASSERT_GT(reach, 1.0f);
  EXPECT_TRUE(PixelNear(pixels, kWidth, int(at.x), int(at.y), kLit, 2));
  for (float side : {-1.0f, 1.0f})
    EXPECT_TRUE(PixelNear(pixels, kWidth, int(at.x + side * (reach + 5.0f)), int(at.y), 0, 2)) << side;
  // Above node 0 nothing is drawn.
  const Pixel above = Project(Camera(), {n0[0], 1.5f + 0.5f, n0[2] - kDepth});
  EXPECT_TRUE(PixelNear(pixels, kWidth, int(above.x), int(above.y), 0, 2));
}

}  // namespace eft_trails_gl
