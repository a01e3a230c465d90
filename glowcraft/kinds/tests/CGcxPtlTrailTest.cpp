// Trails from writer-made records: the seed trail and its own generator, points added, ageing over visible
// frames, what the element hands the program, its state, and the counts and lifetimes a file may hold.
#include <gtest/gtest.h>

#include <cmath>

#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/base/CBaseMemoryStreamOut.h"
#include "glowcraft/base/CrtRand.h"
#include "glowcraft/kinds/CGcxPtlTrailElement.h"
#include "glowcraft/kinds/CGcxPtlTrailTemplate.h"
#include "glowcraft/kinds/tests/GcxKindTestFixture.h"
#include "glowcraft/shaders/CShdVS_Trail.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"

namespace glowcraft {
namespace {

// Plays trail elements from records built in memory and follows their nodes from the ring to the
// draw data. AddPoint writes the newest node into a ring of fixed capacity, and IsVisible ages the
// nodes and lays the live ones out newest first for the program. Back reads the ring directly,
// while GetLiveNodes shows the result of the last visible frame, so a test calls IsVisible before
// it looks there. Ages run from 0 to 1 over the node lifetime, and the clock carries over between
// calls.
class TrailTest : public GcxKindTest {
 protected:
  // The body holds curves, lighting and trail blocks in this order, the first two with their
  // defaults.
  CGcxPtlTrailTemplate* Trail(const CFmtTrailBlock& trail) {
    return Load<CGcxPtlTrailTemplate>({"tral", CFmtEffectBlocks::Write(CFmtCurvesBlock{}) +
                                                   CFmtEffectBlocks::Write(CFmtLightingBlock{}) +
                                                   CFmtEffectBlocks::Write(trail)});
  }
  // Gives null when the record does not load. A width variation of 0 leaves every node at width 1.
  CGcxPtlTrailElement* Element(int32_t nodes = 20, float lifetime = 0.5f, float width = 0.0f) {
    CFmtTrailBlock block;
    block.nodeCount = nodes;
    block.nodeLifetime = lifetime;
    block.widthVariation = width;
    if (!Trail(block)) return nullptr;
    return PlayElement<CGcxPtlTrailElement>();
  }
  // The node i places behind the newest, for i below the capacity. Adding the capacity first keeps
  // the unsigned difference from wrapping: with capacity 4, head 1 and i = 3 it reads slot (1 + 4
  // - 3) % 4 = 2.
  static const GcxTrailNode& Back(const CGcxPtlTrailElement* e, uint32_t i) {
    return e->GetRing()[(e->GetHead() + e->GetCapacity() - i) % e->GetCapacity()];
  }
};

TEST_F(TrailTest, SeedTrailIsAWalkOfFourAndLeavesTheSharedSequence) {
  glowcraft::srand(77);
  // Notes the number that seed 77 gives first and then seeds again. If creating the two elements
  // drew from the shared sequence, the rand() after them would return a later number.
  const int next = glowcraft::rand();
  glowcraft::srand(77);
  CGcxPtlTrailElement* a = Element();
  CGcxPtlTrailElement* b = Element();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(glowcraft::rand(), next);
  ASSERT_EQ(a->GetCapacity(), 20u);
  for (uint32_t i = 0; i < 20; ++i) {
    const GcxTrailNode& n = Back(a, i);
    // The seed trail is spread over a whole life: the newest node starts at 1/20 and the oldest at
    // 1.
    EXPECT_FLOAT_EQ(n.age, float(i + 1) / 20.0f) << i;
    EXPECT_EQ(n.width, 1.0f);
    // Equal to the last bit, so both elements must run their generator from the same start.
    EXPECT_EQ(std::memcmp(&n, &Back(b, i), sizeof n), 0) << i;
    if (i + 1 < 20) {
      const GcxTrailNode& older = Back(a, i + 1);
      const float d = std::sqrt((n.x - older.x) * (n.x - older.x) + (n.y - older.y) * (n.y - older.y) +
                                (n.z - older.z) * (n.z - older.z));
      EXPECT_NEAR(d, 4.0f, 1e-4f) << i;
      EXPECT_GT(n.z, older.z);
    }
  }
  // The oldest node is where the walk begins.
  EXPECT_EQ(Back(a, 19).x, 0.0f);
  EXPECT_EQ(Back(a, 19).z, 0.0f);
}

TEST_F(TrailTest, PointsTakeTangentsAndOverwriteTheOldest) {
  CGcxPtlTrailElement* e = Element(4);
  ASSERT_NE(e, nullptr);
  // A copy, because Back(e, 0) names a different node once a point is added.
  const GcxTrailNode newest = Back(e, 0);
  const float p[3] = {1, 2, 3};
  e->AddPoint(p, 0.0f);
  // The tangent of a new point is half the way back to the point before it.
  EXPECT_FLOAT_EQ(Back(e, 0).tx, 0.5f * (newest.x - 1));
  EXPECT_FLOAT_EQ(Back(e, 0).ty, 0.5f * (newest.y - 2));
  EXPECT_FLOAT_EQ(Back(e, 0).tz, 0.5f * (newest.z - 3));
  for (int i = 0; i < 5; ++i) {
    const float q[3] = {float(10 + i), 0, 0};
    e->AddPoint(q, 0.0f);
  }
  // Depth 0 keeps the distance fade from hiding the trail.
  e->SetDepth(0);
  ASSERT_TRUE(e->IsVisible(0.0f, 0, 1));
  // Only the capacity's newest points remain, newest first.
  const GcxRenderData* data = e->GetRenderData();
  // Four nodes make three segments of 20 triangles. Of the points 10 to 14 the ring still holds
  // 14, 13, 12 and 11.
  EXPECT_EQ(data->primitiveCount, 3 * 20);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(e->GetLiveNodes()[i].x, float(14 - i));
  // The world box follows the points.
  EXPECT_GE(e->GetWorldBox().max.x, 14.0f);
  EXPECT_LE(e->GetWorldBox().min.x, 11.0f);
}

TEST_F(TrailTest, NodesAgeOverVisibleFramesCatchingUpInvisibleOnes) {
  CGcxPtlTrailElement* e = Element(8, 0.5f);
  ASSERT_NE(e, nullptr);
  // A step of 1.0 over a lifetime of 0.5 adds 2 to each age, which ends all seed nodes. This frame
  // still moves the clock to 1.0, or the points added next would be too old at 1.25.
  EXPECT_FALSE(e->IsVisible(1.0f, 0, 1));  // the seed trail is gone
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
  e->AddPoint(a, 0.0f);
  e->AddPoint(b, 0.0f);
  ASSERT_TRUE(e->IsVisible(1.25f, 0, 1));
  EXPECT_EQ(e->GetRenderData()->primitiveCount, 20);
  // (1.25 - 1.0) / 0.5 = 0.5.
  EXPECT_FLOAT_EQ(e->GetLiveNodes()[0].age, 0.5f);
  e->SetDepth(1e6f);  // beyond the fade end: the frame does not age the nodes
  EXPECT_FALSE(e->IsVisible(1.4f, 0, 1));
  e->SetDepth(0);
  ASSERT_TRUE(e->IsVisible(1.49f, 0, 1));
  // The hidden frame at 1.4 did not move the clock, so this one adds the whole time since 1.25:
  // 0.5 + 0.24 / 0.5 = 0.98. At 1.51 the age would be 1.02, and nothing is left to draw.
  EXPECT_NEAR(e->GetLiveNodes()[0].age, 0.98f, 1e-5f);
  EXPECT_FALSE(e->IsVisible(1.51f, 0, 1));
}

TEST_F(TrailTest, TemplateAndBindings) {
  CGcxPtlTrailElement* e = Element(20, 0.5f);
  ASSERT_NE(e, nullptr);
  auto* t = static_cast<CGcxPtlTrailTemplate*>(templates.back()->GetElementTemplates()[0]);
  // The duration is the node count times the node lifetime: 20 * 0.5.
  EXPECT_FLOAT_EQ(t->GetDuration(), 10.0f);
  EXPECT_TRUE(t->HasFlag(CGcxEffectElementTemplate::kFlagDepthGroup));
  const GcxRenderSetup* setup = t->GetRenderSetup();
  // Sized for the largest trail, 50 nodes with 49 segments of 20 triangles, and not for the 20
  // nodes of this record.
  EXPECT_EQ(setup->primitiveCount, 980);
  ASSERT_GE(setup->samplerCount, 1);
  EXPECT_EQ(setup->samplers[0].clamp, 0);
  EXPECT_EQ(setup->samplers[0].filter, 1);
  EXPECT_EQ(setup->samplers[0].texture, t->GetTextureHandle());
  bool loaded = false;
  for (const auto& call : layer.GetCalls(CGcxRecordingLayer::Op::kLoadTexture))
    if (call.text == "trails1.dds") loaded = call.mode == 0;
  EXPECT_TRUE(loaded);
  // The cubic Hermite basis: the rows weigh the start point, end point, start tangent and end
  // tangent, with coefficients from the cube down to the constant. At parameter 1 the first row
  // gives 2 - 3 + 1 = 0 and the second -2 + 3 = 1.
  const float basis[4][4] = {{2, -3, 0, 1}, {-2, 3, 0, 0}, {1, -2, 1, 0}, {1, -1, 0, 0}};
  EXPECT_EQ(std::memcmp(t->GetCurveBasis(), basis, sizeof basis), 0);
  EXPECT_EQ(t->GetFeatureMask(), 0x408u);  // blend 1: the fogged ribbon

  const float p[3] = {5, 0, 0};
  e->AddPoint(p, 0.0f);
  ASSERT_TRUE(e->IsVisible(0.05f, 0, 1));
  const GcxRenderData* data = e->GetRenderData();
  CShdVS_Trail* family = CGcxPtlTrailTemplate::GetTrailFamily();
  // Selects the template's variant before its register map is read.
  family->GetShader(t->GetFeatureMask());
  const auto& map = *reinterpret_cast<const GcxTrailRegisterMap*>(family->currentRegisterMap);
  const int s = data->templateBindingCount;
  // The element adds four bindings after the template's: constants from 0, 1 and 4, then the live
  // nodes.
  ASSERT_EQ(data->bindingCount, s + 4);
  EXPECT_EQ(data->bindings[s].registerIndex, map.alphaFog);
  EXPECT_EQ(data->bindings[s].data, &e->GetConstants()[0].x);
  EXPECT_EQ(data->bindings[s + 1].registerIndex, map.viewRows);
  EXPECT_EQ(data->bindings[s + 1].data, &e->GetConstants()[1].x);
  EXPECT_EQ(data->bindings[s + 2].registerIndex, map.projection);
  EXPECT_EQ(data->bindings[s + 2].data, &e->GetConstants()[4].x);
  EXPECT_EQ(data->bindings[s + 3].registerIndex, map.trailPoints);
  EXPECT_EQ(data->bindings[s + 3].data, &e->GetLiveNodes()[0].x);
  // The new point and the seed nodes still within their age.
  const int live = data->bindings[s + 3].count / 2;
  EXPECT_EQ(data->primitiveCount, (live - 1) * 20);
  EXPECT_GE(live, 2);
  EXPECT_EQ(e->GetLiveNodes()[0].x, 5.0f);
  bool basisBound = false;
  // The basis is the same for all elements of a template, so it is looked for among the template's
  // bindings.
  for (int i = 0; i < s; ++i)
    if (data->bindings[i].registerIndex == map.splineBasis)
      basisBound = data->bindings[i].count == 4 && data->bindings[i].data == &t->GetCurveBasis()[0].x;
  EXPECT_TRUE(basisBound);
}

TEST_F(TrailTest, WidthVariation) {
  // Variation 1 spreads the widths over 0 up to, but not including, 1.
  CGcxPtlTrailElement* e = Element(50, 0.5f, 1.0f);
  ASSERT_NE(e, nullptr);
  float low = 1, high = 0;
  // With 200 even draws, missing the lowest or highest tenth has a chance of less than one in a
  // hundred million.
  for (int i = 0; i < 200; ++i) {
    const float p[3] = {float(i), 0, 0};
    e->AddPoint(p, 0);
    const float w = Back(e, 0).width;
    EXPECT_GE(w, 0.0f);
    EXPECT_LT(w, 1.0f);
    low = std::min(low, w);
    high = std::max(high, w);
  }
  EXPECT_LT(low, 0.1f);
  EXPECT_GT(high, 0.9f);
}

TEST_F(TrailTest, StateKeepsTheCurrentPoint) {
  CGcxPtlTrailElement* e = Element();
  ASSERT_NE(e, nullptr);
  const float point[3] = {7, -2, 3};
  e->SetCurrentPoint(point);
  e->IsVisible(0.25f, 0, 1);
  CBaseMemoryStreamOut out(64);
  e->SaveState(out);
  EXPECT_EQ(out.GetSize(), 21);
  // A second element of the same template, so that the point can only come from the stream.
  CGcxPtlTrailElement* other = PlayElement<CGcxPtlTrailElement>();
  CBaseMemoryStreamIn in(out.GetData(), out.GetSize(), false, false);
  other->LoadState(in);
  EXPECT_EQ(other->GetCurrentPoint().x, 7.0f);
  EXPECT_EQ(other->GetCurrentPoint().y, -2.0f);
  EXPECT_EQ(other->GetCurrentPoint().z, 3.0f);
}

TEST_F(TrailTest, CountsAndLifetimesAreKeptInRange) {
  struct Case {
    int32_t nodes;
    uint32_t capacity;
  };
  // The capacity is held to 1 through 50. Zero would leave the ring's modulo without a divisor,
  // and with 1 the three points added below share a single slot.
  for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{51, 50}, Case{50, 50}}) {
    CGcxPtlTrailElement* e = Element(c.nodes);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetCapacity(), c.capacity) << c.nodes;
    const float p[3] = {1, 1, 1};
    for (int i = 0; i < 3; ++i) e->AddPoint(p, 0);
    e->IsVisible(0.01f, 0, 1);
    EXPECT_LE(e->GetRenderData()->primitiveCount, 980);
  }
  CGcxPtlTrailElement* e = Element(10, 0.0f);
  ASSERT_NE(e, nullptr);
  // A lifetime of 0 is raised to 0.0001, as ages grow by time over lifetime and 0 / 0 would be
  // NaN.
  EXPECT_FLOAT_EQ(static_cast<CGcxPtlTrailTemplate*>(templates.back()->GetElementTemplates()[0])
                      ->GetBlocks()
                      .trail.nodeLifetime,
                  0.0001f);
  const float p[3] = {1, 1, 1};
  e->AddPoint(p, 0);
  e->AddPoint(p, 0);
  // No time has passed, so the points are still alive. At 0.001 the ages grow by 0.001 / 0.0001 =
  // 10, and the trail is gone.
  EXPECT_TRUE(e->IsVisible(0.0f, 0, 1));
  EXPECT_FALSE(e->IsVisible(0.001f, 0, 1));
  for (uint32_t i = 0; i < e->GetCapacity(); ++i) EXPECT_FALSE(std::isnan(e->GetRing()[i].age));
}

}  // namespace
}  // namespace glowcraft
