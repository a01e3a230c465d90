// The nine MP members on the recording device: their parameters' defaults, the layer taken from the
// context, the opacity test, blending and samplers, and the lights that reach (or do not reach) them.
#include <gtest/gtest.h>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspLayerRecord.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/CMtlMPDiffuse.h"
#include "engine/display/mtl/CMtlMPDiffuseBlended.h"
#include "engine/display/mtl/CMtlMPDiffuseSpecular.h"
#include "engine/display/mtl/CMtlMPDiffuseSpecularAlpha.h"
#include "engine/display/mtl/CMtlMPDiffuseSpecularFade.h"
#include "engine/display/mtl/CMtlMPDiffuseUnshaded.h"
#include "engine/display/mtl/CMtlMPDiffuseUnshadedLayered.h"
#include "engine/display/mtl/CMtlMPDiffuseUnshadedLayeredBlended.h"
#include "engine/display/mtl/CMtlMPDiffuseUnshadedSpecularLayered.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/MtlTestSupport.h"

using namespace mtl_test;

namespace {

// A layer source holding one light map under key 7 and answering the default for any other key.
class MPTestLayerSource : public CDspEnvironmentSet {
 public:
  // The MP tests need light maps from this source and no environment, so there is no record for
  // any number.
  const CDspEnvironmentRecord* GetRecord(int) const override { return nullptr; }
  CDspTexture* FindLightMap(uint32_t key, CDspTexture* defaultTexture) const override {
    // The count is mutable because the lookup is const. It lets the layered test prove how often
    // the materials asked.
    ++lookups;
    return key == 7 ? keyed : defaultTexture;
  }
  // Borrowed from the test, which keeps the texture alive while the source is in use.
  CDspTexture* keyed = nullptr;
  mutable int lookups = 0;
};

using MPFamilyTest = MtlTest;

}  // namespace

// Streams without specular parameters still give usable materials. The default exponent depends on
// the member: 128 for 0x6D73 but 32 for 0x6D78.
TEST_F(MPFamilyTest, SpecularDefaultsWithoutTheSpclParameters) {
  auto specular = MakeAs<CMtlMPDiffuseSpecular>(CMaterialStreamWriter(0x6D73));
  ASSERT_NE(specular, nullptr);
  EXPECT_EQ(specular->GetSpecular()[0], 1.0f);
  EXPECT_EQ(specular->GetSpecular()[1], 0.0f);
  EXPECT_EQ(specular->GetSpecular()[2], 1.0f);
  EXPECT_EQ(specular->GetSpecular()[3], 128.0f);
  // For these two members it is enough that they are made and can be applied with no view, context
  // or dynamic data.
  for (uint16_t code : {uint16_t(0x6D66), uint16_t(0x6D61)}) {
    std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(code));
    ASSERT_NE(m, nullptr);
    m->Apply(nullptr, nullptr, nullptr);
  }
  auto layered = MakeAs<CMtlMPDiffuseUnshadedSpecularLayered>(CMaterialStreamWriter(0x6D78));
  ASSERT_NE(layered, nullptr);
  EXPECT_EQ(layered->GetSpecular()[3], 32.0f);
  layered->Apply(nullptr, nullptr, nullptr);
  const auto* ps = CMtlMPDiffuseUnshadedSpecularLayeredHandler::Current()->pixelShader;
  // This member keeps the exponent in the first component of the register named by column 0,
  // unlike 0x6D73, which is checked below.
  EXPECT_EQ(D3D9Rec::CurrentState()->pixelConstants[ps->GetCurrentRow()[0]][0], 32.0f);

  // Color and scalar share one code but are separate entries in the stream, so both can be given
  // and neither replaces the other.
  auto given = MakeAs<CMtlMPDiffuseSpecular>(CMaterialStreamWriter(0x6D73)
                                                 .AddColor(kDspCodeSpecular, 0.25f, 0.5f, 0.75f)
                                                 .AddScalar(kDspCodeSpecular, 9));
  given->Apply(nullptr, nullptr, nullptr);
  const auto* sps = CMtlMPDiffuseSpecularHandler::Current()->pixelShader;
  // One register carries both parameters: the color 0.25, 0.5, 0.75 in the first three components
  // and the exponent 9 in the fourth.
  const float* k = D3D9Rec::CurrentState()->pixelConstants[sps->GetCurrentRow()[0]];
  EXPECT_EQ(k[0], 0.25f);
  EXPECT_EQ(k[2], 0.75f);
  EXPECT_EQ(k[3], 9.0f);
}

// Each layered member is drawn with three contexts. A record with a source gives the record's
// transform and the keyed light map, a record alone gives the same transform with white, and
// neither gives the identity transform with the material's own layer texture.
TEST_F(MPFamilyTest, LayeredMembersTakeTheContextsLayerRecordAndSource) {
  Files()["own.dds"] = Dds(0xFF404040);
  Files()["keyed.dds"] = Dds(0xFF808080);
  CDspStdTexture keyed("keyed.dds", 0, 0, 26);
  MPTestLayerSource source;
  source.keyed = &keyed;
  CDspLayerRecord record;
  const float transform[4] = {2, 3, 0.25f, 0.5f};
  std::copy(transform, transform + 4, record.transform);
  // The key matches the one entry of the source, so a wrong key would bring back the default
  // instead of keyed.
  record.keyA = 7;
  for (uint16_t code : {uint16_t(0x6D6C), uint16_t(0x6D78), uint16_t(0x6D23)}) {
    SCOPED_TRACE(code);
    std::unique_ptr<CDspMaterial> m =
        Make(CMaterialStreamWriter(code).AddTexture(kDspCodeConstant1, "own.dds"));
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->GetStateFlags() & 0x10, 0u);
    // The layer sampler is the one before the diffuse one in every layered class but the blended.
    const int layerColumn = code == 0x6D6C ? 0 : 1;
    // Draws with one context and checks the layer's texture, addressing and transform. Stages 0
    // and 1 are emptied first, so that a texture bound by the previous call cannot pass for this
    // one's.
    auto check = [&](const CDspContext* context, const float* expected, CDspTexture* bound) {
      rs->SetTexture(0, nullptr);
      rs->SetTexture(1, nullptr);
      m->Apply(nullptr, context, nullptr);
      // Each member has its own handler class with its own Current(), so the shader is chosen by
      // type code. This happens after Apply because the current row belongs to the latest draw.
      const CDspGeneratedShader* ps =
          code == 0x6D6C   ? CMtlMPDiffuseUnshadedLayeredHandler::Current()->pixelShader
          : code == 0x6D78 ? CMtlMPDiffuseUnshadedSpecularLayeredHandler::Current()->pixelShader
                           : CMtlMPDiffuseUnshadedLayeredBlendedHandler::Current()->pixelShader;
      const CDspGeneratedShader* vs =
          code == 0x6D6C   ? CMtlMPDiffuseUnshadedLayeredHandler::Current()->vertexShader
          : code == 0x6D78 ? CMtlMPDiffuseUnshadedSpecularLayeredHandler::Current()->vertexShader
                           : CMtlMPDiffuseUnshadedLayeredBlendedHandler::Current()->vertexShader;
      const int stage = ps->GetCurrentRow()[layerColumn];
      EXPECT_EQ(rs->GetTexture(stage), bound);
      EXPECT_EQ(Sampler(stage, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
      // Column 2 of the vertex row names the register that holds the four transform values.
      const float* t = D3D9Rec::CurrentState()->vertexConstants[vs->GetConstantRow(0)[2]];
      for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i], expected[i]) << i;
    };
    // Scale 1 and offset 0 in both directions leave the layer's coordinates as they are.
    const float identity[4] = {1, 1, 0, 0};
    CDspContext withSource;
    withSource.SetLayerRecord(&record);
    withSource.SetEnvironmentSet(&source);
    check(&withSource, transform, &keyed);
    CDspContext recordOnly;
    recordOnly.SetLayerRecord(&record);
    // No source for the light map: the neutral white, not whatever the stage held.
    check(&recordOnly, transform, MtlNeutralTexture(kMtlNeutralWhite));
    // The member texture is reached through the concrete class, and just one of the three casts
    // succeeds for a given code. The assertion below keeps a null pointer from matching an emptied
    // stage.
    CDspTexture* own = nullptr;
    if (auto* a = dynamic_cast<CMtlMPDiffuseUnshadedLayered*>(m.get())) own = a->GetMemberTexture(1);
    if (auto* b = dynamic_cast<CMtlMPDiffuseUnshadedSpecularLayered*>(m.get())) own = b->GetMemberTexture(1);
    if (auto* c = dynamic_cast<CMtlMPDiffuseUnshadedLayeredBlended*>(m.get())) own = c->GetMemberTexture(1);
    ASSERT_NE(own, nullptr);
    CDspContext plain;
    check(&plain, identity, own);
  }
  // Three members each asked once, with the context that has both a record and a source. The other
  // two contexts cause no lookup.
  EXPECT_EQ(source.lookups, 3);
}

// Five members are drawn with an opaque diffuse, with a diffuse holding a translucent texel, and
// with none. The alpha test must follow the texture's content and not the state left by earlier
// draws.
TEST_F(MPFamilyTest, OneTranslucentTexelTurnsTheAlphaTestOnForGood) {
  Files()["opaque.dds"] = Dds(0xFF808080);
  // The odd texel has alpha 0xFE, 254 of 255, so the slightest translucency already counts.
  Files()["holes.dds"] = Dds(0xFF808080, 4, 0xFE808080);
  for (uint16_t code :
       {uint16_t(0x6D64), uint16_t(0x6D73), uint16_t(0x6D75), uint16_t(0x6D6C), uint16_t(0x6D78)}) {
    for (const char* file : {"opaque.dds", "holes.dds", ""}) {
      SCOPED_TRACE(std::to_string(code) + file);
      CMaterialStreamWriter writer(code);
      // Without dffs the material draws with the alpha test off.
      if (*file) writer.AddTexture(kDspCodeDiffuse, file);
      std::unique_ptr<CDspMaterial> m = Make(writer);
      ASSERT_NE(m, nullptr);
      const bool holes = std::string(file) == "holes.dds";
      // The second draw must give the same result as the first, when the texture has already been
      // examined.
      for (int draw = 0; draw < 2; ++draw) {
        // The alpha test starts at the opposite of the expected value, 0 for the texture with
        // holes and 1 otherwise, so Apply has to change it in every case.
        rs->SetBlendMode(0, holes ? 0 : 1, 0.0f);
        m->Apply(nullptr, nullptr, nullptr);
        EXPECT_EQ(rs->GetAlphaTestMode(), holes ? 1 : 0);
        if (holes) EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHAREF), 127u);
      }
    }
  }
  // The answer stays with the texture: a second material of the same texture object asks no more.
  CDspStdTexture shared("holes.dds", 0, 0, 26);
  EXPECT_TRUE(MtlTestNotOpaque(&shared));
  // Both bits are set after the first call, and the second call must still answer true with them
  // in place.
  EXPECT_EQ(shared.GetFlags() & 6u, 6u);
  EXPECT_TRUE(MtlTestNotOpaque(&shared));
  // A missing texture counts as opaque, which agrees with the alpha test staying off for materials
  // without a diffuse.
  EXPECT_FALSE(MtlTestNotOpaque(nullptr));
}

// These four members have the alpha test on even without a texture, unlike those in the test
// above, where the diffuse decides. The blended pair uses reference 0, the fade and alpha pair
// 127.
TEST_F(MPFamilyTest, BlendAndAlphaTestPerMember) {
  struct Case {
    uint16_t code;
    // What the material itself reports as its blend mode. It is a different numbering from the
    // render state's mode: the blended members report 3 and set 5.
    uint32_t list;
    int blend;
    int test;
    DWORD reference;
  };
  const Case cases[] = {
      {0x6D62, 3, 5, 1, 0}, {0x6D23, 3, 5, 1, 0}, {0x6D66, 0, 0, 1, 127}, {0x6D61, 0, 0, 1, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(c.code));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetBlendMode(), c.list);
    m->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(rs->GetBlendMode(), c.blend);
    EXPECT_EQ(rs->GetAlphaTestMode(), c.test);
    EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHAREF), c.reference);
  }
}

// Each member is drawn with the same diffuse file, and the sampler is found through the column its
// own pixel shader uses for it.
TEST_F(MPFamilyTest, LitMembersClampAndUnshadedMembersWrapTheirDiffuse) {
  Files()["d.dds"] = Dds(0xFF808080);
  struct Case {
    uint16_t code;
    int column;
    DWORD address;
  };
  // The column differs because the shaders have different constant tables: the diffuse is in
  // column 0 for 0x6D75, but in column 2 for 0x6D78, where the layer takes column 1.
  const Case cases[] = {
      {0x6D64, 3, D3DTADDRESS_CLAMP}, {0x6D62, 3, D3DTADDRESS_CLAMP}, {0x6D73, 4, D3DTADDRESS_CLAMP},
      {0x6D66, 4, D3DTADDRESS_CLAMP}, {0x6D61, 4, D3DTADDRESS_CLAMP}, {0x6D75, 0, D3DTADDRESS_WRAP},
      {0x6D6C, 1, D3DTADDRESS_WRAP},  {0x6D78, 2, D3DTADDRESS_WRAP},  {0x6D23, 2, D3DTADDRESS_WRAP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<CDspMaterial> m =
        Make(CMaterialStreamWriter(c.code).AddTexture(kDspCodeDiffuse, "d.dds"));
    ASSERT_NE(m, nullptr);
    // The mask keeps the low 20 bits of what Apply returns. The described formats of these members
    // fit in them, for example 0x60801, so bits above do not disturb the comparison.
    EXPECT_EQ(m->Apply(nullptr, nullptr, nullptr) & 0xFFFFFu, [&] {
      CDspMaterialDescription d;
      m->Describe(d);
      return d.vertexFormat;
    }());
    const CDspGeneratedShader* ps = nullptr;
    // The shader has to be picked after Apply, since its current row is read below. The default
    // branch stands for 0x6D23, the one code left in the table.
    switch (c.code) {
      case 0x6D64:
        ps = CMtlMPDiffuseHandler::Current()->pixelShader;
        break;
      case 0x6D62:
        ps = CMtlMPDiffuseBlendedHandler::Current()->pixelShader;
        break;
      case 0x6D73:
        ps = CMtlMPDiffuseSpecularHandler::Current()->pixelShader;
        break;
      case 0x6D66:
        ps = CMtlMPDiffuseSpecularFadeHandler::Current()->pixelShader;
        break;
      case 0x6D61:
        ps = CMtlMPDiffuseSpecularAlphaHandler::Current()->pixelShader;
        break;
      case 0x6D75:
        ps = CMtlMPDiffuseUnshadedHandler::Current()->pixelShader;
        break;
      case 0x6D6C:
        ps = CMtlMPDiffuseUnshadedLayeredHandler::Current()->pixelShader;
        break;
      case 0x6D78:
        ps = CMtlMPDiffuseUnshadedSpecularLayeredHandler::Current()->pixelShader;
        break;
      default:
        ps = CMtlMPDiffuseUnshadedLayeredBlendedHandler::Current()->pixelShader;
        break;
    }
    const int stage = ps->GetCurrentRow()[c.column];
    // A negative entry means the variant has no such sampler, and it must not be used as a stage
    // number.
    ASSERT_GE(stage, 0);
    EXPECT_NE(rs->GetTexture(stage), nullptr);
    EXPECT_EQ(Sampler(stage, D3DSAMP_ADDRESSU), c.address);
    EXPECT_EQ(Sampler(stage, D3DSAMP_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC));
  }
}

// A white sun is put in the context. Three unshaded members must upload no float pixel constants
// for it, while the lit diffuse member must fill its light slots.
TEST_F(MPFamilyTest, UnshadedMembersIgnoreTheLightsAndLitMembersUploadThem) {
  CDspContext lit;
  CDspDirectionalLight sun;
  const float white[3] = {1, 1, 1};
  sun.Set(CMatVector3(0, -1, 0), white);
  lit.SetDirectionalLight(sun);
  for (uint16_t code : {uint16_t(0x6D75), uint16_t(0x6D6C), uint16_t(0x6D23)}) {
    std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(code));
    Log().Clear();
    m->Apply(nullptr, &lit, nullptr);
    // Counted before the second Apply, so the log holds the draw with lights and nothing else.
    const size_t withLights = Log().Count(D3D9Rec::Op::SetPixelShaderConstantF);
    m->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(withLights, 0u) << code;
  }
  std::unique_ptr<CDspMaterial> diffuse = Make(CMaterialStreamWriter(0x6D64));
  diffuse->Apply(nullptr, &lit, nullptr);
  const auto* ps = CMtlMPDiffuseHandler::Current()->pixelShader;
  EXPECT_EQ(ps->GetLightSlotCount(), 2);
  // A light slot takes two registers. Offset 1 is the color of the first slot, here the sun's
  // white.
  const float* slot1 = D3D9Rec::CurrentState()->pixelConstants[ps->GetLightsRegister() + 1];
  EXPECT_EQ(slot1[0], 1.0f);
  // Offset 2 begins the second slot, which no light fills. The 1000 in its fourth component is the
  // value of a neutral slot.
  EXPECT_EQ(D3D9Rec::CurrentState()->pixelConstants[ps->GetLightsRegister() + 2][3], 1000.0f);
}

// This member is unshaded but has a specular term, so it takes one light, in two registers
// starting at the one named by column 4.
TEST_F(MPFamilyTest, UnshadedSpecularLayeredGetsTheFirstLightInSlotZero) {
  std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(0x6D78));
  CDspContext lit;
  CDspDirectionalLight sun;
  const float color[3] = {0.5f, 0.25f, 1};
  sun.Set(CMatVector3(0, -1, 0), color);
  lit.SetDirectionalLight(sun);
  m->Apply(nullptr, &lit, nullptr);
  const auto* ps = CMtlMPDiffuseUnshadedSpecularLayeredHandler::Current()->pixelShader;
  const int reg = ps->GetCurrentRow()[4];
  ASSERT_GE(reg, 0);
  // The color follows the position by one register, and its second component is the sun's green,
  // 0.25.
  EXPECT_EQ(D3D9Rec::CurrentState()->pixelConstants[reg + 1][1], 0.25f);
  EXPECT_GT(D3D9Rec::CurrentState()->pixelConstants[reg][1], 1e8f);  // far above, against the light
  // Without a light the neutral slot: far away and black.
  m->Apply(nullptr, nullptr, nullptr);
  // The registers still held the sun from the draw before, so the neutral values must be written
  // over them and not merely left out.
  EXPECT_EQ(D3D9Rec::CurrentState()->pixelConstants[reg][3], 1000.0f);
  EXPECT_EQ(D3D9Rec::CurrentState()->pixelConstants[reg + 1][0], 0.0f);
}

// Both handlers carry the name "MP Diffuse", so a lookup by name could not tell them apart. The
// test requires two objects with separate slots.
TEST_F(MPFamilyTest, BothMPDiffuseHandlersExistSideBySide) {
  std::unique_ptr<CDspMaterial> lit = Make(CMaterialStreamWriter(0x6D64));
  std::unique_ptr<CDspMaterial> unshaded = Make(CMaterialStreamWriter(0x6D75));
  lit->Apply(nullptr, nullptr, nullptr);
  unshaded->Apply(nullptr, nullptr, nullptr);
  ASSERT_NE(CMtlMPDiffuseHandler::Current(), nullptr);
  ASSERT_NE(CMtlMPDiffuseUnshadedHandler::Current(), nullptr);
  // The two classes are unrelated pointer types, so they are compared through their common base.
  EXPECT_NE(static_cast<CDspMaterialHandler*>(CMtlMPDiffuseHandler::Current()),
            static_cast<CDspMaterialHandler*>(CMtlMPDiffuseUnshadedHandler::Current()));
  EXPECT_EQ(CMtlMPDiffuseHandler::Current()->GetName(), "MP Diffuse");
  EXPECT_EQ(CMtlMPDiffuseUnshadedHandler::Current()->GetName(), "MP Diffuse");
  EXPECT_NE(CMtlMPDiffuseHandler::Current()->GetSlot(), CMtlMPDiffuseUnshadedHandler::Current()->GetSlot());
}
