// The CMtl factory's answers for codes it does not make, and the two bases every CMtl family builds on:
// render layers from the "Target" choice, no-shadow and no-fog from bit 31, and their descriptions.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspMaterialDescription.h"
#include "engine/display/mtl/CMtlMaterialBase.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "engine/display/mtl/CMtlMulPlatBase.h"
#include "engine/display/tests/MtlTestSupport.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace {

// Pins down which type codes the CMtl factory answers, and what the two family bases read from a
// stream and add to a description. Each base gets a minimal material that defines just its type
// code and an empty Apply, so the results come from the base alone. MtlBaseTestStream turns a
// writer into a stream and reads off the leading code, which puts it where the constructors and
// Create start. Later tests make real families through the factory and compare each material's own
// description with the listed one.
class MtlBaseTestMaterial : public CMtlMaterialBase {
 public:
  MtlBaseTestMaterial(CBaseStreamIn& stream, uint32_t targetChoice)
      : CMtlMaterialBase(stream, targetChoice) {}
  uint16_t GetTypeCode() const override { return 0x6461; }
  uint32_t Apply(CDspView*, const CDspContext*, const CDspMaterialDynamicData*) override { return 0; }
};

// This base takes no target choice index, so a choice value in the stream cannot move the material
// to another layer.
class MtlMulPlatTestMaterial : public CMtlMulPlatBase {
 public:
  explicit MtlMulPlatTestMaterial(CBaseStreamIn& stream) : CMtlMulPlatBase(stream) {}
  uint16_t GetTypeCode() const override { return 0x6D64; }
  uint32_t Apply(CDspView*, const CDspContext*, const CDspMaterialDynamicData*) override { return 0; }
};

// The stream standing behind its type code, as the factory gets it.
struct MtlBaseTestStream {
  // The bytes are declared before the stream, so they are filled before it is built over them and
  // are destroyed after it.
  explicit MtlBaseTestStream(const CMaterialStreamWriter& writer) : bytes(writer.Write()) {
    stream = std::make_unique<CBaseMemoryStreamIn>(bytes.data(), uint32_t(bytes.size()), false, false);
    // Reading the code moves the stream on by 16 bits, to the material's parameters.
    uint16_t code = 0;
    *stream >> code;
  }
  std::vector<uint8_t> bytes;
  std::unique_ptr<CBaseMemoryStreamIn> stream;
};

}  // namespace

// The last code, 0x1776D, is 0x776D with a bit set above the low 16. It must be refused too, so
// the extra bit cannot turn a refused code into an accepted one.
TEST(CMtlMaterialCallbacks, UnknownCodesAndWaterMakeNothingAndDescribeNothing) {
  CMtlMaterialCallbacks factory;
  for (uint32_t code : {0x776Du, 0x0000u, 0xFFFFu, 0x7364u, 0x1776Du}) {
    SCOPED_TRACE(code);
    MtlBaseTestStream s{CMaterialStreamWriter(uint16_t(code))};
    EXPECT_EQ(factory.Create(code, *s.stream), nullptr);
    CDspMaterialDescription description;
    // The marker shows that a refused code leaves the caller's description as it was, instead of
    // clearing it or filling it partly.
    description.name = "untouched";
    EXPECT_FALSE(factory.ListMaterials(code, description));
    EXPECT_EQ(description.name, "untouched");
    EXPECT_TRUE(description.choices.empty());
  }
}

TEST(CMtlMaterialCallbacks, TableIsSortedWithoutDuplicatesOrWater) {
  uint32_t previous = 0;
  for (const CMtlMaterialFamily& family : CMtlMaterialCallbacks::GetFamilies()) {
    // Strictly greater covers order and duplicates in one check. Starting from 0 also rules out a
    // family with code 0.
    EXPECT_GT(uint32_t(family.typeCode), previous);
    EXPECT_NE(family.typeCode, CMtlMaterialCallbacks::kWaterTypeCode);
    // The high 16 bits are ignored in the search, and the result must be the table's own row, not
    // a copy.
    EXPECT_EQ(CMtlMaterialCallbacks::FindFamily(family.typeCode | 0xABCD0000u), &family);
    previous = family.typeCode;
  }
}

// The render layers come from the choice at index targetChoice, and fall back to 1 when that value
// is missing or 0. Bit 31 of the flags turns the shadow off.
TEST(CMtlMaterialBase, RenderLayersFromTargetChoiceAndNoShadowFromBit31) {
  struct Case {
    std::vector<uint32_t> choices;
    uint32_t targetChoice;
    // Tells a stream without a flags entry from one whose flags are 0.
    bool hasFlags;
    uint32_t flags;
    uint32_t layers;
    bool noShadow;
  };
  // With choices 8 and 4 and index 1, the 4 is used. With 8 alone and index 1 there is no value,
  // so the layers become 1 and the 8 is not taken in its place. Flags 0x7FFFFFFF have every bit
  // but 31, and the shadow stays on.
  const Case cases[] = {
      {{}, 0, false, 0, 1, false},               // no choice values
      {{0}, 0, false, 0, 1, false},              // layer 0 draws in the default layer
      {{3}, 0, true, 0x80000000u, 3, true},      // Background + Default, no shadow
      {{8, 4}, 1, true, 0x7FFFFFFFu, 4, false},  // the family's own choice comes first
      {{8}, 1, true, 0x80000001u, 1, true},      // fewer values than the index
      {{2, 0}, 1, false, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layers);
    CMaterialStreamWriter writer(0x6461);
    for (uint32_t v : c.choices) writer.AddChoice(v);
    if (c.hasFlags) writer.SetFlags(c.flags);
    MtlBaseTestStream s(writer);
    MtlBaseTestMaterial material(*s.stream, c.targetChoice);
    // Missing choices or flags must be treated as defaults, not as a stream error.
    EXPECT_FALSE(s.stream->HasFailed());
    EXPECT_EQ(material.GetRenderLayers(), c.layers);
    EXPECT_EQ(material.HasNoShadow(), c.noShadow);
    EXPECT_EQ(material.GetBlendMode(), 0u);
    // Bit 31 means no shadow in this base. It must not reach the no-fog state, which the same bit
    // sets in CMtlMulPlatBase.
    EXPECT_EQ(material.GetStateFlags() & CDspMaterial::kNoFog, 0u);
  }
}

// The flags are tried with bit 31 alone, all bits but 31, all and none, which shows that the other
// 31 bits have no effect on the state.
TEST(CMtlMulPlatBase, Bit31SetsNoFogOnlyAndKeepsTheOtherStateFlags) {
  for (uint32_t flags : {0u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(flags);
    MtlBaseTestStream s(CMaterialStreamWriter(0x6D64).AddChoice(8).SetFlags(flags));
    MtlMulPlatTestMaterial material(*s.stream);
    // The upload-world state is expected in each case, so setting no-fog must add to the state
    // flags and not replace them.
    const uint32_t expected =
        CDspMaterial::kUploadWorld | ((flags & 0x80000000u) ? CDspMaterial::kNoFog : 0u);
    EXPECT_EQ(material.GetStateFlags(), expected);
    // The stream offers choice 8, yet the layers stay 1, because this base does not read a target
    // from the choices.
    EXPECT_EQ(material.GetRenderLayers(), 1u);
    EXPECT_EQ(material.GetBlendMode(), 0u);
  }
}

// Both describing functions append to the description they are given. The order of the options is
// checked as well as their values.
TEST(CMtlMaterialBase, DescriptionsAppendTargetNoShadowAndNoFog) {
  CDspMaterialDescription base;
  CMtlMaterialBase::DescribeMaterialBase(base);
  ASSERT_EQ(base.choices.size(), 1u);
  EXPECT_EQ(base.choices[0].name, "Target");
  EXPECT_EQ(base.choices[0].reserved[0] | base.choices[0].reserved[1] | base.choices[0].reserved[2], 0u);
  const std::pair<const char*, uint32_t> options[] = {
      {"Background + Default", 3}, {"Interface", 8}, {"Foreground", 4}, {"Background", 2}, {"Default", 1}};
  ASSERT_EQ(base.choices[0].options.size(), std::size(options));
  for (size_t i = 0; i < std::size(options); ++i) {
    EXPECT_EQ(base.choices[0].options[i].name, options[i].first);
    EXPECT_EQ(base.choices[0].options[i].value, options[i].second);
  }
  ASSERT_EQ(base.flags.size(), 1u);
  EXPECT_EQ(base.flags[0].name, "No Shadow");
  EXPECT_EQ(base.flags[0].bit, 0x80000000u);
  EXPECT_FALSE(base.flags[0].defaultValue);

  // A family's own leading choice stays first; options go to the last choice only.
  CDspMaterialDescription withLead;
  // The choice added here has no options yet. If the base put its options on the first choice,
  // this one would no longer be empty.
  DspAddChoice(withLead, "Mode");
  CMtlMaterialBase::DescribeMaterialBase(withLead);
  ASSERT_EQ(withLead.choices.size(), 2u);
  EXPECT_TRUE(withLead.choices[0].options.empty());
  EXPECT_EQ(withLead.choices[1].name, "Target");

  CDspMaterialDescription mp;
  CMtlMulPlatBase::DescribeMulPlatBase(mp);
  EXPECT_TRUE(mp.choices.empty());
  ASSERT_EQ(mp.flags.size(), 1u);
  EXPECT_EQ(mp.flags[0].name, "No Fog");
  EXPECT_EQ(mp.flags[0].bit, 0x80000000u);
  EXPECT_FALSE(mp.flags[0].defaultValue);
  // Beyond its one flag the MP base adds nothing, so what else appears in an MP description comes
  // from the member itself.
  EXPECT_TRUE(mp.textures.empty() && mp.colors.empty() && mp.scalars.empty() && mp.help.empty());
}

// For each listed code, a material is made from a stream that holds nothing but flags, and its own
// description is compared with the one the factory lists for the same code.
TEST(CMtlMaterialCallbacks, EveryCodeMakesItsFamilyWhoseDescriptionIsTheListedOne) {
  struct Case {
    uint16_t code;
    const char* name;
    uint32_t vertexFormat;
  };
  const Case cases[] = {
      {0x6D23, "MP DiffuseUnshadedLayeredBlended", 0x60001},
      {0x6D61, "MP DiffuseSpecAlpha", 0x20801},
      {0x6D62, "MP DiffuseBlended", 0x20801},
      {0x6D64, "MP Diffuse", 0x20801},
      {0x6D66, "MP DiffuseSpecularFade", 0x20801},
      {0x6D6C, "MP DiffuseUnshadedLayered", 0x60001},
      {0x6D73, "MP DiffuseSpecular", 0x20801},
      {0x6D75, "MP DiffuseUnshaded", 0x20001},
      {0x6D78, "MP DiffuseUnshadedSpecLayered", 0x60801},
      {0x6461, "Diffuse Specular", 0xC018021},
      {0x6D6E, "MP+ NormalLayered", 0xC098021},
      {0x7374, "MP+ SkinLayered", 0xC018021},
      {0x746D, "TransparentDiffuseMonoColor", 0x20801},
  };
  CMtlMaterialCallbacks factory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(CMtlMaterialCallbacks::FindFamily(c.code), nullptr);
    // Bit 31 is set for all families. The checks below then read it as no shadow or as no fog,
    // depending on the base.
    MtlBaseTestStream s{CMaterialStreamWriter(c.code).SetFlags(0x80000000u)};
    // The high half is filled with ones to show that Create looks at the low 16 bits of the code.
    std::unique_ptr<CDspMaterial> m(factory.Create(0xFFFF0000u | c.code, *s.stream));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetTypeCode(), c.code);
    CDspMaterialDescription listed, described;
    EXPECT_TRUE(factory.ListMaterials(c.code, listed));
    m->Describe(described);
    EXPECT_TRUE(mtl_test::SameDescription(listed, described));
    EXPECT_EQ(listed.name, c.name);
    EXPECT_EQ(listed.vertexFormat, c.vertexFormat);
    // Target is choice 0 of the diffuse-specular family; bit 31 is its no-shadow.
    if (c.code == 0x6461) {
      // The static cast relies on the code: 0x6461 makes a family built on CMtlMaterialBase.
      EXPECT_TRUE(static_cast<CMtlMaterialBase*>(m.get())->HasNoShadow());
      EXPECT_EQ(listed.choices[0].name, "Target");
    }
    // Every MP member starts with the "No Fog" flag and turns it into state bit 3.
    if ((c.code >> 8) == 'm' && c.code != 0x6D6E) {
      // The condition tests the high byte, 0x6D, which is 'm'. 0x6D6E shares that byte but is an
      // MP+ family, so it is left out.
      ASSERT_FALSE(listed.flags.empty());
      EXPECT_EQ(listed.flags[0].name, "No Fog");
      EXPECT_NE(m->GetStateFlags() & CDspMaterial::kNoFog, 0u);
      EXPECT_EQ(listed.vertexPacking, 0u);
      EXPECT_TRUE(listed.choices.empty() && listed.help.empty());
      // Colors a member describes default to white, while a specular color missing from the stream
      // is read as 1, 0, 1 by the members that have one.
      for (const CDspMaterialColorEntry& color : listed.colors)
        EXPECT_TRUE(color.defaultColor[0] == 1 && color.defaultColor[1] == 1 && color.defaultColor[2] == 1);
    }
  }
  // That every row of the table makes a material of its code and describes it as listed is
  // CMtlMaterialCallbacksFamilies.EveryCodeOfTheTableMakesItsFamilyAndDescribesIt.
}

TEST(CMtlMaterialCallbacks, MPDescriptionsFieldByField) {
  CDspMaterialDescription d;
  ASSERT_TRUE(CMtlMaterialCallbacks().ListMaterials(0x6D66, d));
  // The count is asserted before the loop indexes the entries, so a shorter list stops the test
  // instead of reading past its end.
  ASSERT_EQ(d.textures.size(), 4u);
  const std::pair<const char*, uint32_t> textures[] = {{"Diffuse1(RGB)", 0x64666673},
                                                       {"Diffuse2(RGB)", 0x63737431},
                                                       {"Spec(RGB)", 0x7370636C},
                                                       {"Fade(A)", 0x63737432}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.textures[i].name, textures[i].first);
    EXPECT_EQ(d.textures[i].code, textures[i].second);
  }
  ASSERT_EQ(d.colors.size(), 1u);
  EXPECT_EQ(d.colors[0].name, "Specular");
  ASSERT_EQ(d.scalars.size(), 1u);
  EXPECT_EQ(d.scalars[0].name, "Specular Exponent");
  EXPECT_EQ(d.scalars[0].minimum, 0.5f);
  EXPECT_EQ(d.scalars[0].maximum, 1024.0f);
  // The slider's default is 32 within a range of 0.5 to 1024.
  EXPECT_EQ(d.scalars[0].defaultValue, 32.0f);
  CDspMaterialDescription blended;
  ASSERT_TRUE(CMtlMaterialCallbacks().ListMaterials(0x6D23, blended));
  ASSERT_EQ(blended.textures.size(), 3u);
  EXPECT_EQ(blended.textures[2].name, "Alpha (A)");
  // The blended layered member has textures as its sole parameters, with nothing to tune by color
  // or scalar.
  EXPECT_TRUE(blended.scalars.empty() && blended.colors.empty());
}
