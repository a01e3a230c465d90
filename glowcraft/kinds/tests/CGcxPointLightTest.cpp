// Point lights from writer-made records: the new template's light, interpolation over the cycle with the
// fixed starting keys, scaling, the block's round trip, and curves with fewer than two keys or wild counts.
#include <gtest/gtest.h>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/kinds/CGcxPointLightElement.h"
#include "glowcraft/kinds/CGcxPointLightTemplate.h"
#include "glowcraft/kinds/tests/GcxKindTestFixture.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"

namespace glowcraft {
namespace {

class PointLightTest : public GcxKindTest {
 protected:
  // Returns null when the load fails, so a test asserts on the pointer before it touches the
  // light. Each call loads its own template, which lets one test compare several blocks or scales.
  CGcxPointLightElement* Light(const CFmtLightBlock& block, float elementScale = 1.0f) {
    if (!Load<CGcxPointLightTemplate>({"lgpt", CFmtEffectBlocks::Write(block)}, elementScale)) return nullptr;
    return PlayElement<CGcxPointLightElement>();
  }
};

void ExpectColor(CGcxPointLightElement* light, float r, float g, float b) {
  EXPECT_NEAR(light->GetColor()[0], r, 1e-6f);
  EXPECT_NEAR(light->GetColor()[1], g, 1e-6f);
  EXPECT_NEAR(light->GetColor()[2], b, 1e-6f);
}

TEST_F(PointLightTest, NewTemplateLightsOrangeWithRadiusFive) {
  // Built directly, without a parent or a record, so these checks see the constructor's defaults
  // alone.
  CGcxPointLightTemplate own(nullptr, "light");
  EXPECT_FLOAT_EQ(own.GetDuration(), 1.0f);
  EXPECT_FALSE(own.HasFlag(CGcxEffectElementTemplate::kFlagRepeat));
  EXPECT_FALSE(own.HasFlag(CGcxEffectElementTemplate::kFlagDepthGroup));
  CGcxPointLightElement* light = Light(CFmtLightBlock{});
  ASSERT_NE(light, nullptr);
  ASSERT_EQ(responder.lightTemplates.size(), 1u);
  ASSERT_EQ(effectResponder.elements.size(), 1u);
  EXPECT_EQ(effectResponder.elements[0].kind, CGcxRecordingEffectResponder::Kind::kLight);
  for (float x : {0.0f, 0.4f, 0.99f}) {
    // The fade argument changes nothing.
    for (float fade : {0.0f, 1.0f}) {
      ASSERT_TRUE(light->IsVisible(0.0f, x, fade));
      ExpectColor(light, 0.8f, 0.1f, 0.05f);
      EXPECT_FLOAT_EQ(light->GetRadius(), 5.0f);
    }
  }
  // The box reaches one radius from the origin along each axis.
  EXPECT_EQ(V(light->GetLocalBox().min), (std::vector<float>{-5, -5, -5}));
  EXPECT_EQ(V(light->GetLocalBox().max), (std::vector<float>{5, 5, 5}));
}

TEST_F(PointLightTest, RadiusFollowsItsKeysAndTheScale) {
  CFmtLightBlock block;
  // A quarter of the way from 2 to 6 is 3, and an element scale of 2 doubles it to 6. The box
  // follows the largest key instead of the current radius: 6 times 2 gives 12.
  block.radiusKeys = {{2, 0}, {6, 1}};
  CGcxPointLightElement* light = Light(block);
  ASSERT_NE(light, nullptr);
  light->IsVisible(0, 0.25f, 1);
  EXPECT_FLOAT_EQ(light->GetRadius(), 3.0f);
  CGcxPointLightElement* doubled = Light(block, 2.0f);
  ASSERT_NE(doubled, nullptr);
  doubled->IsVisible(0, 0.25f, 1);
  EXPECT_FLOAT_EQ(doubled->GetRadius(), 6.0f);
  EXPECT_EQ(V(doubled->GetLocalBox().max), (std::vector<float>{12, 12, 12}));
}

TEST_F(PointLightTest, ColourBetweenKeysAndPastTheLast) {
  struct Case {
    float middle, last, x, r, g, b;
  };
  // Past the last key the colour moves toward key 1, reaching it at 1.1.
  for (const Case& c : {Case{0.5f, 1.0f, 0.25f, 0.5f, 0.5f, 0}, Case{0.5f, 1.0f, 0.75f, 0, 0.5f, 0.5f},
                        Case{0.3f, 0.6f, 0.8f, 0, 0.4f, 0.6f}}) {
    CFmtLightBlock block;
    // Red, green and blue keys make the weights readable in the result. With the last key at 0.6,
    // x = 0.8 is (0.8 - 0.6) / (1.1 - 0.6) = 0.4 of the way to key 1, hence 0.4 green and 0.6
    // blue.
    block.colorKeys = {{1, 0, 0, 0}, {0, 1, 0, c.middle}, {0, 0, 1, c.last}};
    CGcxPointLightElement* light = Light(block);
    ASSERT_NE(light, nullptr);
    light->IsVisible(0, c.x, 1);
    ExpectColor(light, c.r, c.g, c.b);
  }
}

TEST_F(PointLightTest, BlockRoundTrip) {
  GcxLightBlock block;
  block.lifetime = 0.35f;
  block.colorKeys = {{1, 0.5f, 0.25f, 0}, {0.2f, 0.1f, 0, 0.5f}, {0, 0, 0, 1}};
  block.radiusKeys = {{3, 0}, {7, 0.2f}, {0, 1}};
  // The largest radius is stored in the block, so it is refreshed after the keys change and before
  // writing; here it becomes 7, from the middle key.
  block.UpdateMaxRadius();
  CBaseMemoryStreamOut out(64);
  WriteLightBlock(out, block);
  // Lifetime, largest radius and the two counts take 4 bytes each, three colour keys of four
  // floats 48, and three radius keys of two floats 24: 88 bytes.
  EXPECT_EQ(out.GetSize(), 4 + 4 + 4 + 48 + 4 + 24);
  CBaseMemoryStreamIn in(out.GetData(), out.GetSize(), false, false);
  GcxLightBlock back;
  // Emptied so that the three keys found afterwards can only have come from the stream.
  back.colorKeys.clear();
  back.radiusKeys.clear();
  ReadLightBlock(in, back);
  EXPECT_FLOAT_EQ(back.lifetime, 0.35f);
  EXPECT_FLOAT_EQ(back.maxRadius, 7.0f);
  ASSERT_EQ(back.colorKeys.size(), 3u);
  ASSERT_EQ(back.radiusKeys.size(), 3u);
  EXPECT_FLOAT_EQ(back.colorKeys[1].red, 0.2f);
  EXPECT_FLOAT_EQ(back.colorKeys[1].time, 0.5f);
  EXPECT_FLOAT_EQ(back.radiusKeys[1].value, 7.0f);
  EXPECT_FLOAT_EQ(back.radiusKeys[1].time, 0.2f);
}

TEST_F(PointLightTest, ShortCurvesAndWildCounts) {
  CFmtLightBlock one;
  // A single key holds over the whole cycle, before its own time as well as after it.
  one.colorKeys = {{0.3f, 0.6f, 0.9f, 0.5f}};
  one.radiusKeys = {{4, 0.7f}};
  CGcxPointLightElement* light = Light(one);
  ASSERT_NE(light, nullptr);
  for (float x : {0.0f, 0.9f}) {
    light->IsVisible(0, x, 1);
    ExpectColor(light, 0.3f, 0.6f, 0.9f);
    EXPECT_FLOAT_EQ(light->GetRadius(), 4.0f);
  }
  CFmtLightBlock none;
  // Curves without keys give black and radius 0.
  none.colorKeys.clear();
  none.radiusKeys.clear();
  light = Light(none);
  ASSERT_NE(light, nullptr);
  light->IsVisible(0, 0.5f, 1);
  ExpectColor(light, 0, 0, 0);
  EXPECT_FLOAT_EQ(light->GetRadius(), 0.0f);
  // A count of a billion with two keys behind it reads the keys that are there and allocates nothing more.
  CFmtLightBlock wild;
  wild.colorCountOverride = 1000000000;
  light = Light(wild);
  ASSERT_NE(light, nullptr);
  const auto& block =
      static_cast<CGcxPointLightTemplate*>(templates.back()->GetElementTemplates()[0])->GetBlock();
  // A bound and not an exact count: bytes behind the two real keys may be taken for further keys,
  // so the colour at mid-cycle is not compared either.
  EXPECT_LE(block.colorKeys.size(), 6u);
  light->IsVisible(0, 0.5f, 1);
  wild = CFmtLightBlock{};
  wild.radiusCountOverride = 1000000000;
  light = Light(wild);
  ASSERT_NE(light, nullptr);
  light->IsVisible(0, 0.5f, 1);
  EXPECT_FLOAT_EQ(light->GetRadius(), 5.0f);
}

}  // namespace
}  // namespace glowcraft
