// The ghostly family: stream fields, the code constructor, its scrolling constants, samplers and blend
// kinds on the recording device.
#include <gtest/gtest.h>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/mtl/CMtlGhostly.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/MtlFamilyFixture.h"

using namespace mtl_family;

namespace {
using GhostlyTest = FamilyTest;
}

// Checks how ghostly materials turn stream values or file names into shader constants, textures
// and a blend mode. The first test reads the fields of a stream-built material directly, then
// applies it as a solid one. The second builds materials by file name, changes blendKind between
// draws and reads the device afterwards. Because render states outlast a draw, each test sets them
// to known values before Apply, and so can tell a state that was set from one left alone.
TEST_F(GhostlyTest, StreamFieldsDepthRangeAndSolid) {
  auto m = Make(CMaterialStreamWriter(0x6768)
                    .AddScalar(kDspCodeConstant2, 0.0f)
                    .AddColor(kDspCodeSpecular, 0.5f, 0.25f, 0)
                    .AddScalar(kDspCodeConstant3, 0.4f)
                    .AddScalar(kMtlCodeConstant5, 3.0f)
                    .AddChoice(3)
                    .SetFlags(2));
  auto* g = dynamic_cast<CMtlGhostly*>(m.get());
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->depth[0], 2.0f);  // a range of 0 is taken as 1
  ExpectVector(g->depth, 2, 1, 1, 0);
  ExpectVector(g->layerColor, 0.5f, 0.25f, 0, 0.4f);
  ExpectVector(g->layerBTransform, 3, 3, 0, 0);  // LayerB's scale follows LayerA's
  EXPECT_EQ(g->blendKind, 3u);
  // Flag 2 makes the material solid and moves it to blend mode 0, while the flagless one below
  // reports 3.
  EXPECT_EQ(g->GetBlendMode(), 0u);
  auto plain = Make(CMaterialStreamWriter(0x6768));
  EXPECT_EQ(plain->GetBlendMode(), 3u);
  EXPECT_FLOAT_EQ(dynamic_cast<CMtlGhostly*>(plain.get())->depth[0], 1.0f);
  CDspMaterialDescription d;
  g->Describe(d);
  EXPECT_EQ(d.name, "MP+ Ghostly");
  EXPECT_EQ(d.vertexFormat, 0xC018021u);
  EXPECT_EQ(d.choices[0].options.size(), 4u);
  EXPECT_EQ(d.flags.size(), 4u);

  // Solid sets no blend.
  rs->SetBlendMode(6, 1, 0.5f);
  g->Apply(view, nullptr, nullptr);
  // Mode 6 and alpha test 1 were set just before, so finding both again shows that a solid Apply
  // leaves them as they were, although blendKind is 3.
  EXPECT_EQ(rs->GetBlendMode(), 6);
  EXPECT_EQ(rs->GetAlphaTestMode(), 1);
}

TEST_F(GhostlyTest, TimeScrollsTheLayersAndKindsPickTheBlend) {
  Files()["a.dds"] = SolidDds(0xFFFFFFFF);
  CMtlGhostly ghost("a.dds", "depth.dds", "velvet.dds", "");
  EXPECT_EQ(ghost.GetLayerB(), nullptr);
  CDspContext context;
  context.SetAnimationTime(10.0f);
  // Each pair is a blendKind and the render-state mode expected for it, for example kind 1 giving
  // mode 3.
  const int kinds[][2] = {{0, 1}, {1, 3}, {2, 5}, {4, 2}};
  for (const auto& k : kinds) {
    ghost.blendKind = uint32_t(k[0]);
    // The alpha test is switched on before each draw, so the 0 read afterwards must come from
    // Apply.
    rs->SetBlendMode(0, 1, 0.5f);
    ghost.Apply(view, &context, nullptr);
    EXPECT_EQ(rs->GetBlendMode(), k[1]) << k[0];
    EXPECT_EQ(rs->GetAlphaTestMode(), 0);
  }
  CMtlGhostlyHandler* h = CMtlGhostlyHandler::Current();
  EXPECT_EQ(h->GetName(), "Ghostly");
  const float* layers = VertexAt(Reg(h->vertexShader, 1));
  // The last two values belong to animation time 10: 2.0 is 10 times 0.2 and 4.2 is 10 times 0.42.
  ExpectVector(layers, 1, 1, 2.0f, 4.2f);
  const float* wave = VertexAt(Reg(h->vertexShader, 0));
  // Again at time 10, 3.7 is 10 times 0.37 and 5.1 is 10 times 0.51, each filling two components.
  ExpectVector(wave, 3.7f, 3.7f, 5.1f, 5.1f);
  // Without LayerB: no 0x40 variant and its sampler untouched.
  EXPECT_EQ(h->pixelShader->GetCurrentRow(), nullptr);
  // With no current row to read, stages are taken from the constant rows by index. Row 1 has a
  // LayerB sampler in column 5, and the -1 in row 0 marks its absence there.
  const int layerB = h->pixelShader->GetConstantRow(1)[5];
  EXPECT_EQ(h->pixelShader->GetConstantRow(0)[5], -1);
  EXPECT_EQ(rs->GetTexture(layerB), nullptr);
  // Velvet: linear, clamp U, wrap V; depth gradient: point, clamp U, wrap V.
  const int velvet = h->pixelShader->GetConstantRow(0)[4], depth = h->pixelShader->GetConstantRow(0)[3];
  EXPECT_EQ(D3D9Rec::CurrentState()->samplerStates[velvet][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_CLAMP));
  EXPECT_EQ(D3D9Rec::CurrentState()->samplerStates[velvet][D3DSAMP_ADDRESSV], DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(D3D9Rec::CurrentState()->samplerStates[velvet][D3DSAMP_MAGFILTER], DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(D3D9Rec::CurrentState()->samplerStates[depth][D3DSAMP_ADDRESSV], DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(D3D9Rec::CurrentState()->samplerStates[depth][D3DSAMP_MAGFILTER], DWORD(D3DTEXF_POINT));

  CMtlGhostly withB("a.dds", "depth.dds", "velvet.dds", "a.dds");
  ASSERT_NE(withB.GetLayerB(), nullptr);
  withB.Apply(view, &context, nullptr);
  // The same stage was null after the draws without LayerB, so this draw must have bound it.
  EXPECT_EQ(rs->GetTexture(layerB), withB.GetLayerB());
}
