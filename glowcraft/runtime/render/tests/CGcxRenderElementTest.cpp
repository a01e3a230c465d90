// Render templates and render elements over the real particle pixel families on the recording layer: the
// shared families' use count, the pixel program and samplers each blend mode and mask select, the render
// data and colour binding of a new element, the distance fade, and the variation block.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "glowcraft/base/CrtRand.h"
#include "glowcraft/runtime/CGcxEffectTemplate.h"
#include "glowcraft/runtime/CGcxManager.h"
#include "glowcraft/runtime/render/CGcxEffectRenderElement.h"
#include "glowcraft/runtime/render/CGcxRenderElementTemplate.h"
#include "glowcraft/shaders/CShdPS_PtlAdd.h"
#include "glowcraft/shaders/CShdPS_PtlMultiply.h"
#include "glowcraft/shaders/CShdPS_PtlStandard.h"
#include "glowcraft/testing/CGcxRecordingLayer.h"

namespace glowcraft {
namespace render_test {

using Op = CGcxRecordingLayer::Op;

// The smallest concrete render template the tests need. CreateElement answers null because the
// tests build a RenderElement on the template themselves.
class RenderKind : public CGcxRenderElementTemplate {
 public:
  RenderKind(CGcxEffectTemplate* owner, int32_t blend) : CGcxRenderElementTemplate(0x74657374, owner, "r") {
    // The blend mode has to be in the render setup before SelectPixelShader runs, since it decides
    // which family the program comes from.
    RenderSetup().blendMode = blend;
  }
  // The blend mode is not handed on: the base starts the render setup afresh, and this constructor
  // sets nothing in it. The copy's constants are its own array with the default values.
  RenderKind(const RenderKind& source, CGcxEffectTemplate* owner)
      : CGcxRenderElementTemplate(0x74657374, source, owner) {}
  CGcxEffectElement* CreateElement(CGcxEffect*) override { return nullptr; }
  // Fills in small, distinct numbers that a test can find again in the element's data. The binding
  // points into this template's own constants array rather than at a copy, so the template has to
  // outlive every element filled from it.
  void FillRenderData(GcxRenderData& data) override {
    data.primitiveCount = 6;
    data.streamCount = 1;
    data.streams[0] = 3;
    data.bindingCount = 1;
    data.templateBindingCount = 1;
    data.bindings[0] = {4, 1, constants};
  }
  float constants[4] = {1, 2, 3, 4};
};

class RenderElement : public CGcxEffectRenderElement {
 public:
  explicit RenderElement(CGcxRenderElementTemplate* t) : CGcxEffectRenderElement(nullptr, t) {}
  void UpdateBounds() override {}
};

// Holds one manager and one owner template for the render templates under test. The responder has
// no file called "none", so the owner comes out without elements of its own.
class RenderElementTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(0x13); }
  void TearDown() override { Reset(); }
  // May be called again in the middle of a test to change the manager flags. Render templates
  // built on the old owner must be gone by then, because Reset releases that owner first.
  void Make(uint32_t flags) {
    Reset();
    manager.reset(new CGcxManager(layer, flags, 1.0f));
    owner.reset(static_cast<CGcxEffectTemplate*>(manager->CreateEffectTemplate("none", &responder)));
  }
  // The owner goes before the manager that created it. Both pointers are detached with release()
  // so that the objects end through their own Release and not through the unique_ptr's delete;
  // afterwards both are null, and a second Reset does nothing.
  void Reset() {
    if (owner) owner.release()->Release();
    if (manager) manager.release()->Release();
  }
  CGcxRecordingLayer layer;
  CGcxRecordingTemplateResponder responder;
  std::unique_ptr<CGcxManager> manager;
  std::unique_ptr<CGcxEffectTemplate> owner;
};

TEST_F(RenderElementTest, TwoTemplatesShareThePixelFamiliesOnce) {
  // The count is shared by the whole process, so a render template left alive by an earlier test
  // would already show here.
  EXPECT_EQ(CGcxRenderElementTemplate::GetFamilyUses(), 0);
  auto first = std::make_unique<RenderKind>(owner.get(), 1);
  CShdPS_PtlStandard* standard = CGcxRenderElementTemplate::GetStandardFamily();
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(CGcxRenderElementTemplate::GetAddFamily(), nullptr);
  ASSERT_NE(CGcxRenderElementTemplate::GetMultiplyFamily(), nullptr);
  // This one goes through the copying constructor, while the variable named copy below is built
  // from scratch. Both ways of construction have to take a use, which gives three.
  auto second = std::make_unique<RenderKind>(*first, owner.get());
  auto copy = std::make_unique<RenderKind>(owner.get(), 1);
  EXPECT_EQ(CGcxRenderElementTemplate::GetFamilyUses(), 3);
  EXPECT_EQ(CGcxRenderElementTemplate::GetStandardFamily(), standard);
  first->SelectPixelShader(0, false);
  second->SelectPixelShader(0, false);
  EXPECT_EQ(first->GetRenderSetup()->pixelShader, second->GetRenderSetup()->pixelShader);
  // Two templates asked for mask 0, yet the layer saw a single creation: the family keeps the
  // program and hands out the same handle again.
  EXPECT_EQ(layer.GetCalls(Op::kCreatePixelShader).size(), 1u);
  first.reset();
  copy.reset();
  // Two of the three uses are given back, one plain and one from the first template, and the
  // families must survive on the copied template alone.
  EXPECT_EQ(CGcxRenderElementTemplate::GetStandardFamily(), standard);
  EXPECT_TRUE(layer.GetCalls(Op::kReleasePixelShader).empty());
  second.reset();
  EXPECT_EQ(CGcxRenderElementTemplate::GetFamilyUses(), 0);
  EXPECT_EQ(CGcxRenderElementTemplate::GetStandardFamily(), nullptr);
  EXPECT_EQ(layer.GetCalls(Op::kReleasePixelShader).size(), 1u);
}

// Looks a mask's register map up in the family directly, so that a test can compare it with what
// SelectPixelShader stored. A render template must be alive during the call, otherwise the family
// pointer is null.
template <typename Family>
const GcxPixelRegisterMap& MapOf(uint32_t mask) {
  Family* family = nullptr;
  if constexpr (std::is_same_v<Family, CShdPS_PtlAdd>) family = CGcxRenderElementTemplate::GetAddFamily();
  if constexpr (std::is_same_v<Family, CShdPS_PtlMultiply>)
    family = CGcxRenderElementTemplate::GetMultiplyFamily();
  if constexpr (std::is_same_v<Family, CShdPS_PtlStandard>)
    family = CGcxRenderElementTemplate::GetStandardFamily();
  GcxShaderVariant variant;
  const int32_t* map = nullptr;
  family->FindBestVariant(family->GetModel(), mask, variant, map);
  // FindBestVariant hands the map out as plain integers; the cast reads them as the named
  // registers of a pixel map.
  return *reinterpret_cast<const GcxPixelRegisterMap*>(map);
}

TEST_F(RenderElementTest, BlendModesPickTheirFamilyAndMasksTheirSamplers) {
  struct Case {
    int32_t blend;
    uint32_t mask;
    bool wrap;
    int family;  // 0 standard, 1 multiply, 2 add
    int samplers;
  };
  // Blend modes 2, 3 and 4 lead to the add family, 5 to multiply, and the rest tried here, -1
  // included, to standard. The sampler count is one for the texture plus one each for bits 0x1 and
  // 0x2, so mask 0x3 gives three; the fog bit 0x4 adds none.
  const Case cases[] = {
      {3, 0, false, 2, 1}, {2, 0x1, true, 2, 2}, {4, 0x3, false, 2, 3}, {5, 0x2, false, 1, 2},
      {7, 0, false, 0, 1}, {1, 0x4, true, 0, 1}, {0, 0x1, false, 0, 2}, {-1, 0x3, true, 0, 3},
  };
  for (const Case& c : cases) {
    RenderKind t(owner.get(), c.blend);
    t.SelectPixelShader(c.mask, c.wrap);
    const GcxRenderSetup& setup = *t.GetRenderSetup();
    const GcxPixelRegisterMap& map = c.family == 2   ? MapOf<CShdPS_PtlAdd>(c.mask)
                                     : c.family == 1 ? MapOf<CShdPS_PtlMultiply>(c.mask)
                                                     : MapOf<CShdPS_PtlStandard>(c.mask);
    EXPECT_GE(setup.pixelShader, 0) << c.blend << " " << c.mask;
    EXPECT_EQ(t.GetColorRegister(), map.colorModulation) << c.blend;
    // The standard family takes two colour registers, a scale followed by an offset; the other two
    // families take one.
    EXPECT_EQ(t.GetColorRegisterCount(), c.family == 0 ? 2 : 1) << c.blend;
    ASSERT_EQ(setup.samplerCount, c.samplers) << c.blend << " " << c.mask;
    EXPECT_EQ(setup.samplers, setup.samplerStorage);
    EXPECT_EQ(setup.samplers[0].samplerRegister, map.textureSampler);
    if (c.mask & 0x1) {
      EXPECT_EQ(setup.samplers[1].samplerRegister, map.secondFrameSampler);
    }
    // The normal map's sampler comes last, so its index depends on the animation bit: 1 for mask
    // 0x2, but 2 for mask 0x3, where the second frame holds index 1.
    if (c.mask & 0x2) {
      EXPECT_EQ(setup.samplers[c.samplers - 1].samplerRegister, map.normalTextureSampler);
    }
    for (int i = 0; i < setup.samplerCount; ++i) {
      EXPECT_EQ(setup.samplers[i].clamp, c.wrap ? 0 : 1);
      EXPECT_EQ(setup.samplers[i].filter, 1);
      // Selecting a program leaves the textures at -1, because filling them is up to each kind.
      EXPECT_EQ(setup.samplers[i].texture, -1);
    }
  }
}

// A variant the family lacks answers -1 and the register map of 255s: nothing is bound from it.
TEST_F(RenderElementTest, UnusedSlotsOf255AreNeverBound) {
  // Finds the lowest mask the standard family does not support. The search ends at 64 if all masks
  // below that are supported.
  uint32_t missing = 0;
  while (missing < 64 && CShdPS_PtlStandard::IsMaskSupported(missing)) ++missing;
  RenderKind t(owner.get(), 1);
  t.SelectPixelShader(missing, false);
  EXPECT_EQ(t.GetRenderSetup()->pixelShader, -1);
  EXPECT_EQ(t.GetRenderSetup()->samplerCount, 0);
  EXPECT_EQ(t.GetColorRegisterCount(), 0);
  // Without the normal-mapping bit the map's 255 for the normal sampler is not looked at either.
  t.SelectPixelShader(0x1, false);
  // The same template is used again after the failed selection, so a selection must set its
  // sampler list anew and not build on the one before: texture and second frame make two.
  EXPECT_EQ(t.GetRenderSetup()->samplerCount, 2);
  for (int i = 0; i < 2; ++i) EXPECT_NE(t.GetRenderSetup()->samplers[i].samplerRegister, 255);
}

TEST_F(RenderElementTest, ANewElementTakesTheTemplatesDataAndBindsItsColour) {
  RenderKind t(owner.get(), 1);
  t.SelectPixelShader(0, false);
  // The element is built after the program is selected, because it takes the colour register and
  // its count from the template when it binds its colour.
  RenderElement e(&t);
  const GcxRenderData& data = *e.GetRenderData();
  EXPECT_EQ(data.primitiveCount, 6);
  EXPECT_EQ(data.streamCount, 1);
  EXPECT_EQ(data.streams[0], 3);
  EXPECT_EQ(data.bindings[0].data, t.constants);
  // FillRenderData above does not touch these two fields, so they show the values a new element
  // starts with.
  EXPECT_EQ(data.indexBuffer, 0);
  EXPECT_EQ(data.particles, nullptr);
  ASSERT_EQ(data.pixelBindingCount, 1);
  EXPECT_EQ(data.pixelBindings[0].registerIndex, t.GetColorRegister());
  EXPECT_EQ(data.pixelBindings[0].count, 2);
  const float scale[4] = {0.5f, 0.25f, 1, 1};
  const float offset[4] = {0.1f, 0.2f, 0.3f, 0};
  e.SetColorModulation(scale, offset);
  // The binding points at the eight floats the element uploads, two registers of four, so values
  // set after the element was built are visible through it.
  const float* uploaded = data.pixelBindings[0].data;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(uploaded[i], scale[i]);
    EXPECT_EQ(uploaded[4 + i], offset[i]);  // the offset follows the scale
  }
  // The template has two bases, and the cast picks the interface base so that the same subobject
  // is compared.
  EXPECT_EQ(e.GetTemplate(), static_cast<GcxEffectRenderElementTemplate*>(&t));
  EXPECT_EQ(e.GetTemplate()->GetRenderSetup(), t.GetRenderSetup());
  const float* rotation = e.GetRotation();
  // Entries 0 and 4 lie on the diagonal of the 3x3 rotation, which starts as the identity.
  EXPECT_EQ(rotation[0], 1.0f);
  EXPECT_EQ(rotation[4], 1.0f);
  EXPECT_EQ(rotation[1], 0.0f);
  GcxEffectElement* seen = &e;
  EXPECT_FALSE(seen->IsActive());
}

TEST_F(RenderElementTest, DistanceFadeFallsToZeroAtTheFadeEnd) {
  manager->SetFadeDistances(10, 20, 0.8f);
  RenderKind t(owner.get(), 1);
  RenderElement e(&t);
  struct Case {
    float depth;
    bool visible;
    float fade;
  };
  // Up to depth 10 the fade stays at 0.8, then it falls in a straight line: at 15 it is 0.8 * (20
  // - 15) / (20 - 10) = 0.4. At exactly 20 the element is still visible with a fade of 0; past
  // that it is invisible and the fade reads 0.8 again.
  for (const Case& c : {Case{5, true, 0.8f}, Case{10, true, 0.8f}, Case{15, true, 0.4f}, Case{20, true, 0.0f},
                        Case{20.001f, false, 0.8f}, Case{1e30f, false, 0.8f}}) {
    e.SetDepth(c.depth);
    EXPECT_EQ(e.IsVisible(0, 0, 1), c.visible) << c.depth;
    EXPECT_NEAR(e.GetFade(), c.fade, 1e-6) << c.depth;
  }
}

TEST_F(RenderElementTest, VariationIsFixedUnderTheFlagAndRandomOtherwise) {
  Make(0x13 | 0x200000);
  {
    // The inner scope ends the element and its template before the next Make releases the owner
    // and manager they were built on.
    RenderKind t(owner.get(), 1);
    RenderElement e(&t);
    CMatVector4 r[5];
    e.InitVariation(r);
    // Three rows of an identity rotation, then a row of signs, then a row of flags that hold 0
    // where the sign is positive.
    const float want[5][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(r[i][k], want[i][k]) << i << " " << k;
  }
  Make(0x13);
  RenderKind t(owner.get(), 1);
  RenderElement e(&t);
  CMatVector4 a[5], b[5];
  glowcraft::srand(99);
  e.InitVariation(a);
  const int after = glowcraft::rand();
  // Going back to the same seed has to reproduce the whole block, so a and b are compared entry by
  // entry below.
  glowcraft::srand(99);
  e.InitVariation(b);
  EXPECT_EQ(glowcraft::rand(), after);  // the shared generator was reseeded, the same way both times
  int negative = 0;
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a[i][k], b[i][k]);
  for (int i = 0; i < 3; ++i) {
    const CMatVector3 row(a[i].x, a[i].y, a[i].z);
    EXPECT_NEAR(row.Length(), 1.0f, 1e-5) << i;
    EXPECT_EQ(a[i].w, 0.0f);
  }
  // Together with the unit lengths, this shows the first two rows are perpendicular, as the rows
  // of a rotation must be.
  EXPECT_NEAR(CMatVector3(a[0].x, a[0].y, a[0].z).Dot(CMatVector3(a[1].x, a[1].y, a[1].z)), 0.0f, 1e-5);
  // Over many elements both signs come up, each flag matching its sign.
  for (int n = 0; n < 16; ++n) {
    e.InitVariation(a);
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(a[3][k] == 1.0f || a[3][k] == -1.0f);
      EXPECT_EQ(a[4][k], a[3][k] == 1.0f ? 0.0f : 1.0f);
      negative += a[3][k] < 0;
    }
  }
  // Sixteen rounds of four signs make 64 draws, so the count of negatives must lie strictly
  // between 0 and 64 for both signs to have come up.
  EXPECT_GT(negative, 0);
  EXPECT_LT(negative, 64);
}

}  // namespace render_test
}  // namespace glowcraft
