// The three specular normal-mapped families: the lacquer's extra passes and paint colour, the
// coordinate decodings, the overlay, the 0x10-only pixel variants and the states on the recording device.
#include <gtest/gtest.h>

#include <vector>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/mtl/CMtlSpecularObjectNormalAO.h"
#include "engine/display/mtl/CMtlSpecularObjectNormalLacquer.h"
#include "engine/display/mtl/CMtlSpecularTangentNormalAO.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/MtlFamilyFixture.h"
#include "engine/display/tests/MtlTestSupport.h"

using namespace mtl_family;

namespace {
using SpecularNormalTest = FamilyTest;

// The position of a light encodes what it is: point light i stands at (i, 1, 0) and spot light i
// at (0, 3, i), so y tells the kind and x or z the index. LacquerPassesShareTheLightsOut decodes
// the lights from these numbers, so they can't change here alone.
CDspContext SpecularContext(int points, int spots, bool sun) {
  CDspContext context;
  const float white[3] = {1, 1, 1};
  if (sun) {
    CDspDirectionalLight light;
    light.Set(CMatVector3(0, -1, 0), white);
    context.SetDirectionalLight(light);
  }
  for (int i = 0; i < points; ++i) {
    CDspLight light;
    InitPointLight(CMatVector3(float(i), 1, 0), white, light, 10.0f, 1.0f, 0);
    context.AddPointLight(light);
  }
  for (int i = 0; i < spots; ++i) {
    CDspSpotLight light;
    light.Set(white, CMatVector3(0, 3, float(i)), CMatVector3(0, -1, 0), 10.0f, 1.0f, 1.0f, 0.1f, 1.0f);
    context.AddLight(light);
  }
  return context;
}

}  // namespace

// The expected count is lights / 2 + 1 in whole numbers, with points and spots added together: 1
// point and 2 spots are 3 lights, 3 / 2 + 1 = 2 draws, and 4 points give 3. The directional light
// is on in each case and adds no draw.
TEST_F(SpecularNormalTest, LacquerDrawsOnceMoreForEachTwoPointOrSpotLights) {
  auto m = Make(CMaterialStreamWriter(0x736C));
  ASSERT_NE(m, nullptr);
  struct Case {
    int points, spots;
    int draws;
  };
  for (const Case c :
       {Case{0, 0, 1}, Case{1, 0, 1}, Case{2, 0, 2}, Case{1, 2, 2}, Case{4, 0, 3}, Case{3, 2, 3}}) {
    SCOPED_TRACE(c.points * 10 + c.spots);
    const CDspContext context = SpecularContext(c.points, c.spots, true);
    int draws = 1;
    // The count starts at 1 for the first draw, so NextPass is asked from pass 1 on. It sets up
    // the states of a pass before it returns true, which is why they are read inside the loop.
    for (int pass = 1; m->NextPass(view, &context, pass); ++pass) {
      ++draws;
      EXPECT_EQ(rs->GetBlendMode(), 1);
      EXPECT_EQ(rs->GetAlphaTestMode(), 0);
      EXPECT_EQ(rs->GetDepthMode(), 7);
    }
    EXPECT_EQ(draws, c.draws);
  }
}

// Over all its passes the lacquer counts each point or spot light once, and the directional light and the
// context colours only in the first pass: the lights of each pass, told apart by their positions.
TEST_F(SpecularNormalTest, LacquerPassesShareTheLightsOut) {
  struct Case {
    int points, spots;
    bool sun;
  };
  for (const Case c : {Case{0, 0, true}, Case{1, 0, false}, Case{2, 0, true}, Case{3, 0, false},
                       Case{1, 2, true}, Case{4, 0, true}, Case{3, 2, false}, Case{8, 0, true}}) {
    SCOPED_TRACE(c.points * 10 + c.spots);
    CDspContext context = SpecularContext(c.points, c.spots, c.sun);
    const float ambient[3] = {0.25f, 0.5f, 0.75f};
    // Both colours get values other than zero, so a zero in a later pass shows that PassLights
    // cleared them.
    context.SetColor(ambient, 0);
    context.SetColor(ambient, 1);
    const int lights = c.points + c.spots;
    std::vector<int> seen(size_t(lights), 0);
    int passes = 0;
    // Pass 0 runs even with no lights, later ones while 2 * pass <= lights. The first pass holds
    // at most one light and the others two: 4 lights need passes 0, 1 and 2 with 1 + 2 + 1, and 8
    // lights need five passes with 1 + 2 + 2 + 2 + 1.
    for (int pass = 0; pass == 0 || 2 * pass <= lights; ++pass) {
      const CDspContext part = CMtlSpecularObjectNormalLacquer::PassLights(context, pass);
      ++passes;
      EXPECT_EQ(part.HasDirectionalLight(), c.sun && pass == 0) << pass;
      EXPECT_EQ(part.GetColor(0).x, pass == 0 ? 0.25f : 0.0f) << pass;
      EXPECT_EQ(part.GetColor(1).z, pass == 0 ? 0.75f : 0.0f) << pass;
      EXPECT_LE(part.GetLightCount(), pass == 0 ? 1 : 2);
      int points = 0;
      for (int i = 0; i < part.GetLightCount(); ++i) {
        // Point light i stands at (i, 1, 0), spot light i at (0, 3, i).
        const CMatVector4& at = part.GetLightsA()[2 * i];
        // Spots are numbered after the points. With 1 point and 2 spots, the spot at (0, 3, 1)
        // becomes 1 + 1 = 2, the last entry of seen.
        const int index = at.y == 1.0f ? int(at.x) : c.points + int(at.z);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, lights);
        ++seen[size_t(index)];
        // Spots keep their cone: the records move with their lights.
        EXPECT_EQ(part.GetLightsB()[2 * i + 1].x == -1.0f, index < c.points) << pass << " " << i;
        points += index < c.points ? 1 : 0;
      }
      // A part carries its own point count, which has to match the lights it really holds and not
      // those of the whole context.
      EXPECT_EQ(part.GetPointLightCount(), points) << pass;
    }
    // A 0 here is a light that no pass draws, a 2 one that is added twice.
    for (int i = 0; i < lights; ++i) EXPECT_EQ(seen[size_t(i)], 1) << "light " << i;
    EXPECT_EQ(passes, lights / 2 + 1);
  }
}

// The paint has two sources. Without dynamic data it is the stream's colour with w = 0; with
// dynamic data the first vector replaces all four components, and data without vectors gives zeros
// instead of falling back to the stream's colour.
TEST_F(SpecularNormalTest, LacquerPaintFromTheNodeAndItsStates) {
  auto m = Make(
      CMaterialStreamWriter(0x736C).AddColor(kDspCodeConstant1, 0.2f, 0.4f, 0.6f).AddChoice(0).AddChoice(4));
  EXPECT_EQ(m->GetRenderLayers(), 4u);
  const CDspContext context = SpecularContext(1, 0, false);
  EXPECT_EQ(m->Apply(view, &context, nullptr), 0x4000001u);
  CMtlSpecularObjectNormalLacquerHandler* h = CMtlSpecularObjectNormalLacquerHandler::Current();
  EXPECT_EQ(h->GetName(), "Specular Object Normals Lacquer");
  ASSERT_NE(h->scratch, nullptr);
  // The register of the paint is slot 3 in the pixel shader's constant table. It is looked up once
  // and read again after each of the later Apply calls.
  const int paint = h->pixelShader->GetConstantRow(0)[3];
  ExpectVector(PixelAt(paint), 0.2f, 0.4f, 0.6f, 0);
  // Scale 0.5 and offset 0.5 take a packed coordinate from -1..1 to 0..1: -1 gives 0 and 1 gives
  // 1.
  ExpectVector(VertexAt(Reg(h->vertexShader, 0)), 0.5f, 0.5f, 0.5f, 0.5f);
  CDspMaterialDynamicData colour(1), empty(0);
  colour.GetVectors()[0].Set(0.9f, 0.8f, 0.7f, 1.0f);
  m->Apply(view, &context, &colour);
  ExpectVector(PixelAt(paint), 0.9f, 0.8f, 0.7f, 1.0f);
  m->Apply(view, &context, &empty);
  ExpectVector(PixelAt(paint), 0, 0, 0, 0);
  EXPECT_EQ(rs->GetCullMode(), 2);
  EXPECT_EQ(rs->GetDepthMode(), 3);
  EXPECT_EQ(rs->GetBlendMode(), 0);
}

TEST_F(SpecularNormalTest, PixelVariantsAreAlwaysThe0x10Ones) {
  auto m = Make(CMaterialStreamWriter(0x7361));
  struct Case {
    int points, spots;
    bool sun;
    uint32_t flags;
  };
  for (const Case c :
       {Case{0, 0, false, 0}, Case{2, 1, true, 0}, Case{0, 1, false, 1}, Case{5, 0, true, 1}}) {
    CDspContext context = SpecularContext(c.points, c.spots, c.sun);
    context.SetFlags(c.flags);
    Log().Clear();
    m->Apply(view, &context, nullptr);
    const uint32_t expected = CDspGeneratedPixelShader::ContextFeatures(context) | 0x10;
    const CDspGeneratedPixelShader* ps = CMtlSpecularObjectNormalAOHandler::Current()->pixelShader;
    // Stays -1 if no descriptor has the expected feature bits, so a missing variant stops the case
    // before the table is indexed.
    int bound = -1;
    for (int i = 0; i < ps->GetDescriptorCount(); ++i) {
      CDspShaderDescriptor descriptor;
      ps->GetDescriptor(i, &descriptor);
      EXPECT_NE(descriptor.feature & 0x10, 0u);
      if (descriptor.feature == expected) bound = i;
    }
    ASSERT_GE(bound, 0) << expected;
    // A variant is known by the address of its constant row, so equal pointers mean that Apply
    // bound the very variant found above.
    EXPECT_EQ(ps->GetCurrentRow(), ps->GetConstantRow(bound)) << expected;
  }
}

TEST_F(SpecularNormalTest, ObjectNormalTransformFromTheDiffuseTexture) {
  Files()["d.dds"] = SolidDds(0xFF808080);
  auto with = Make(CMaterialStreamWriter(0x7361).AddTexture(kDspCodeDiffuse, "d.dds"));
  auto without = Make(CMaterialStreamWriter(0x7361));
  // A mode that differs from the usual 0 is set first, so the check after both Apply calls can
  // tell that neither touched it.
  rs->SetBlendMode(5, 1, 0.5f);
  with->Apply(view, nullptr, nullptr);
  CMtlSpecularObjectNormalAOHandler* h = CMtlSpecularObjectNormalAOHandler::Current();
  EXPECT_EQ(h->GetName(), "Specular Object Normals AO");
  const int reg = h->vertexShader->GetConstantRow(0)[0];
  ExpectVector(VertexAt(reg), 0.5f, 0.5f, 0.5f, 0.5f);  // a plain texture's record is (1, 1, 0, 0)
  without->Apply(view, nullptr, nullptr);
  ExpectVector(VertexAt(reg), 0.5f, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(rs->GetCullMode(), 2);
  EXPECT_EQ(rs->GetDepthMode(), 2);
  EXPECT_EQ(rs->GetBlendMode(), 5);  // left as the pass set it
  CDspMaterialDescription d;
  with->Describe(d);
  EXPECT_EQ(d.name, "SpecularObjectNormalsAO");
  EXPECT_EQ(d.choices[0].name, "Alpha Mode");
  EXPECT_EQ(d.choices[1].name, "Target");
  EXPECT_EQ(d.vertexFormat, 0x4000001u);
}

TEST_F(SpecularNormalTest, TangentWrapUVOverlayAndAlphaModeChangeNothing) {
  Files()["o.dds"] = SolidDds(0xFF808080);
  struct Case {
    uint32_t flags;
    bool overlayParameter;
    float w;
    bool overlay;
  };
  for (const Case c : {Case{0, false, 0.5f, false}, Case{2, false, 15.0f, false}, Case{1, false, 0.5f, false},
                       Case{3, true, 15.0f, true}}) {
    CMaterialStreamWriter writer(0x746E);
    writer.SetFlags(c.flags);
    if (c.overlayParameter) writer.AddTexture(kDspCodeConstant1, "o.dds");
    auto m = Make(writer);
    auto* tangent = dynamic_cast<CMtlSpecularTangentNormalAO*>(m.get());
    ASSERT_NE(tangent, nullptr);
    EXPECT_EQ(tangent->HasOverlay(), c.overlay);
    EXPECT_EQ(m->Apply(view, nullptr, nullptr), 0xC018021u);
    CMtlSpecularTangentNormalAOHandler* h = CMtlSpecularTangentNormalAOHandler::Current();
    const int reg = Reg(h->vertexShader, 0);
    ExpectVector(VertexAt(reg), c.w, c.w, c.w, c.w);
    // The second coordinate set keeps the plain decoding, whatever the wrap flag says.
    ExpectVector(VertexAt(reg + 1), 0.5f, 0.5f, 0.5f, 0.5f);
    // The stage comes from row 1, slot 6 of the pixel table. A negative entry would mean that the
    // variant has no such sampler, so it is ruled out before the stage is used.
    const int overlay = h->pixelShader->GetConstantRow(1)[6];
    ASSERT_GE(overlay, 0);
    EXPECT_EQ(rs->GetTexture(overlay) != nullptr, c.overlay);
  }
  // "Alpha Mode" (choice 0) draws the same.
  auto a = Make(CMaterialStreamWriter(0x746E).AddChoice(0)),
       b = Make(CMaterialStreamWriter(0x746E).AddChoice(4));
  a->Apply(view, nullptr, nullptr);
  // Eight floats are registers 11 and 12. They are copied because the Apply of b writes to the
  // same recorded registers, and the comparison needs the values left by a.
  const std::vector<float> first(&VertexAt(11)[0], &VertexAt(11)[0] + 8);
  b->Apply(view, nullptr, nullptr);
  EXPECT_EQ(std::vector<float>(&VertexAt(11)[0], &VertexAt(11)[0] + 8), first);
  // Depth mode 7 stands for what extra passes leave behind; EndPasses with true has to bring back
  // 2.
  rs->SetDepthMode(7);
  a->EndPasses(1, true);
  EXPECT_EQ(rs->GetDepthMode(), 2);
  EXPECT_FALSE(a->NextPass(view, nullptr, 1));
}

TEST(CMtlMaterialCallbacksFamilies, EveryCodeOfTheTableMakesItsFamilyAndDescribesIt) {
  CMtlMaterialCallbacks factory;
  for (const CMtlMaterialFamily& family : CMtlMaterialCallbacks::GetFamilies()) {
    SCOPED_TRACE(family.typeCode);
    const std::vector<uint8_t> bytes = CMaterialStreamWriter(family.typeCode).Write();
    CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
    uint16_t code = 0;
    // The type code is taken off the stream before Create, which gets it as an argument and reads
    // on from the fields behind it.
    stream >> code;
    // The upper half of the code is filled with other bits on purpose: 0xABCD736C has to find the
    // family 0x736C by its low 16 bits.
    std::unique_ptr<CDspMaterial> material(factory.Create(0xABCD0000u | family.typeCode, stream));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTypeCode(), family.typeCode);
    EXPECT_FALSE(stream.HasFailed());
    CDspMaterialDescription listed, described;
    EXPECT_TRUE(factory.ListMaterials(family.typeCode, listed));
    material->Describe(described);
    // ListMaterials describes a family without an instance, Describe through one; the two have to
    // agree for each entry.
    EXPECT_TRUE(mtl_test::SameDescription(listed, described));
    EXPECT_FALSE(listed.name.empty());
  }
  // The loop above visits just what the table holds and would not notice an entry that is gone, so
  // the codes are also listed by hand.
  for (uint16_t code : {0x6768, 0x6D6D, 0x6D74, 0x7361, 0x736C, 0x746C, 0x746E})
    EXPECT_NE(CMtlMaterialCallbacks::FindFamily(code), nullptr) << code;
}
