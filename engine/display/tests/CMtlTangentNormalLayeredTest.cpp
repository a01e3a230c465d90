// The layered tangent-normal material on the recording device: textures by option, the normal map's
// repeats, the light map from the context's record, the alpha test and textures set in code.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspLayerRecord.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/mtl/CMtlTangentNormalLayered.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/MtlTestSupport.h"

using namespace mtl_test;

namespace {

using TangentNormalLayeredTest = MtlTest;

// The descriptor feature of the shader's current variant, or ~0u.
uint32_t TangentNormalCurrentFeature(const CDspGeneratedShader& shader, const int32_t* row) {
  // Rows are compared by address, so row has to come from this same shader, as GetCurrentRow gives
  // it.
  for (int i = 0; i < shader.GetDescriptorCount(); ++i)
    if (shader.GetConstantRow(i) == row) {
      CDspShaderDescriptor d{};
      shader.GetDescriptor(i, &d);
      return d.feature;
    }
  // This value has every bit set, so a check that a feature bit is clear fails when no row
  // matches.
  return ~0u;
}

// All four textures are named whatever the flags are, so a slot that stays empty is the work of
// the flags. The files have to be in Files() before the material is made.
CMaterialStreamWriter TangentNormalAllTextures(uint32_t flags) {
  CMaterialStreamWriter w(0x6D6E);
  w.AddTexture(kDspCodeDiffuse, "d.dds").AddTexture(kMtlCodeNormals, "n.dds");
  w.AddTexture(kDspCodeConstant1, "o.dds").AddTexture(kDspCodeSpecular, "s.dds");
  return w.SetFlags(flags);
}

}  // namespace

TEST_F(TangentNormalLayeredTest, OptionsDecideWhichTexturesLoad) {
  for (const char* f : {"d.dds", "n.dds", "o.dds", "s.dds"}) Files()[f] = Dds(0xFF808080);
  struct Case {
    uint32_t flags;
    bool overlay;
    bool specular;
    bool lightMapFlag;
  };
  // Flag value 1 lets the overlay load, 4 the specular map, and 2 sets state bit 0x10. The diffuse
  // and normal maps load in each case. 7 = 1 + 2 + 4 turns on all three.
  for (const Case& c :
       {Case{0, false, false, false}, Case{1, true, false, false}, Case{4, false, true, false},
        Case{7, true, true, true}, Case{2, false, false, true}}) {
    SCOPED_TRACE(c.flags);
    auto m = MakeAs<CMtlTangentNormalLayered>(TangentNormalAllTextures(c.flags));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->OwnsTextures());
    EXPECT_NE(m->GetLayerTexture(0), nullptr);
    EXPECT_NE(m->GetLayerTexture(1), nullptr);
    EXPECT_EQ(m->GetLayerTexture(2) != nullptr, c.overlay);
    EXPECT_EQ(m->GetLayerTexture(3) != nullptr, c.specular);
    EXPECT_EQ((m->GetStateFlags() & 0x10) != 0, c.lightMapFlag);
    EXPECT_EQ(m->GetTexture(kDspCodeDiffuse), m->GetLayerTexture(0));
    // The normal map sits in slot 1, yet asking for it by its code gives null, unlike the diffuse
    // map.
    EXPECT_EQ(m->GetTexture(kMtlCodeNormals), nullptr);
    m->Apply(nullptr, nullptr, nullptr);
    CMtlTangentNormalLayeredHandler* h = CMtlTangentNormalLayeredHandler::Current();
    // Overlay and specular map together choose one of four pixel shaders: flags 7 give
    // specularLayered, flags 4 specular. Flag value 2 has no part in it, so flags 2 draw with
    // plain.
    const CDspGeneratedPixelShader* expected =
        c.overlay ? (c.specular ? h->specularLayered : h->layered) : (c.specular ? h->specular : h->plain);
    for (const CDspGeneratedPixelShader* ps : {h->plain, h->layered, h->specular, h->specularLayered}) {
      EXPECT_EQ(ps->GetCurrentRow() != nullptr, ps == expected);
      // The handler and its shaders are shared by the cases. A row left bound here would make a
      // second shader look current in the next case.
      const_cast<CDspGeneratedPixelShader*>(ps)->Unbind();
    }
  }
}

// The first choice is the repeat in u, the second in v. One repeat above 1 is enough to make the
// normal map wrap; with both at 1 it is clamped.
TEST_F(TangentNormalLayeredTest, NormalMapWrapsOnlyWhenItRepeats) {
  Files()["n.dds"] = Dds(0xFF808080);
  struct Case {
    std::vector<uint32_t> choices;
    int u, v;
    DWORD address;
  };
  // A value counts if the description offers it: 1, 2, 4, 6, 8, 12 or 20. In {0, 2} the 0 is
  // refused and u becomes 1, while v = 2 still asks for wrapping. In {20, 7} the 7 is refused, so
  // v becomes 1. Choices that the stream leaves out also give 1.
  const Case cases[] = {{{1, 1}, 1, 1, D3DTADDRESS_CLAMP},
                        {{4, 1}, 4, 1, D3DTADDRESS_WRAP},
                        {{}, 1, 1, D3DTADDRESS_CLAMP},
                        {{0, 2}, 1, 2, D3DTADDRESS_WRAP},
                        {{1}, 1, 1, D3DTADDRESS_CLAMP},
                        // Values the choice does not offer are refused: clamped, repeat 1.
                        {{0x80000000u, 0xFFFFFFFFu}, 1, 1, D3DTADDRESS_CLAMP},
                        {{1000000, 3}, 1, 1, D3DTADDRESS_CLAMP},
                        {{20, 7}, 20, 1, D3DTADDRESS_WRAP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u * 10 + c.v);
    CMaterialStreamWriter w(0x6D6E);
    w.AddTexture(kMtlCodeNormals, "n.dds");
    // Choices have no code of their own and count by position, so a list with one value sets u and
    // leaves v at its default.
    for (uint32_t v : c.choices) w.AddChoice(v);
    auto m = MakeAs<CMtlTangentNormalLayered>(w);
    EXPECT_EQ(m->GetRepeatU(), c.u);
    EXPECT_EQ(m->GetRepeatV(), c.v);
    m->Apply(nullptr, nullptr, nullptr);
    const CDspGeneratedPixelShader* ps = CMtlTangentNormalLayeredHandler::Current()->plain;
    // Slot 7 of the pixel row is the stage of the normal map. It is read from the current row, so
    // it has to be fetched after Apply.
    const int stage = ps->GetCurrentRow()[7];
    EXPECT_EQ(rs->GetTexture(stage), m->GetLayerTexture(1));
    EXPECT_EQ(Sampler(stage, D3DSAMP_ADDRESSU), c.address);
    EXPECT_EQ(Sampler(stage, D3DSAMP_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC));
    const CDspGeneratedVertexShader* vs = CMtlTangentNormalLayeredHandler::Current()->vertexShader;
    // Slot 4 of the vertex row names the register whose x and y hold the two repeats.
    const float* repeat = D3D9Rec::CurrentState()->vertexConstants[vs->GetCurrentRow()[4]];
    EXPECT_EQ(repeat[0], float(c.u));
    EXPECT_EQ(repeat[1], float(c.v));
  }
}

// The material has no flags set, so what switches the variants here is the key in the context's
// layer record and not the material's light-map flag. The vertex format grows by 0x80000, from
// 0xC018021 to 0xC098021.
TEST_F(TangentNormalLayeredTest, ALightMapKeyAddsTheLightMapVariantsAndFormat) {
  auto m = MakeAs<CMtlTangentNormalLayered>(CMaterialStreamWriter(0x6D6E));
  CDspLayerRecord record;
  CDspContext context;
  // The context refers to the record and does not copy it: the key set further down is seen by the
  // next Apply without another SetLayerRecord. The record therefore has to live as long as the
  // context uses it.
  context.SetLayerRecord(&record);
  EXPECT_EQ(m->Apply(nullptr, &context, nullptr), 0xC018021u);
  CMtlTangentNormalLayeredHandler* h = CMtlTangentNormalLayeredHandler::Current();
  // With the key untouched, both shaders stay on variants without their light-map bit, which is
  // 0x10 for the vertex shader and 0x40 for the pixel shader.
  EXPECT_EQ(TangentNormalCurrentFeature(*h->vertexShader, h->vertexShader->GetCurrentRow()) & 0x10, 0u);
  EXPECT_EQ(TangentNormalCurrentFeature(*h->plain, h->plain->GetCurrentRow()) & 0x40, 0u);
  record.keyA = 3;
  // The last two values differ from each other and from the first two, so swapped components would
  // show at v[14] and v[15].
  const float second[4] = {2, 2, 0.5f, 0.25f};
  std::copy(second, second + 4, record.secondTransform);
  EXPECT_EQ(m->Apply(nullptr, &context, nullptr), 0xC098021u);
  EXPECT_EQ(TangentNormalCurrentFeature(*h->vertexShader, h->vertexShader->GetCurrentRow()) & 0x10, 0x10u);
  EXPECT_EQ(TangentNormalCurrentFeature(*h->plain, h->plain->GetCurrentRow()) & 0x40, 0x40u);
  // Slot 3 is the first of four registers in a row, 16 floats in all: v[0] to v[7] decode the
  // coordinates, v[8] to v[11] are the first light-map transform and v[12] to v[15] the second. So
  // second[2] = 0.5 lands in v[14].
  const int reg = h->vertexShader->GetCurrentRow()[3];
  const float* v = D3D9Rec::CurrentState()->vertexConstants[reg];
  EXPECT_EQ(v[0], 0.5f);
  EXPECT_EQ(v[7], 0.5f);  // both coordinate sets from -1..1 to 0..1
  EXPECT_EQ(v[8], 1.0f);  // the first light-map transform, then the second
  EXPECT_EQ(v[14], 0.5f);
  EXPECT_EQ(v[15], 0.25f);
  EXPECT_GE(h->plain->GetCurrentRow()[8], 0);  // the light-map samplers exist in this variant
}

TEST_F(TangentNormalLayeredTest, AlphaTestFollowsTheDiffuseOpacityAndConstantsTheParameters) {
  Files()["opaque.dds"] = Dds(0xFF808080);
  // The extra colour has alpha 0, which makes this texture not opaque and so turns the alpha test
  // on.
  Files()["holes.dds"] = Dds(0xFF808080, 4, 0x00808080);
  for (const char* f : {"opaque.dds", "holes.dds"}) {
    auto m = MakeAs<CMtlTangentNormalLayered>(CMaterialStreamWriter(0x6D6E).AddTexture(kDspCodeDiffuse, f));
    // Each material starts from the same blend mode, so the difference in the alpha test comes
    // from its texture.
    rs->SetBlendMode(0, 1, 0.0f);
    m->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(rs->GetAlphaTestMode(), std::string(f) == "holes.dds" ? 1 : 0) << f;
    EXPECT_EQ(rs->GetBlendMode(), 0);
  }
  // A colour and a scalar may share the code kDspCodeConstant1 without a clash. The scalar 5
  // becomes w of the self-illumination and, because a specular colour is given, w of the specular
  // too.
  auto withColour = MakeAs<CMtlTangentNormalLayered>(CMaterialStreamWriter(0x6D6E)
                                                         .AddColor(kDspCodeSpecular, 0.1f, 0.2f, 0.3f)
                                                         .AddColor(kDspCodeConstant1, 0.7f, 0.8f, 0.9f)
                                                         .AddScalar(kDspCodeConstant1, 5));
  EXPECT_EQ(withColour->GetSpecular()[2], 0.3f);
  EXPECT_EQ(withColour->GetSpecular()[3], 5.0f);
  EXPECT_EQ(withColour->GetSelfIllumination()[0], 0.7f);
  EXPECT_EQ(withColour->GetSelfIllumination()[3], 5.0f);
  withColour->Apply(nullptr, nullptr, nullptr);
  const CDspGeneratedPixelShader* ps = CMtlTangentNormalLayeredHandler::Current()->plain;
  // Slot 4 of the pixel row is the self-illumination and slot 5 the specular colour; the green
  // values 0.8 and 0.2 tell them apart.
  EXPECT_EQ(D3D9Rec::CurrentState()->pixelConstants[ps->GetCurrentRow()[4]][1], 0.8f);
  EXPECT_EQ(D3D9Rec::CurrentState()->pixelConstants[ps->GetCurrentRow()[5]][1], 0.2f);
  // Without the colour: the grey specular with no scale.
  auto plain =
      MakeAs<CMtlTangentNormalLayered>(CMaterialStreamWriter(0x6D6E).AddScalar(kDspCodeConstant1, 5));
  EXPECT_EQ(plain->GetSpecular()[0], 0.4f);
  EXPECT_EQ(plain->GetSpecular()[3], 0.0f);
  // The self-illumination takes the scalar even when the stream has no colour for it, unlike the
  // specular above.
  EXPECT_EQ(plain->GetSelfIllumination()[3], 5.0f);
  // Setting the colour later replaces just the three components. The scale stays 0 and does not
  // pick up the 5 from the stream.
  plain->SetSpecularColour(1, 0.5f, 0.25f);
  EXPECT_EQ(plain->GetSpecular()[1], 0.5f);
  EXPECT_EQ(plain->GetSpecular()[3], 0.0f);
}

// Flags 5 = 1 + 4 load the overlay and the specular map as well, so all four slots are filled and
// owned before the first SetTexture.
TEST_F(TangentNormalLayeredTest, SetTextureOnAnOwningMaterialEmptiesEverySlot) {
  for (const char* f : {"d.dds", "n.dds", "o.dds", "s.dds", "t.dds"}) Files()[f] = Dds(0xFF808080);
  // Declared outside the inner block so that it is still there when the material has been
  // destroyed.
  CDspStdTexture given("t.dds", 0, 0, 26);
  {
    auto m = MakeAs<CMtlTangentNormalLayered>(TangentNormalAllTextures(5));
    ASSERT_NE(m->GetLayerTexture(3), nullptr);
    // Ownership holds for the material as a whole, not for each slot. The first texture from
    // outside therefore drops the loaded ones, even from the slots it does not fill, and the
    // material owns nothing from then on.
    m->SetTexture(1, &given);
    EXPECT_FALSE(m->OwnsTextures());
    EXPECT_EQ(m->GetLayerTexture(0), nullptr);
    EXPECT_EQ(m->GetLayerTexture(1), &given);
    EXPECT_EQ(m->GetLayerTexture(2), nullptr);
    EXPECT_EQ(m->GetLayerTexture(3), nullptr);
    m->SetTexture(4, &given);  // outside the slots: nothing
    m->SetTexture(-1, &given);
    m->Apply(nullptr, nullptr, nullptr);
  }
  // The caller's texture outlives the material.
  EXPECT_GE(given.GetHandle(), 0);
  // A material built from the caller's textures owns none from the start, so the SetTexture for
  // slot 2 below keeps slot 0 as it is.
  CMtlTangentNormalLayered built(&given, nullptr, nullptr);
  EXPECT_FALSE(built.OwnsTextures());
  EXPECT_EQ(built.GetSpecular()[0], 0.4f);
  EXPECT_EQ(built.GetRepeatU(), 1);
  built.SetTexture(2, &given);
  EXPECT_EQ(built.GetLayerTexture(0), &given);
  built.Apply(nullptr, nullptr, nullptr);
  // A texture in slot 2 is enough to choose the layered shader, without any flag from a stream.
  // Slot 10 of its row is the stage of the overlay.
  EXPECT_EQ(rs->GetTexture(CMtlTangentNormalLayeredHandler::Current()->layered->GetCurrentRow()[10]), &given);
}

TEST_F(TangentNormalLayeredTest, EndPassesRestoresDepthWritesOnlyAfterExtraPasses) {
  CMtlTangentNormalLayered m(nullptr, nullptr, nullptr);
  EXPECT_FALSE(m.NextPass(nullptr, nullptr, 1));
  EXPECT_NE(CMtlTangentNormalLayeredHandler::Current(), nullptr);
  // 9 is neither the mode to be restored nor one set by the material here, so it shows whether
  // EndPasses wrote anything.
  rs->SetDepthMode(9);
  m.EndPasses(1, false);
  EXPECT_EQ(rs->GetDepthMode(), 9);
  m.EndPasses(1, true);
  EXPECT_EQ(rs->GetDepthMode(), 3);
}

TEST_F(TangentNormalLayeredTest, DescriptionFieldByField) {
  CDspMaterialDescription d;
  CMtlTangentNormalLayered::DescribeFamily(d);
  EXPECT_EQ(d.name, "MP+ NormalLayered");
  EXPECT_EQ(d.vertexFormat, 0xC098021u);
  EXPECT_EQ(d.vertexPacking, 17u);
  EXPECT_EQ(d.secondaryUVSet, 2u);
  // The same flag value 2 that sets state bit 0x10 when a stream is read.
  EXPECT_EQ(d.lightmapFlagBit, 2u);
  ASSERT_EQ(d.colors.size(), 2u);
  EXPECT_EQ(d.colors[1].name, "Self-Illumination");
  EXPECT_EQ(d.colors[1].defaultColor[0], 0.0f);
  EXPECT_EQ(d.colors[0].defaultColor[0], 1.0f);
  ASSERT_EQ(d.scalars.size(), 1u);
  EXPECT_EQ(d.scalars[0].maximum, 1000.0f);
  ASSERT_EQ(d.flags.size(), 3u);
  EXPECT_TRUE(d.flags[1].defaultValue);
  EXPECT_EQ(d.flags[2].bit, 4u);
  ASSERT_EQ(d.choices.size(), 2u);
  // Both choices offer the same options in this order, and they are compared by index. Each value
  // is the repeat count itself, which is why "Clamp" is 1.
  const std::pair<const char*, uint32_t> options[] = {{"x 2", 2},   {"x 4", 4},   {"x 6", 6},  {"x 8", 8},
                                                      {"x 12", 12}, {"x 20", 20}, {"Clamp", 1}};
  for (const CDspMaterialChoiceEntry& choice : d.choices) {
    ASSERT_EQ(choice.options.size(), std::size(options));
    for (size_t i = 0; i < std::size(options); ++i) {
      EXPECT_EQ(choice.options[i].name, options[i].first);
      EXPECT_EQ(choice.options[i].value, options[i].second);
    }
  }
  EXPECT_EQ(d.choices[1].name, "Normal V Wrap");
  EXPECT_EQ(
      d.help,
      "[Normals](RG) are in tangent space.\nThe [Overlay] is blended over with the factor of its alpha "
      "channel "
      "(optional).\nSpecular(A) holds self-illumination scale which multiplies with self-illumination color "
      "(which is multiplied with diffuse color).\nProvide a 3rd UV Set to support lightmaps (optional).\n");
}

// A role the material has no texture for shows its neutral default, never the texture the previous draw
// left on that stage: white for the colour map, the flat normal for the normal map.
TEST_F(TangentNormalLayeredTest, AbsentTexturesBindTheirNeutralNotThePreviousDraws) {
  Files()["red.dds"] = Dds(0xFFFF0000);
  Files()["d.dds"] = Dds(0xFF808080);
  auto* textures = static_cast<CDspTexturesDX9*>(CDspTextures::Get());
  // The recording device keeps its own texture objects, not the engine's, so both sides are
  // compared by the object behind the texture's handle.
  auto objectOf = [&](CDspTexture* t) { return textures->GetRecord(t->GetHandle())->texture; };
  CDspStdTexture red("red.dds", 0, 0, 26);
  struct Case {
    bool diffuse, normals;
  } cases[] = {{true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diffuse * 10 + c.normals);
    // All 16 stages get the red texture, so any stage that Apply forgets to set still shows it,
    // whatever stage the shader uses.
    for (int stage = 0; stage < 16; ++stage) rs->SetTexture(stage, &red);
    CMaterialStreamWriter w(0x6D6E);
    if (c.diffuse) w.AddTexture(kDspCodeDiffuse, "d.dds");
    if (c.normals) w.AddTexture(kMtlCodeNormals, "d.dds");
    auto m = MakeAs<CMtlTangentNormalLayered>(w);
    m->Apply(nullptr, nullptr, nullptr);
    const int32_t* row = CMtlTangentNormalLayeredHandler::Current()->plain->GetCurrentRow();
    ASSERT_NE(row, nullptr);
    // Slots 6 and 7 of the pixel row are the stages of the diffuse and the normal map. They are
    // sampled even without a texture, so both have to be valid stages in each case.
    const int diffuseStage = row[6], normalStage = row[7];
    ASSERT_GE(diffuseStage, 0);
    ASSERT_GE(normalStage, 0);
    auto* bound = D3D9Rec::CurrentState()->textures;
    EXPECT_NE(bound[diffuseStage], objectOf(&red));
    EXPECT_NE(bound[normalStage], objectOf(&red));
    // Just the role without a texture is compared with its neutral; for the other it is enough
    // that red is gone.
    if (!c.diffuse) EXPECT_EQ(bound[diffuseStage], objectOf(MtlNeutralTexture(kMtlNeutralWhite)));
    if (!c.normals) EXPECT_EQ(bound[normalStage], objectOf(MtlNeutralTexture(kMtlNeutralFlatNormal)));
    // Without this the row of one case would still be current in the next, and the null check
    // above could pass on it.
    CMtlTangentNormalLayeredHandler::Current()->plain->Unbind();
  }
  // The neutral texels: white, the flat normal (0.5, 0.5, 1, alpha 0.5) and transparent black.
  const uint32_t texels[3] = {0xFFFFFFFFu, 0x808080FFu, 0x00000000u};
  // The cast makes the order of EMtlNeutral matter: 0 is white, 1 the flat normal, 2 black. The
  // flat normal 0x808080FF is alpha 0x80, red 0x80, green 0x80 and blue 0xFF.
  for (int role = 0; role < 3; ++role) {
    CDspTextureLock lock;
    CDspTexture* t = MtlNeutralTexture(EMtlNeutral(role));
    ASSERT_TRUE(t->Lock(&lock, true));
    uint32_t texel;
    // Four bytes are copied while the texture is locked; lock.bits is not used after Unlock.
    std::memcpy(&texel, lock.bits, 4);
    t->Unlock();
    EXPECT_EQ(texel, texels[role]) << role;
  }
}
