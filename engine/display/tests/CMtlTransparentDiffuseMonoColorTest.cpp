// The transparent mono-colour material on the recording device: the blend kind from its choice, the
// "Add" variant, depth and alpha test, its constants, and lights that change nothing.
#include <gtest/gtest.h>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/mtl/CMtlTransparentDiffuseMonoColor.h"
#include "engine/display/tests/MtlTestSupport.h"

using namespace mtl_test;

namespace {
using TransparentMonoColorTest = MtlTest;
}  // namespace

// Builds one material per table row, applies it with null arguments, and checks that the choice
// drives three things together: the render state's blend mode, the alpha test and the shader
// variant. The material's own blend mode stays 3 in all rows and must not be confused with the
// render state's number.
TEST_F(TransparentMonoColorTest, BlendKindFromTheChoiceAndTheAddVariant) {
  struct Case {
    std::vector<uint32_t> choices;
    int mode;
    bool add;
  };
  // A missing choice, 0 and the unoffered 7 fall back to kind 5. Choice 1 gives kind 1 with the
  // "Add" variant, and 2 gives kind 2 without it.
  const Case cases[] = {{{}, 5, false}, {{0}, 5, false}, {{1}, 1, true}, {{2}, 2, false}, {{7}, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CMaterialStreamWriter writer(0x746D);
    for (uint32_t v : c.choices) writer.AddChoice(v);
    auto m = MakeAs<CMtlTransparentDiffuseMonoColor>(writer);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetBlendMode(), 3u);
    EXPECT_EQ(m->GetBlendKind(), c.mode);
    EXPECT_EQ(m->Apply(nullptr, nullptr, nullptr), 0x20801u);
    EXPECT_EQ(rs->GetBlendMode(), c.mode);
    // "Add" writes alpha 0 everywhere: with the test on at 0 it would draw nothing.
    EXPECT_EQ(rs->GetAlphaTestMode(), c.add ? 0 : 1);
    // The reference value matters while the alpha test is on, so the "Add" row skips it. The loop
    // does not clear the log between rows, so an earlier row may have recorded the value.
    if (!c.add) EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHAREF), 0u);
    EXPECT_EQ(rs->GetDepthMode(), 9);
    EXPECT_EQ(Log().LastRenderState(D3DRS_ZWRITEENABLE), 0u);
    const CDspGeneratedPixelShader* ps = CMtlTransparentDiffuseMonoColorHandler::Current()->pixelShader;
    // The variant in use is found by pointer: the index whose row address equals the current row
    // also names its descriptor, and feature bit 0x40 there marks "Add". Without a match the flag
    // stays false, which fails the row with choice 1.
    bool add = false;
    for (int i = 0; i < ps->GetDescriptorCount(); ++i)
      if (ps->GetConstantRow(i) == ps->GetCurrentRow()) {
        CDspShaderDescriptor d{};
        ps->GetDescriptor(i, &d);
        add = (d.feature & 0x40) != 0;
      }
    EXPECT_EQ(add, c.add);
  }
}

TEST_F(TransparentMonoColorTest, ConstantsAndNoLights) {
  Files()["d.dds"] = Dds(0x80FFFFFF);
  // The colour and the first scalar share one code, yet both arrive: the colour in the pixel
  // constant, the scalar in the vertex constant.
  auto m = MakeAs<CMtlTransparentDiffuseMonoColor>(CMaterialStreamWriter(0x746D)
                                                       .AddTexture(kDspCodeDiffuse, "d.dds")
                                                       .AddColor(kDspCodeConstant1, 0.5f, 0.25f, 1)
                                                       .AddScalar(kDspCodeConstant1, 0.125f)
                                                       .AddScalar(kDspCodeConstant2, 0.75f));
  CDspContext lit;
  CDspDirectionalLight sun;
  const float white[3] = {1, 1, 1};
  sun.Set(CMatVector3(0, -1, 0), white);
  lit.SetDirectionalLight(sun);
  Log().Clear();
  m->Apply(nullptr, &lit, nullptr);
  // One pixel upload: the material constant; no light reaches the shader.
  EXPECT_EQ(Log().Count(D3D9Rec::Op::SetPixelShaderConstantF), 1u);
  const auto* h = CMtlTransparentDiffuseMonoColorHandler::Current();
  const float* k = D3D9Rec::CurrentState()->pixelConstants[h->pixelShader->GetCurrentRow()[0]];
  EXPECT_EQ(k[0], 0.5f);
  EXPECT_EQ(k[1], 0.25f);
  // The alpha slot holds the second scalar, 0.75.
  EXPECT_EQ(k[3], 0.75f);
  const float* push = D3D9Rec::CurrentState()->vertexConstants[h->vertexShader->GetConstantRow(0)[1]];
  EXPECT_EQ(push[0], 0.125f);
  EXPECT_EQ(push[1], 0.0f);
  const int stage = h->pixelShader->GetCurrentRow()[1];
  EXPECT_EQ(rs->GetTexture(stage), m->GetDiffuse());
  EXPECT_EQ(Sampler(stage, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(Sampler(stage, D3DSAMP_MINFILTER), DWORD(D3DTEXF_LINEAR));
  // Defaults: white, alpha factor 1.
  auto plain = MakeAs<CMtlTransparentDiffuseMonoColor>(CMaterialStreamWriter(0x746D));
  plain->Apply(nullptr, nullptr, nullptr);
  // The row is read again because this material has no texture and may have selected a variant
  // with other registers.
  k = D3D9Rec::CurrentState()->pixelConstants[h->pixelShader->GetCurrentRow()[0]];
  EXPECT_TRUE(k[0] == 1 && k[1] == 1 && k[2] == 1 && k[3] == 1);
}

TEST_F(TransparentMonoColorTest, DescriptionFieldByField) {
  CDspMaterialDescription d;
  CMtlTransparentDiffuseMonoColor::DescribeFamily(d);
  EXPECT_EQ(d.name, "TransparentDiffuseMonoColor");
  EXPECT_EQ(d.vertexFormat, 0x20801u);
  ASSERT_EQ(d.scalars.size(), 2u);
  EXPECT_EQ(d.scalars[0].name, "Normal Factor");
  EXPECT_EQ(d.scalars[1].code, kDspCodeConstant2);
  // The described default is 0, while a material that lacks this scalar is drawn with 1, as the
  // constants test shows.
  EXPECT_EQ(d.scalars[1].defaultValue, 0.0f);
  ASSERT_EQ(d.choices.size(), 1u);
  ASSERT_EQ(d.choices[0].options.size(), 3u);
  EXPECT_EQ(d.choices[0].options[2].name, "Add Smoothly");
  EXPECT_EQ(d.choices[0].options[2].value, 2u);
  ASSERT_EQ(d.colors.size(), 1u);
  EXPECT_EQ(d.colors[0].name, "Color (RGBA)");
}
