// Lightning from writer-made records: the static vertex buffer, the setup by blend mode, the strike clock
// and walk, the strips and lives, the bindings the element points each frame, and the counts and periods
// a file may hold.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <set>

#include "glowcraft/kinds/CGcxPtlLightningElement.h"
#include "glowcraft/kinds/CGcxPtlLightningTemplate.h"
#include "glowcraft/kinds/tests/GcxKindTestFixture.h"
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"
#include "glowcraft/shaders/CGcxGeneratedShader.h"
#include "glowcraft/shaders/CShdPS_PtlAdd.h"
#include "glowcraft/shaders/CShdPS_PtlMultiply.h"
#include "glowcraft/shaders/CShdPS_PtlStandard.h"
#include "glowcraft/shaders/CShdVS_Lightning.h"
#include "glowcraft/shaders/GcxShaderRegisterMaps.h"
#include "tools/effectwriter/CFmtEffectBlocks.h"

namespace glowcraft {
namespace {

// Plays lightning elements from records built in memory and checks what they hand to the renderer.
// Bolt writes the curves block ahead of the lightning block, and Element loads that record and
// plays it, giving null when the load fails. The tests drive an element through IsVisible, whose
// first argument is the time: a call may lay a new strike, and the nodes, vectors and box are read
// after it. The strike clock carries over from call to call, so the order of the times matters.
class LightningTest : public GcxKindTest {
 protected:
  CGcxPtlLightningTemplate* Bolt(const CFmtLightningBlock& block, const CFmtCurvesBlock& curves = {}) {
    return Load<CGcxPtlLightningTemplate>(
        {"lhgn", CFmtEffectBlocks::Write(curves) + CFmtEffectBlocks::Write(block)});
  }
  CGcxPtlLightningElement* Element(const CFmtLightningBlock& block = {}, const CFmtCurvesBlock& curves = {}) {
    return Bolt(block, curves) ? PlayElement<CGcxPtlLightningElement>() : nullptr;
  }
};

TEST_F(LightningTest, StaticVerticesAndDefaults) {
  CGcxPtlLightningElement* e = Element();
  ASSERT_NE(e, nullptr);
  auto* t = static_cast<CGcxPtlLightningTemplate*>(templates.back()->GetElementTemplates()[0]);
  const auto& buffer = layer.GetVertexBuffers().at(size_t(t->GetVertexBuffer()));
  // Two vertices for a node at four bytes apiece: 20 nodes give 40 vertices and 160 bytes.
  ASSERT_EQ(buffer.count, 40);
  ASSERT_EQ(buffer.bytes.size(), 160u);
  for (int i = 0; i < 20; ++i) {
    // Eight bytes hold the pair of one node: both carry the node's index in their second byte, and
    // the third byte, 0 or 255, tells the two apart.
    const uint8_t* v = &buffer.bytes[size_t(8 * i)];
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], i);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(v[4], 0);
    EXPECT_EQ(v[5], i);
    EXPECT_EQ(v[6], 255);
    EXPECT_EQ(v[7], 0);
  }
  EXPECT_FLOAT_EQ(e->GetLifeStep(), 0.041666668f);
  // A strip over 2n vertices makes 2n - 2 triangles, so 20 nodes draw 38.
  EXPECT_EQ(t->GetRenderSetup()->primitiveCount, 38);
  EXPECT_EQ(e->GetRenderData()->primitiveCount, 38);
  EXPECT_EQ(e->GetRenderData()->streams[0], t->GetVertexBuffer());
  EXPECT_EQ(V(e->GetLocalBox().min), (std::vector<float>{-10, -10, -10}));
  EXPECT_EQ(V(e->GetLocalBox().max), (std::vector<float>{10, 10, 10}));
  // Nothing shows before the first strike.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(V(e->GetNodes()[i].position), (std::vector<float>{0, 0, 0, 0}));
  CFmtLightningBlock one;
  // A lone node has no neighbour to span to: 2 * 1 - 2 = 0.
  one.nodeCount = 1;
  EXPECT_EQ(Element(one)->GetRenderData()->primitiveCount, 0);
}

TEST_F(LightningTest, StrikesLayAFallingWalk) {
  CGcxPtlLightningElement* e = Element();
  ASSERT_NE(e, nullptr);
  const float k = e->GetLifeStep();
  ASSERT_TRUE(e->IsVisible(0.03f, 0, 1));
  EXPECT_EQ(V(e->GetNodes()[0].position),
            (std::vector<float>{0, 0, 0, 0}));  // within the first period: no strike
  // 0.07 is past the default period of 0.06, so this call strikes, and the strike is stamped with
  // the frame's own time, not with 0.06.
  ASSERT_TRUE(e->IsVisible(0.07f, 0, 1));
  EXPECT_FLOAT_EQ(e->GetLastStrikeTime(), 0.07f);
  // The pointer is read again after later calls, so it counts on the nodes staying in place while
  // their contents change.
  const GcxBoltNode* n = e->GetNodes();
  EXPECT_EQ(V(n[0].position), (std::vector<float>{0, 10, 0, 0}));
  for (int i = 0; i < 20; ++i) {
    EXPECT_FLOAT_EQ(n[i].position.w, float(i) / 20.0f);
    // At the strike node i stands i life steps below zero, so the lives begin one after another
    // along the bolt.
    EXPECT_NEAR(n[i].parameters.w, -float(i) * k, 1e-6f);
    if (i == 0) continue;
    const CMatVector3 step(n[i].position.x - n[i - 1].position.x, n[i].position.y - n[i - 1].position.y,
                           n[i].position.z - n[i - 1].position.z);
    EXPECT_NEAR(step.Length(), 1.0f, 1e-5f);
    // A step of length 1 drops by at least 1 / sqrt(3), about 0.577, so the walk can neither climb
    // nor run level.
    EXPECT_LE(step.y, -1.0f / std::sqrt(3.0f) + 1e-6f);
  }
  // Half a period on: node 0 halfway through its life, later nodes behind it.
  ASSERT_TRUE(e->IsVisible(0.10f, 0, 1));
  EXPECT_NEAR(n[0].parameters.w, 0.5f, 1e-4f);
  // Node i runs from -i * k at the strike to 1 at the end of the period. With k = 1/24 and half
  // the period gone, node 5 stands at 0.5 * (1 + 5/24) - 5/24, about 0.396.
  EXPECT_NEAR(n[5].parameters.w, 0.5f * (1 + 5 * k) - 5 * k, 1e-4f);
  // A restart puts the clock back; the next strike waits a whole period.
  ASSERT_TRUE(e->IsVisible(0.01f, 0, 1));
  EXPECT_EQ(e->GetLastStrikeTime(), 0.0f);
  // The restart leaves the old walk in place.
  EXPECT_EQ(V(n[0].position), (std::vector<float>{0, 10, 0, 0}));
}

TEST_F(LightningTest, StripsAndBindings) {
  CGcxPtlLightningElement* e = Element();
  ASSERT_NE(e, nullptr);
  std::set<float> strips;
  // The 80 calls cover 0 to 0.079, little more than one period, yet all four strips must turn up,
  // so the pick cannot wait for a strike. Multiples of 0.25 are exact in a float, which lets the
  // set below compare without a tolerance.
  for (int i = 0; i < 80; ++i) {
    ASSERT_TRUE(e->IsVisible(0.001f * float(i), 0, 1));
    const CMatVector4& p = e->GetNodes()[3].parameters;
    EXPECT_FLOAT_EQ(p.x, 0.25f);
    strips.insert(p.y / 0.25f);
  }
  EXPECT_EQ(strips, (std::set<float>{0, 1, 2, 3}));
  const GcxRenderData* data = e->GetRenderData();
  CShdVS_Lightning* family = CGcxPtlLightningTemplate::GetLightningFamily();
  // Asks for the bolt's variant before the map is read, so that the registers compared below are
  // those of this variant.
  family->GetShader(CGcxPtlLightningTemplate::kFeatureMask);
  const auto& map = *reinterpret_cast<const GcxLightningRegisterMap*>(family->currentRegisterMap);
  const int s = data->templateBindingCount;
  ASSERT_EQ(data->bindingCount, s + 5);
  const int32_t registers[4] = {map.alphaFog, map.nearFade, map.viewRows, map.projection};
  // Indices into the element's vectors: the view rows start at 2 and the projection at 5, which
  // leaves 2 to 4 for the rows.
  const int vectors[4] = {0, 1, 2, 5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(data->bindings[s + i].registerIndex, registers[i]);
    EXPECT_EQ(data->bindings[s + i].data, &e->GetVectors()[vectors[i]].x);
  }
  EXPECT_EQ(data->bindings[s + 4].registerIndex, map.boltPoints);
  // A node takes two vectors, position and parameters, so 20 nodes bind 40. The data pointer leads
  // into the element's own nodes, not to a copy.
  EXPECT_EQ(data->bindings[s + 4].count, 40);
  EXPECT_EQ(data->bindings[s + 4].data, &e->GetNodes()[0].position.x);
  for (int i = 0; i < data->bindingCount; ++i) EXPECT_NE(data->bindings[i].registerIndex, map.fogColor);
}

TEST_F(LightningTest, BlendModesAndNearFade) {
  struct Case {
    int32_t blend;
    CGcxGeneratedShader* family;
    float reference;
    bool alphaTest;
  };
  ASSERT_NE(Element(), nullptr);  // the pixel families live while a render template does
  // Blend 0 is the one case with an alpha test, at 0.5. Blends 3 and 5 pick the add and multiply
  // families, while 1 and 9 both end at the standard family without a test.
  for (const Case& c : {Case{0, CGcxRenderElementTemplate::GetStandardFamily(), 0.5f, true},
                        Case{3, CGcxRenderElementTemplate::GetAddFamily(), 0, false},
                        Case{5, CGcxRenderElementTemplate::GetMultiplyFamily(), 0, false},
                        Case{1, CGcxRenderElementTemplate::GetStandardFamily(), 0, false},
                        Case{9, CGcxRenderElementTemplate::GetStandardFamily(), 0, false}}) {
    CFmtLightningBlock block;
    block.blendMode = c.blend;
    CGcxPtlLightningTemplate* t = Bolt(block);
    ASSERT_NE(t, nullptr);
    const GcxRenderSetup* setup = t->GetRenderSetup();
    EXPECT_EQ(setup->pixelShader, static_cast<CGcxGeneratedPixelShader*>(c.family)->GetShader(0)) << c.blend;
    EXPECT_EQ(setup->alphaReference, c.reference) << c.blend;
    EXPECT_EQ(setup->alphaTest, c.alphaTest) << c.blend;
    EXPECT_EQ(setup->samplers[0].clamp, 0);
  }
  CFmtCurvesBlock curves;
  curves.noNearFade = 1;
  CGcxPtlLightningElement* e = Element({}, curves);
  ASSERT_TRUE(e->IsVisible(0.1f, 0, 1));
  // With the near fade off the first component is the largest finite float.
  EXPECT_EQ(V(e->GetVectors()[1]), (std::vector<float>{3.4028235e38f, 1, 0, 0}));
}

TEST_F(LightningTest, CountsAndPeriodsAreKeptInRange) {
  struct Case {
    uint8_t nodes;
    uint8_t kept;
  };
  // A count is held to 1 through 60: 0 rises to 1, 61 and 200 fall to 60, and 60 itself stays.
  for (const Case& c : {Case{0, 1}, Case{61, 60}, Case{200, 60}, Case{60, 60}}) {
    CFmtLightningBlock block;
    block.nodeCount = c.nodes;
    CGcxPtlLightningElement* e = Element(block);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetNodeCount(), c.kept);
    EXPECT_EQ(e->GetRenderData()->primitiveCount, 2 * c.kept - 2);
    // The nodes are the last binding, and 60 of them at two vectors apiece fill the 120 allowed
    // here.
    EXPECT_LE(e->GetRenderData()->bindings[e->GetRenderData()->bindingCount - 1].count, 120);
  }
  // None of these can serve as a period: a strike's age of 0 over a period of 0 would be NaN, and
  // an infinite period would never strike. The bolt must still strike at 0.7.
  for (float period : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY}) {
    CFmtLightningBlock block;
    block.strikePeriod = period;
    CGcxPtlLightningElement* e = Element(block);
    ASSERT_NE(e, nullptr);
    for (float t : {0.0f, 0.0005f, 0.5f, 0.7f}) ASSERT_TRUE(e->IsVisible(t, 0, 1));
    EXPECT_FLOAT_EQ(e->GetLastStrikeTime(), 0.7f) << period;
    for (int i = 0; i < CGcxPtlLightningElement::kVectors; ++i)
      for (float v : {e->GetVectors()[i].x, e->GetVectors()[i].y, e->GetVectors()[i].z, e->GetVectors()[i].w})
        EXPECT_FALSE(std::isnan(v)) << period;
    for (int i = 0; i < e->GetNodeCount(); ++i) {
      // A NaN in either operand makes the sum NaN, so one check covers both.
      EXPECT_FALSE(std::isnan(e->GetNodes()[i].position.x + e->GetNodes()[i].parameters.w)) << period;
    }
  }
}

// A bolt of many nodes walks far below the box around its start: the element's box follows every strike,
// with the strip's width around each node, so the bridge never culls a bolt that still shows. A short bolt
// keeps the box around its start.
TEST_F(LightningTest, TheBoxHoldsEveryNodeOfLongBolts) {
  for (uint8_t nodes : {uint8_t(12), uint8_t(30), uint8_t(60)}) {
    CFmtLightningBlock block;
    block.nodeCount = nodes;
    block.stripWidth = 0.5f;
    CGcxPtlLightningElement* e = Element(block);
    ASSERT_NE(e, nullptr);
    int outside = 0;
    float lowest = 10.0f;
    // Ten seconds at 60 frames a second. With the default period of 0.06 a strike comes on every
    // fourth frame, as 4/60 is the first step past it, which gives about 150 different walks.
    for (int frame = 1; frame <= 600; ++frame) {
      ASSERT_TRUE(e->IsVisible(float(frame) / 60.0f, 0, 1));
      const CMatBox& box = e->GetLocalBox();
      for (int i = 0; i < e->GetNodeCount(); ++i) {
        const CMatVector4& p = e->GetNodes()[i].position;
        lowest = std::min(lowest, p.y);
        // The margin of 0.5 is the strip width set above, on all sides of the node.
        const bool inside = p.x - 0.5f >= box.min.x && p.x + 0.5f <= box.max.x && p.y - 0.5f >= box.min.y &&
                            p.y + 0.5f <= box.max.y && p.z - 0.5f >= box.min.z && p.z + 0.5f <= box.max.z;
        outside += inside ? 0 : 1;
      }
    }
    EXPECT_EQ(outside, 0) << int(nodes);
    // 29 steps of at least 0.577 bring a 30-node bolt down to -6.7 or lower, and steeper walks
    // pass -10. With 60 nodes the end lies below -24 on any walk.
    if (nodes >= 30) EXPECT_LT(lowest, -10.0f) << "the walk leaves the start's box";
    // Eleven unit steps from y = 10 go no lower than -1, and sideways no further than 11 * 0.816,
    // about 9, so the low corner need not move. The high corner is not compared: node 0 at y = 10
    // needs 10.5 there.
    if (nodes == 12) EXPECT_EQ(V(e->GetLocalBox().min), (std::vector<float>{-10, -10, -10}));
  }
}

}  // namespace
}  // namespace glowcraft
