// The diffuse-specular material on the recording device: which pixel class its flags and textures
// pick, the reflection from the context's environment, two-sided culling and its constants.
#include <gtest/gtest.h>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/CMtlDiffuseSpecular.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/MtlTestSupport.h"

using namespace mtl_test;

namespace {

// Builds diffuse-specular materials from streams with type code 0x6461, applies them on the
// recording device and reads back what they left there: textures, sampler and render states, and
// shader constants. The shaders come from CMtlDiffuseSpecularHandler::Current(), read after an
// Apply, and a pixel class with a non-null current row is the one that Apply picked. Stages and
// registers are looked up in that row by column, so the tests depend on the column order but not
// on the stage numbers. The environment defined here supplies the reflection texture through a
// single record.
class DiffuseSpecularTestEnvironment : public CDspEnvironmentSet {
 public:
  const CDspEnvironmentRecord* GetRecord(int number) const override {
    // Since other numbers yield null, finding the cube on the device also proves that the lookup
    // was made with 4.
    return number == 4 ? &record : nullptr;
  }
  // No light map is held under any key, so callers get their own default back.
  CDspTexture* FindLightMap(uint32_t, CDspTexture* defaultTexture) const override { return defaultTexture; }
  CDspEnvironmentRecord record;
};

using DiffuseSpecularTest = MtlTest;

}  // namespace

// Flag 2 asks for the overlay and flag 4 for the reflection. The overlay also needs its texture in
// the stream, while the reflection class is picked by the flag alone.
TEST_F(DiffuseSpecularTest, FlagsAndTexturesPickThePixelClass) {
  Files()["d.dds"] = Dds(0xFF808080);
  Files()["o.dds"] = Dds(0xFF808080);
  struct Case {
    uint32_t flags;
    bool cst1;
    bool overlayLoaded;
    int pixelClass;  // 0 plain, 1 overlay, 2 reflection, 3 reflection and overlay
  };
  // With flags 4 and cst1 present, bit 2 is clear, so the overlay stays unloaded and the class is
  // 2. Flags 6 with the same texture load it and give class 3.
  const Case cases[] = {
      {2, false, false, 0},  // "Use overlay" without cst1
      {0, true, false, 0},   // cst1 without "Use overlay" is never loaded
      {2, true, true, 1},   {4, false, false, 2}, {6, true, true, 3}, {4, true, false, 2},
  };
  DiffuseSpecularTestEnvironment environment;
  CDspStdTexture cube("d.dds", 0, 0, 26);
  environment.record.texture = &cube;
  for (const Case& c : cases) {
    // The trace number packs both inputs: flags 2 with cst1 prints 21, flags 4 without it prints
    // 40.
    SCOPED_TRACE(c.flags * 10 + c.cst1);
    CMaterialStreamWriter writer(0x6461);
    writer.AddTexture(kDspCodeDiffuse, "d.dds").SetFlags(c.flags);
    if (c.cst1) writer.AddTexture(kDspCodeConstant1, "o.dds");
    auto m = MakeAs<CMtlDiffuseSpecular>(writer);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetOverlay() != nullptr, c.overlayLoaded);
    CDspContext context;
    context.SetEnvironmentSet(&environment);
    EXPECT_EQ(m->Apply(nullptr, &context, nullptr), 0xC018021u);
    CMtlDiffuseSpecularHandler* h = CMtlDiffuseSpecularHandler::Current();
    // The order must match the numbering of Case::pixelClass, which indexes this array.
    const CDspGeneratedPixelShader* classes[] = {h->plain, h->overlay, h->reflection, h->reflectionOverlay};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(classes[i]->GetCurrentRow() != nullptr, i == c.pixelClass) << i;
    const CDspGeneratedPixelShader* ps = classes[c.pixelClass];
    EXPECT_EQ(rs->GetTexture(ps->GetCurrentRow()[5]), m->GetDiffuse());
    // The reflection's stage sits in column 7 of the plain reflection class, but in column 8 once
    // the overlay is in the shader too.
    if (c.pixelClass >= 2) EXPECT_EQ(rs->GetTexture(ps->GetCurrentRow()[c.pixelClass == 3 ? 8 : 7]), &cube);
    // Unbinding drops the current row. Otherwise the next case could find this class still marked
    // as picked beside its own.
    const_cast<CDspGeneratedPixelShader*>(ps)->Unbind();
  }
}

TEST_F(DiffuseSpecularTest, ReflectionWithoutAnEnvironmentReflectsNothing) {
  Files()["held.dds"] = Dds(0xFF808080);
  CDspStdTexture held("held.dds", 0, 0, 26);
  auto m = MakeAs<CMtlDiffuseSpecular>(CMaterialStreamWriter(0x6461).SetFlags(4));
  CDspContext context;
  // This first draw serves to learn the reflection's stage, which is known once the class has a
  // current row.
  m->Apply(nullptr, &context, nullptr);
  const CDspGeneratedPixelShader* ps = CMtlDiffuseSpecularHandler::Current()->reflection;
  ASSERT_NE(ps->GetCurrentRow(), nullptr);
  const int stage = ps->GetCurrentRow()[7];
  // A foreign texture is planted on that stage, so an Apply that skipped the stage would leave it
  // there and be noticed.
  rs->SetTexture(stage, &held);
  m->Apply(nullptr, &context, nullptr);
  // Not the texture the stage held before: the reflection of no environment is black.
  EXPECT_EQ(rs->GetTexture(stage), MtlNeutralTexture(kMtlNeutralBlack));
  EXPECT_EQ(Sampler(stage, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
}

TEST_F(DiffuseSpecularTest, TwoSidedCullsNothingUntilEndPasses) {
  CDspContext context;
  auto twoSided = MakeAs<CMtlDiffuseSpecular>(CMaterialStreamWriter(0x6461).SetFlags(1));
  // Mode 2 differs from the 0 that two-sided drawing sets, so its return after EndPasses shows a
  // real restore.
  rs->SetCullMode(2);
  twoSided->Apply(nullptr, &context, nullptr);
  EXPECT_EQ(rs->GetCullMode(), 0);
  EXPECT_EQ(Log().LastRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
  const CDspGeneratedPixelShader* ps = CMtlDiffuseSpecularHandler::Current()->plain;
  const int32_t* row = ps->GetCurrentRow();
  // The row of the feature-0x40 variant: its descriptor says so.
  bool found = false;
  // The current row is compared by address with each descriptor's row, which leads back to the
  // variant that was chosen.
  for (int i = 0; i < ps->GetDescriptorCount(); ++i)
    if (ps->GetConstantRow(i) == row) {
      CDspShaderDescriptor d{};
      ps->GetDescriptor(i, &d);
      found = found || (d.feature & 0x40) != 0;
    }
  EXPECT_TRUE(found);
  // Apply alone leaves culling off. EndPasses has to follow it before the earlier mode is back.
  twoSided->EndPasses(1, false);
  EXPECT_EQ(rs->GetCullMode(), 2);
  auto oneSided = MakeAs<CMtlDiffuseSpecular>(CMaterialStreamWriter(0x6461));
  // Without flag 1 the mode set beforehand passes through Apply unchanged.
  rs->SetCullMode(1);
  oneSided->Apply(nullptr, &context, nullptr);
  EXPECT_EQ(rs->GetCullMode(), 1);
  EXPECT_EQ(rs->GetBlendMode(), 0);
  EXPECT_EQ(rs->GetAlphaTestMode(), 0);
}

TEST_F(DiffuseSpecularTest, ConstantsAndDefaults) {
  auto m = MakeAs<CMtlDiffuseSpecular>(CMaterialStreamWriter(0x6461));
  EXPECT_EQ(m->GetSpecularColor()[0], 1.0f);
  EXPECT_EQ(m->GetSpecularColor()[1], 0.0f);
  EXPECT_EQ(m->GetSpecularColor()[2], 1.0f);
  EXPECT_EQ(m->GetReflectionStrength(), 0.0f);
  EXPECT_EQ(m->GetRenderLayers(), 1u);
  Log().Clear();
  // Apply accepts a null view, context and dynamic data, and still uploads its constants.
  m->Apply(nullptr, nullptr, nullptr);
  const CDspGeneratedVertexShader* vs = CMtlDiffuseSpecularHandler::Current()->vertexShader;
  const int reg = vs->GetConstantRow(0)[2];
  // Two registers in a row, eight floats in all, hold 0.5 when no context is given.
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(D3D9Rec::CurrentState()->vertexConstants[reg + r][i], 0.5f);
  const CDspGeneratedPixelShader* ps = CMtlDiffuseSpecularHandler::Current()->plain;
  const float* k = D3D9Rec::CurrentState()->pixelConstants[ps->GetCurrentRow()[4]];
  EXPECT_EQ(k[1], 0.0f);
  EXPECT_EQ(k[3], 0.0f);
  // The specular scalar sets the reflection strength, the choice value 4 becomes the render
  // layers, and bit 31 turns the shadow off.
  auto given = MakeAs<CMtlDiffuseSpecular>(
      CMaterialStreamWriter(0x6461).AddScalar(kDspCodeSpecular, 0.75f).AddChoice(4).SetFlags(0x80000000u));
  EXPECT_EQ(given->GetReflectionStrength(), 0.75f);
  EXPECT_EQ(given->GetRenderLayers(), 4u);
  EXPECT_TRUE(given->HasNoShadow());
}

TEST_F(DiffuseSpecularTest, DescriptionFieldByField) {
  CDspMaterialDescription d;
  CMtlDiffuseSpecular::DescribeFamily(d);
  EXPECT_EQ(d.name, "Diffuse Specular");
  ASSERT_EQ(d.choices.size(), 1u);
  EXPECT_EQ(d.choices[0].name, "Target");
  ASSERT_EQ(d.flags.size(), 4u);
  const std::pair<const char*, uint32_t> flags[] = {
      {"No Shadow", 0x80000000u}, {"Use overlay", 2}, {"Two-Sided", 1}, {"Reflection", 4}};
  // Entries are compared by index, so the order in which the family adds its flags is part of what
  // is checked.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.flags[i].name, flags[i].first);
    EXPECT_EQ(d.flags[i].bit, flags[i].second);
    EXPECT_FALSE(d.flags[i].defaultValue);
  }
  ASSERT_EQ(d.textures.size(), 3u);
  EXPECT_EQ(d.textures[2].name, "Spec(R)Env(G)");
  ASSERT_EQ(d.scalars.size(), 1u);
  // This is the value the description offers. A stream without scalars gives a reflection strength
  // of 0, as ConstantsAndDefaults shows.
  EXPECT_EQ(d.scalars[0].defaultValue, 0.5f);
  EXPECT_EQ(d.scalars[0].maximum, 1.0f);
  EXPECT_EQ(d.vertexPacking, 9u);
  // Apply returns the same number, so the described vertex format and the one used for drawing
  // agree.
  EXPECT_EQ(d.vertexFormat, 0xC018021u);
}
