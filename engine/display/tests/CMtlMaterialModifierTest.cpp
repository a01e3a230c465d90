// Material modifiers over a wrapped material on the render-state cache: forwarding, the overridden
// groups and their restoring, the render list; and the per-sub-mesh material and layer-record lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/CDspLayerRecordArray.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/mtl/CMtlMaterialModifier.h"

namespace {

// Records its calls; its Apply sets a depth mode and a cull mode of its own.
class MtlModifierTestMaterial : public CDspMaterial {
 public:
  explicit MtlModifierTestMaterial(uint32_t blendMode = 0) : CDspMaterial(blendMode) {}
  // Answers true for pass 0 alone, so the result shows whether the caller forwarded the pass
  // number and not just the call.
  bool NextPass(CDspView*, const CDspContext*, int pass) override {
    trace += "next" + std::to_string(pass) + ";";
    return pass == 0;
  }
  void EndPasses(int, bool) override { trace += "end;"; }
  // Adds 7 so that a forwarded call can be told from one that merely returns its argument: 1 comes
  // back as 8.
  uint32_t PassThrough(uint32_t value) override { return value + 7; }
  uint16_t GetTypeCode() const override { return 0x6D64; }
  uint32_t GetRenderLayers() const override { return 4; }
  CDspTexture* GetTexture(uint32_t) const override { return reinterpret_cast<CDspTexture*>(this->texture); }
  void Describe(CDspMaterialDescription& description) const override { description.name = "wrapped"; }
  // Leaves depth mode 5 and cull mode 1 in the shared cache, values that differ from both the
  // starting states and the overrides used below, so a test can tell which write came last.
  uint32_t Apply(CDspView*, const CDspContext*, const CDspMaterialDynamicData*) override {
    trace += "apply;";
    CDspRenderStateDX9::Get()->SetDepthMode(5);
    CDspRenderStateDX9::Get()->SetCullMode(1);
    return 0xC018021;
  }
  std::string trace;
  // Not null by default, so a null answer from a modifier's GetTexture cannot have come from this
  // material.
  void* texture = this;
};

// Gives each test a render-state cache of its own. The cache is one global object, so it has to be
// created before a modifier or the wrapped material applies anything.
class MtlModifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A cache left over from another test would bring its states along, so the test stops here and
    // its body does not run.
    ASSERT_EQ(CDspRenderStateDX9::Get(), nullptr);
    CDspRenderStateDX9::Create();
    rs = CDspRenderStateDX9::Get();
  }
  // Must destroy the global cache, or the null check in the next SetUp would fail.
  void TearDown() override { CDspRenderStateDX9::Destroy(); }
  CDspRenderStateDX9* rs = nullptr;
};

// The cache's states a modifier may change.
struct MtlModifierTestStates {
  // Copies the values when constructed, so a snapshot stays as it was while the cache goes on
  // changing.
  explicit MtlModifierTestStates(const CDspRenderStateDX9& rs)
      : depth(rs.GetDepthMode()),
        mask(rs.GetColorWriteMask()),
        blend(rs.GetBlendMode()),
        alphaTest(rs.GetAlphaTestMode()),
        reference(rs.GetAlphaReference()),
        factor(rs.GetBlendFactor()),
        cull(rs.GetCullMode()),
        bias(rs.GetDepthBias()),
        slope(rs.GetSlopeBias()) {}
  // Compares member by member, floats exactly; the tests use values that a float holds without
  // rounding.
  bool operator==(const MtlModifierTestStates&) const = default;
  int depth;
  uint32_t mask;
  int blend, alphaTest;
  float reference, factor;
  int cull;
  float bias, slope;
};

}  // namespace

// With no flags set, the answers come from the wrapped material, except for the texture, and
// EndPasses leaves the cache alone.
TEST_F(MtlModifierTest, FlagsZeroForwardsEverythingAndRestoresNothing) {
  MtlModifierTestMaterial wrapped(3);
  wrapped.SetStateFlags(0x9);
  CMtlMaterialModifier modifier(&wrapped);
  EXPECT_EQ(modifier.GetStateFlags(), 0x9u);
  EXPECT_EQ(modifier.GetTypeCode(), 0x6D64);
  EXPECT_EQ(modifier.GetBlendMode(), 3u);
  EXPECT_EQ(modifier.GetRenderLayers(), 4u);
  EXPECT_EQ(modifier.PassThrough(1), 8u);
  // The wrapped material would return a non-null pointer here, so null shows that the modifier
  // does not pass on texture queries.
  EXPECT_EQ(modifier.GetTexture(0x64666673), nullptr);
  CDspMaterialDescription description;
  modifier.Describe(description);
  EXPECT_EQ(description.name, "wrapped");

  EXPECT_EQ(modifier.Apply(nullptr, nullptr, nullptr), 0xC018021u);
  EXPECT_TRUE(modifier.NextPass(nullptr, nullptr, 0));
  EXPECT_FALSE(modifier.NextPass(nullptr, nullptr, 1));
  // Taken after Apply, so it holds the wrapped material's own depth mode 5 and cull mode 1, which
  // EndPasses must not undo.
  const MtlModifierTestStates afterApply(*rs);
  modifier.EndPasses(0, true);
  // The trace proves that each call reached the wrapped material once and in the order it was
  // made.
  EXPECT_EQ(wrapped.trace, "apply;next0;next1;end;");
  EXPECT_TRUE(MtlModifierTestStates(*rs) == afterApply);
  EXPECT_EQ(rs->GetDepthMode(), 5);
}

// Runs one flag at a time. The modifier has to save its group before the wrapped Apply, write its
// override after it, and put back just that group in EndPasses.
TEST_F(MtlModifierTest, EachGroupOverridesAfterTheWrappedApplyAndRestoresOnlyItself) {
  struct Case {
    uint32_t flag;
    // The lambdas capture nothing and so convert to plain function pointers; each one reads just
    // the states of its own group.
    bool (*overridden)(const CDspRenderStateDX9&);
  };
  const Case cases[] = {
      {CMtlMaterialModifierParams::kDepthMode,
       [](const CDspRenderStateDX9& r) { return r.GetDepthMode() == 9; }},
      {CMtlMaterialModifierParams::kColorWriteMask,
       [](const CDspRenderStateDX9& r) { return r.GetColorWriteMask() == 0u; }},
      {CMtlMaterialModifierParams::kBlendAndAlphaTest,
       [](const CDspRenderStateDX9& r) {
         // One flag covers these three states, so all of them have to change together.
         return r.GetBlendMode() == 2 && r.GetAlphaTestMode() == 1 && r.GetAlphaReference() == 0.25f;
       }},
      {CMtlMaterialModifierParams::kBlendFactor,
       [](const CDspRenderStateDX9& r) { return r.GetBlendFactor() == 0.75f; }},
      {CMtlMaterialModifierParams::kCullMode,
       [](const CDspRenderStateDX9& r) { return r.GetCullMode() == 0; }},
      {CMtlMaterialModifierParams::kDepthBias,
       [](const CDspRenderStateDX9& r) { return r.GetDepthBias() == 1.5f && r.GetSlopeBias() == -2.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    // Clears what the previous case left behind, since EndPasses restores one group and leaves the
    // wrapped material's other states in place.
    rs->Reset();
    // Depth mode can now take three different values in a case: 4 at the start, 5 from the wrapped
    // material and 9 from the override. Cull mode does the same with 2, 1 and 0.
    rs->SetDepthMode(4);
    rs->SetCullMode(2);
    // Biases start away from zero to show that the override adds to them: 1.0 + 0.5 gives 1.5, and
    // -1.0 + -1.0 gives -2.0.
    rs->SetDepthBias(1.0f);
    rs->SetSlopeBias(-1.0f);
    CMtlMaterialModifierParams params;
    // Every group gets a value below, but just the flagged one may reach the cache.
    params.flags = c.flag;
    params.depthMode = 9;
    params.colorWriteMask = 0;
    params.blendMode = 2;
    params.alphaTest = 1;
    params.alphaReference = 0.25f;
    params.blendFactor = 0.75f;
    params.cullMode = 0;
    params.depthBias = 0.5f;
    params.slopeDepthBias = -1.0f;
    MtlModifierTestMaterial wrapped;
    CMtlMaterialModifier modifier(&wrapped, params);
    // Has to be taken before Apply, because the restored values are those from before the wrapped
    // material ran.
    const MtlModifierTestStates before(*rs);
    modifier.Apply(nullptr, nullptr, nullptr);
    EXPECT_TRUE(c.overridden(*rs));
    // The wrapped material's own states stand where the group is not overridden.
    if (c.flag != CMtlMaterialModifierParams::kDepthMode) EXPECT_EQ(rs->GetDepthMode(), 5);
    if (c.flag != CMtlMaterialModifierParams::kCullMode) EXPECT_EQ(rs->GetCullMode(), 1);
    modifier.EndPasses(0, false);
    MtlModifierTestStates expected = before;
    // With the depth flag the mode goes 4, 5, 9 and back to 4. Without it nothing is saved, so the
    // wrapped material's 5 remains.
    expected.depth = c.flag == CMtlMaterialModifierParams::kDepthMode ? 4 : 5;
    // Cull mode follows the same rule: 2, 1, 0 and back to 2 with its flag, otherwise 1 stays.
    expected.cull = c.flag == CMtlMaterialModifierParams::kCullMode ? 2 : 1;
    EXPECT_TRUE(MtlModifierTestStates(*rs) == expected);
  }
}

// Each Apply saves the current bias and then adds to it, and there is one saved value, not a
// stack. The bias goes 0, 0.25, 0.5, and EndPasses returns to 0.25, so Apply and EndPasses must be
// paired to get back to the start.
TEST_F(MtlModifierTest, DepthBiasTwiceDoublesAndEndPassesReturnsToTheSecondSave) {
  CMtlMaterialModifierParams params;
  params.flags = CMtlMaterialModifierParams::kDepthBias;
  params.depthBias = 0.25f;
  params.slopeDepthBias = 2.0f;
  MtlModifierTestMaterial wrapped;
  CMtlMaterialModifier modifier(&wrapped, params);
  modifier.Apply(nullptr, nullptr, nullptr);
  modifier.Apply(nullptr, nullptr, nullptr);
  EXPECT_EQ(rs->GetDepthBias(), 0.5f);
  EXPECT_EQ(rs->GetSlopeBias(), 4.0f);
  modifier.EndPasses(0, false);
  EXPECT_EQ(rs->GetDepthBias(), 0.25f);
  EXPECT_EQ(rs->GetSlopeBias(), 2.0f);
}

// Needs no render-state cache, because just GetBlendMode is asked and nothing is applied.
TEST(CMtlMaterialModifier, RenderListOverrideAndRaiseOnly) {
  // Flag 0x4 lets the list value replace the wrapped one; with raiseOnly the larger of the two
  // wins, so 3 and 1 give 3 while 3 and 5 give 5. Flags 0x3B are the other five low bits without
  // 0x4, and leave 3 as it is.
  struct Case {
    uint32_t flags;
    bool raiseOnly;
    uint32_t wrapped, list, expected;
  };
  const Case cases[] = {
      {0, false, 3, 5, 3},  {0x4, false, 3, 1, 1}, {0x4, true, 3, 1, 3},
      {0x4, true, 3, 5, 5}, {0x4, true, 3, 3, 3},  {0x3B, true, 3, 5, 3},
  };
  for (const Case& c : cases) {
    MtlModifierTestMaterial wrapped(c.wrapped);
    CMtlMaterialModifierParams params;
    params.flags = c.flags;
    params.raiseOnly = c.raiseOnly;
    params.listBlendMode = c.list;
    EXPECT_EQ(CMtlMaterialModifier(&wrapped, params).GetBlendMode(), c.expected)
        << c.flags << " " << c.raiseOnly << " " << c.wrapped << " " << c.list;
  }
}

TEST(CMtlMaterialModifierParams, DefaultsAndEqualityOfEveryFieldIncludingFlags) {
  const CMtlMaterialModifierParams d;
  EXPECT_EQ(d.flags, 0u);
  EXPECT_FALSE(d.raiseOnly);
  EXPECT_EQ(d.depthMode, 3u);
  EXPECT_EQ(d.colorWriteMask, 14u);
  // The OR is zero only if all three fields are zero.
  EXPECT_EQ(d.listBlendMode | d.blendMode | d.alphaTest, 0u);
  EXPECT_EQ(d.alphaReference, 0.5f);
  EXPECT_EQ(d.blendFactor, 1.0f);
  EXPECT_EQ(d.cullMode, 2u);
  EXPECT_EQ(d.depthBias + d.slopeDepthBias, 0.0f);

  // One change for each field, so a field left out of the comparison shows up as the index of the
  // failing entry. A new field needs an entry here too.
  void (*changes[])(CMtlMaterialModifierParams&) = {
      [](CMtlMaterialModifierParams& p) { p.flags = 2; },
      [](CMtlMaterialModifierParams& p) { p.raiseOnly = true; },
      [](CMtlMaterialModifierParams& p) { p.depthMode = 4; },
      [](CMtlMaterialModifierParams& p) { p.colorWriteMask = 0; },
      [](CMtlMaterialModifierParams& p) { p.listBlendMode = 1; },
      [](CMtlMaterialModifierParams& p) { p.blendMode = 1; },
      [](CMtlMaterialModifierParams& p) { p.alphaTest = 1; },
      [](CMtlMaterialModifierParams& p) { p.alphaReference = 0.1f; },
      [](CMtlMaterialModifierParams& p) { p.blendFactor = 0.5f; },
      [](CMtlMaterialModifierParams& p) { p.cullMode = 0; },
      [](CMtlMaterialModifierParams& p) { p.depthBias = 1; },
      [](CMtlMaterialModifierParams& p) { p.slopeDepthBias = 1; },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    // Starts again from the defaults, so the two records differ in a single field.
    CMtlMaterialModifierParams changed = d;
    changes[i](changed);
    EXPECT_FALSE(changed == d) << i;
    EXPECT_TRUE(changed == changed) << i;
  }
  // A record with flags 2 equals itself (a plain comparison, not only flags 0 or 1).
  CMtlMaterialModifierParams two;
  two.flags = 2;
  EXPECT_TRUE(two == CMtlMaterialModifierParams(two));
}

TEST(CDspMaterialOverrides, StartsFromTheSubMeshesAndIgnoresIndexesPastTheCount) {
  MtlModifierTestMaterial a, b, common, other;
  // The same material may serve several sub-meshes; slots are told apart by index, not by pointer.
  CDspMaterial* const subMeshes[] = {&a, &b, &a, &b};
  CDspMaterialOverrides overrides(subMeshes);
  ASSERT_EQ(overrides.GetCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(overrides.Get(i), subMeshes[i]);
  // SetAll replaces every slot, so it has to come before the single Set, which would otherwise be
  // lost.
  overrides.SetAll(&common);
  overrides.Set(2, &other);
  // 4 is the first index past the end, and 256 would become slot 0 if cut to 8 bits. None of the
  // three may write.
  for (uint32_t index : {4u, 256u, 0xFFFFFFFFu}) overrides.Set(index, &other);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(overrides.Get(i), i == 2 ? &other : &common) << i;
  EXPECT_EQ(overrides.Get(4), nullptr);

  // The count is the full number of sub-meshes, not 8 bits of it.
  std::vector<CDspMaterial*> many(256, &a);
  // A count of 256 cut to 8 bits would be 0, and slot 255 could then not be set.
  CDspMaterialOverrides large(many);
  EXPECT_EQ(large.GetCount(), 256u);
  large.Set(255, &other);
  EXPECT_EQ(large.Get(255), &other);
}

TEST(CDspLayerRecordArray, FirstSetAllocatesDefaultsAndIndexesPastTheCountChangeNothing) {
  CDspLayerRecord record;
  record.transform[0] = 2;
  record.secondTransform[3] = 0.5f;
  record.keyA = 7;
  record.keyB = 9;
  // 3 is the first index past the end; 259 is 256 + 3, so it also tests an index that does not fit
  // in 8 bits.
  for (uint32_t outside : {3u, 259u}) {
    SCOPED_TRACE(outside);
    // A new array for each index, because the out-of-range Set has to be the first one the array
    // sees.
    CDspLayerRecordArray array(3);
    EXPECT_EQ(array.Get(0), nullptr);
    // Allocates the records although the index is outside, and stores the given record nowhere:
    // all three keep their defaults.
    array.Set(outside, record);
    for (uint32_t i = 0; i < 3; ++i) {
      const CDspLayerRecord* r = array.Get(i);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->transform[0], 1.0f);
      EXPECT_EQ(r->transform[1], 1.0f);
      EXPECT_EQ(r->transform[2] + r->transform[3] + r->secondTransform[2] + r->secondTransform[3], 0.0f);
      EXPECT_EQ(r->keyA, -1);
      EXPECT_EQ(r->keyB, -1);
    }
    EXPECT_EQ(array.Get(3), nullptr);
    // An index inside the count writes its own record alone; the keys of records 0 and 2 stay at
    // -1.
    array.Set(1, record);
    EXPECT_EQ(array.Get(1)->keyA, 7);
    EXPECT_EQ(array.Get(1)->keyB, 9);
    EXPECT_EQ(array.Get(1)->secondTransform[3], 0.5f);
    EXPECT_EQ(array.Get(0)->keyA, -1);
    EXPECT_EQ(array.Get(2)->keyA, -1);
  }
}
