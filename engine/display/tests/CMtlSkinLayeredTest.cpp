// The skin material on the recording device: textures by option, the fixed colours, the tinted
// variants and overlays, the alpha test and layers set in code.
#include <gtest/gtest.h>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/CMtlSkinLayered.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/MtlTestSupport.h"

using namespace mtl_test;

namespace {

using SkinLayeredTest = MtlTest;

// Streams all five textures whatever the flags are, so a missing overlay layer in a test is the
// work of the flags and not of a missing texture.
CMaterialStreamWriter SkinAllTextures(uint32_t flags) {
  CMaterialStreamWriter w(0x7374);
  w.AddTexture(kDspCodeDiffuse, "d.dds")
      .AddTexture(kDspCodeSpecular, "t.dds")
      .AddTexture(kMtlCodeNormals, "n.dds");
  w.AddTexture(kDspCodeConstant1, "a.dds").AddTexture(kDspCodeConstant2, "b.dds");
  // Colours in the stream change nothing: the skin colours are fixed.
  w.AddColor(kMtlCodeConstant5, 0, 0, 0).AddColor(kMtlCodeConstant7, 0, 0, 0);
  return w.SetFlags(flags);
}

}  // namespace

// Flag 1 loads overlay A and picks the tinted shader; flag 2 loads overlay B, which takes part in
// drawing only together with flag 1. Flags 2 alone therefore still draw with the plain skin
// shader.
TEST_F(SkinLayeredTest, OverlaysPickTheVariantAndColoursAreAlwaysTheFixedOnes) {
  for (const char* f : {"d.dds", "t.dds", "n.dds", "a.dds", "b.dds"}) Files()[f] = Dds(0xFF808080);
  struct Case {
    uint32_t flags;
    bool tinted;
    bool feature40;
  };
  // Four registers of four floats each, the same for every case although the stream holds zeros
  // for some colours.
  const float expected[16] = {0.58f, 0.2f,  0.24f, 1, 1, 0.71f, 0.32f, 1,
                              0.87f, 0.91f, 0.96f, 1, 3, 15,    0.1f,  0.2f};
  for (const Case& c :
       {Case{0, false, false}, Case{1, true, false}, Case{3, true, true}, Case{2, false, false}}) {
    SCOPED_TRACE(c.flags);
    auto m = MakeAs<CMtlSkinLayered>(SkinAllTextures(c.flags));
    ASSERT_NE(m, nullptr);
    // Textures loaded from a stream belong to the material, in contrast to those given in code
    // further down.
    EXPECT_FALSE(m->TexturesBorrowed());
    EXPECT_EQ(m->GetLayer(3) != nullptr, (c.flags & 1) != 0);
    EXPECT_EQ(m->GetLayer(4) != nullptr, (c.flags & 2) != 0);
    EXPECT_EQ(m->Apply(nullptr, nullptr, nullptr), 0xC018021u);
    CMtlSkinLayeredHandler* h = CMtlSkinLayeredHandler::Current();
    const CDspGeneratedPixelShader* ps = c.tinted ? h->tinted : h->skin;
    ASSERT_NE(ps->GetCurrentRow(), nullptr);
    // Just one of the two shaders may have a current row, which shows that the other variant was
    // not bound.
    EXPECT_EQ((c.tinted ? h->skin : h->tinted)->GetCurrentRow(), nullptr);
    // Entry 4 of the row is the first register of the colour block.
    const float* k = D3D9Rec::CurrentState()->pixelConstants[ps->GetCurrentRow()[4]];
    for (int i = 0; i < 16; ++i) EXPECT_EQ(k[i], expected[i]) << i;
    // Starts with all bits set, so if no descriptor matches, the cases that expect bit 0x40 to be
    // clear fail instead of passing by accident.
    uint32_t feature = ~0u;
    // Finds the chosen variant by comparing row pointers, since the row itself does not tell its
    // descriptor.
    for (int i = 0; i < ps->GetDescriptorCount(); ++i)
      if (ps->GetConstantRow(i) == ps->GetCurrentRow()) {
        CDspShaderDescriptor d{};
        ps->GetDescriptor(i, &d);
        feature = d.feature;
      }
    EXPECT_EQ((feature & 0x40) != 0, c.feature40);
    // The plain shader samples three layers and the tinted one five; their stages follow each
    // other from entry 5 of the row.
    for (int layer = 0; layer < (c.tinted ? 5 : 3); ++layer) {
      const int stage = ps->GetCurrentRow()[5 + layer];
      // With flags 1 the tinted shader has a stage for overlay B, but the layer is empty.
      if (!m->GetLayer(layer)) continue;
      EXPECT_EQ(rs->GetTexture(stage), m->GetLayer(layer));
      EXPECT_EQ(Sampler(stage, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
      EXPECT_EQ(Sampler(stage, D3DSAMP_MINFILTER), DWORD(D3DTEXF_LINEAR));
    }
    // Clears the current row. Otherwise the skin shader's row from the first case would still be
    // set when the second expects it to be null.
    const_cast<CDspGeneratedPixelShader*>(ps)->Unbind();
  }
  const float* v = D3D9Rec::CurrentState()
                       ->vertexConstants[CMtlSkinLayeredHandler::Current()->vertexShader->GetCurrentRow()[2]];
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], 0.5f);
}

// The alpha test depends on the diffuse map's own alpha: all 0xFF leaves it off, a texel at 0x10
// turns it on.
TEST_F(SkinLayeredTest, AnOpaqueDiffuseLeavesTheAlphaTestOff) {
  Files()["opaque.dds"] = Dds(0xFF808080);
  Files()["holes.dds"] = Dds(0xFF808080, 4, 0x10808080);
  for (const char* f : {"opaque.dds", "holes.dds"}) {
    auto m = MakeAs<CMtlSkinLayered>(CMaterialStreamWriter(0x7374).AddTexture(kDspCodeDiffuse, f));
    // Starts with the test on and a blend mode set, so the opaque map has to switch both off.
    rs->SetBlendMode(3, 1, 0.0f);
    m->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(rs->GetBlendMode(), 0);
    EXPECT_EQ(rs->GetAlphaTestMode(), std::string(f) == "holes.dds" ? 1 : 0) << f;
  }
}

TEST_F(SkinLayeredTest, SetLayerOnAnOwningMaterialEmptiesEverySlot) {
  for (const char* f : {"d.dds", "t.dds", "n.dds", "a.dds", "b.dds", "g.dds"}) Files()[f] = Dds(0xFF808080);
  // Declared outside the inner block so that it outlives the material that borrows it.
  CDspStdTexture given("g.dds", 0, 0, 26);
  {
    auto m = MakeAs<CMtlSkinLayered>(SkinAllTextures(3));
    // A material either owns all its textures or borrows all of them. Setting one layer therefore
    // drops the four loaded ones and leaves slot 3 as the only one filled.
    m->SetLayer(3, &given);
    EXPECT_TRUE(m->TexturesBorrowed());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m->GetLayer(i), i == 3 ? &given : nullptr) << i;
    // Index 5 is one past the last layer, and Apply then has to work with most slots empty.
    m->SetLayer(5, &given);
    m->Apply(nullptr, nullptr, nullptr);
    m->ResetColours();
    // Entry 12 of the fixed colours, the same 3 as in the expected table above.
    EXPECT_EQ(m->GetColours()[12], 3.0f);
  }
  // The material is gone by now, and a valid handle shows that it did not release the borrowed
  // texture.
  EXPECT_GE(given.GetHandle(), 0);
  // Building from given textures borrows them from the start, and the fixed colours are in place
  // without a stream.
  CMtlSkinLayered built(&given, nullptr, nullptr);
  EXPECT_TRUE(built.TexturesBorrowed());
  EXPECT_EQ(built.GetTexture(kDspCodeDiffuse), &given);
  EXPECT_EQ(built.GetColours()[5], 0.71f);
  EXPECT_FALSE(built.NextPass(nullptr, nullptr, 1));
  built.Apply(nullptr, nullptr, nullptr);
}

TEST_F(SkinLayeredTest, DescriptionFieldByField) {
  CDspMaterialDescription d;
  CMtlSkinLayered::DescribeFamily(d);
  EXPECT_EQ(d.name, "MP+ SkinLayered");
  // Equal to what Apply returns, so meshes built from the description match what the material
  // draws with.
  EXPECT_EQ(d.vertexFormat, 0xC018021u);
  EXPECT_EQ(d.vertexPacking, 1u);
  EXPECT_EQ(d.secondaryUVSet, 1u);
  EXPECT_EQ(d.lightmapFlagBit, 0u);
  ASSERT_EQ(d.textures.size(), 5u);
  EXPECT_EQ(d.textures[1].name, "Translucency(R)Spec(G)");
  EXPECT_EQ(d.textures[4].code, kDspCodeConstant2);
  ASSERT_EQ(d.colors.size(), 3u);
  EXPECT_EQ(d.colors[2].name, "Translucency Hemoglobin");
  EXPECT_EQ(d.colors[2].code, 0x63737437u);
  // The default shown in the description repeats entry 5 of the fixed colours, so both have to
  // change together.
  EXPECT_EQ(d.colors[1].defaultColor[1], 0.71f);
  ASSERT_EQ(d.flags.size(), 2u);
  EXPECT_EQ(d.flags[1].name, "Use overlay B");
  // The bit is a mask and not an index: it is the 2 that loads layer 4 when set in the stream
  // flags.
  EXPECT_EQ(d.flags[1].bit, 2u);
  EXPECT_EQ(
      d.help,
      "[Normals](RG) are in tangent space.\nOverlayA + OverlayB use the UV Channel 'overlay' (map#2).\nBoth "
      "overlays are blended over with the factor of its alpha channel.\n");
}
