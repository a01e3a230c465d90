// The generated shader bases on the recording device: numbering, variant choice by model, the context's
// features, the light upload and every generated row.
#include <gtest/gtest.h>

#include <set>

#include "code_shared/base/CBaseInflatedBuffer.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/FogVolume.h"
#include "engine/display/tests/DisplayFixture.h"
#include "platform/d3d9/D3D9ShaderContainer.h"

namespace {

// A vertex class of hand-made rows (no data: only the choice of rows is looked at).
class GenTestRowsShader : public CDspGeneratedVertexShader {
 public:
  // Four rows, which must agree with the arrays below, and a mask that lets the context contribute
  // all six feature bits.
  GenTestRowsShader() : CDspGeneratedVertexShader(4, 0x3F) {}
  void GetDescriptor(int index, CDspShaderDescriptor* out) const override { *out = kRows[index]; }
  const int32_t* GetConstantRow(int index) const override { return kColumns[index]; }
  // Each row begins with its feature bits and shader model. Features 0 exists once for 2.0 and
  // twice for 3.0, which tests both the limit set by the device and the choice between equals.
  static constexpr CDspShaderDescriptor kRows[4] = {{0, 0x200, 0, 0, nullptr},
                                                    {0, 0x300, 0, 0, nullptr},
                                                    {0, 0x300, 0, 0, nullptr},
                                                    {1, 0x300, 0, 0, nullptr}};
  // One column per row, with a different value each, so a test can tell from it which row was
  // chosen.
  static constexpr int32_t kColumns[4][1] = {{10}, {20}, {30}, {40}};
};

// A pixel class whose spot and light arrays share their register, so the later upload is what stays.
class GenTestOverlapShader : public CShdPS_Standard {
 public:
  int GetSpotLightsRegister() const override { return GetLightsRegister(); }
};

// The range has to be positive or the context would not keep the light. The x coordinate
// identifies it in the uploaded registers.
CDspLight GenTestPointLight(float x) {
  CDspLight light;
  light.position = CMatVector3(x, 0, 0);
  light.range = 10.0f;
  light.color[0] = light.color[1] = light.color[2] = 1.0f;
  light.intensity = 1.0f;
  return light;
}

}  // namespace

TEST(GeneratedShaderNumbering, OneToOneOverTheValidCombinations) {
  std::set<int> vertex, pixel;
  for (uint32_t bits = 0; bits < 63; ++bits) {
    const int slot = CDspGeneratedVertexShader::SlotOf(bits);
    // Bits 1 and 2 are the two kinds of skinning, which exclude each other, so three of the four
    // combinations remain: 3 * 16 = 48 slots.
    if ((bits & 3) == 3) {
      EXPECT_EQ(slot, -1) << bits;
      continue;
    }
    // The slot is a mixed-radix number. Bits 1, 4 and 0x10 together, for example, give 24 + 8 + 4
    // = 36, and the largest is 24 + 16 + 4 + 2 + 1 = 47.
    EXPECT_EQ(slot, int(24 * ((bits >> 4) & 1) + 8 * (bits & 3) + 4 * ((bits >> 2) & 1) +
                        2 * ((bits >> 3) & 1) + ((bits >> 5) & 1)));
    vertex.insert(slot);
  }
  for (uint32_t bits = 0; bits < 128; ++bits) {
    const int slot = CDspGeneratedPixelShader::SlotOf(bits);
    const uint32_t code = bits & 0xF;
    // The low four bits are a light code whose ones fill up from the bottom. Five such codes times
    // eight settings of the upper three bits make 40 slots.
    if (code != 0 && code != 1 && code != 3 && code != 7 && code != 15) {
      EXPECT_EQ(slot, -1) << bits;
      continue;
    }
    pixel.insert(slot);
  }
  // There are 48 valid combinations, so a set of that size means that no two share a slot.
  EXPECT_EQ(vertex.size(), 48u);
  EXPECT_EQ(*vertex.rbegin(), 47);
  EXPECT_EQ(pixel.size(), 40u);
  EXPECT_EQ(*pixel.rbegin(), 39);
  EXPECT_EQ(CDspGeneratedVertexShader::FeatureNames(1 | 4), "softskinned shadowmap ");
}

TEST_F(DisplayTest, GeneratedShaderChoosesRowsByDeviceModel) {
  CDspDisplaySettings settings;
  // Holds the device to model 2.0, so the rows for 3.0 must be passed over even where their
  // features match.
  settings.vertexShaderVersion = 0x200;
  settings.pixelShaderVersion = 0x200;
  ASSERT_TRUE(MakeDisplay(settings));
  ASSERT_EQ(display->GetShaderVersion(0), 0x200);
  GenTestRowsShader rows;
  CDspShaderDescriptor d{};
  const int32_t* row = nullptr;
  ASSERT_TRUE(rows.FindVariant(0, &d, &row));
  EXPECT_EQ(d.model, 0x200u);
  EXPECT_EQ(row[0], 10);
  EXPECT_FALSE(rows.FindVariant(1, &d, &row));  // only a 3.0 row
  CShdVS_Standard standard;                     // a 3.0-only class has nothing on this device
  EXPECT_FALSE(standard.Select(0));
  CShdVS_MonoColor mono;
  EXPECT_TRUE(mono.Select(0));
  EXPECT_EQ(mono.GetModel(), 0x200u);
}

TEST_F(DisplayTest, GeneratedShaderLaterRowWinsOnEqualModels) {
  ASSERT_TRUE(MakeDisplay());
  GenTestRowsShader rows;
  CDspShaderDescriptor d{};
  const int32_t* row = nullptr;
  ASSERT_TRUE(rows.FindVariant(0, &d, &row));
  // Of the three rows for features 0, the 2.0 one (10) loses to the higher model, and of the two
  // 3.0 rows the one further down the table (30) is taken.
  EXPECT_EQ(row[0], 30);
  EXPECT_EQ(rows.GetModel(), 0x300u);
}

TEST_F(DisplayTest, GeneratedShaderRefusesInvalidCombinations) {
  ASSERT_TRUE(MakeDisplay());
  CShdVS_Standard vs;
  Log().Clear();
  // Asks for both kinds of skinning at once, which has no slot. The diagnostic names the requested
  // features in bit order, each followed by a space.
  EXPECT_FALSE(vs.Select(3 | 4));
  EXPECT_EQ(CDspGeneratedShader::GetLastDiagnostic(), "softskinned rigidskinned shadowmap ");
  EXPECT_EQ(Log().Count(D3D9Rec::Op::SetVertexShader), 0u);
  EXPECT_EQ(vs.GetCurrentRow(), nullptr);
  // The class has 24 rows for 48 slots, so a combination can be valid and still find nothing.
  // Then, too, no shader may reach the device.
  EXPECT_FALSE(vs.Select(0x20));  // a valid number, but the class has no row for it
  EXPECT_EQ(Log().Count(D3D9Rec::Op::SetVertexShader), 0u);
}

TEST_F(DisplayTest, GeneratedVertexApplyTakesTheContextFeaturesOfItsMask) {
  ASSERT_TRUE(MakeDisplay());
  const uint16_t indices[2] = {0, 1};
  float bones[24] = {};
  // The last field chooses the kind of skinning: nonzero asks for feature 1, zero for feature 2.
  CDspSkinningPalette palette{indices, 2, bones, 1};
  CDspContext context;
  context.SetSkinningPalette(&palette);
  FogVolume fog;
  fog.distance = 1.0f;
  context.AddFogVolume(fog);

  CShdVS_Standard standard;  // mask 0x3F
  // The returned value is not the set of bound features: here it is 0xC while features 1 and 8 are
  // bound.
  EXPECT_EQ(standard.Apply(&context, nullptr, 0, 0), 0xCu);
  EXPECT_EQ(standard.GetBoundFeature(), 1u | 8u);
  // The context refers to this palette and holds no copy, so the change takes effect at the next
  // Apply without setting it again.
  palette.soft = 0;
  // Features passed by the caller are added to those from the context: 0x10 joins rigid skinning
  // (2) and fog (8).
  EXPECT_EQ(standard.Apply(&context, nullptr, 0, 0x10), 0x8u);
  EXPECT_EQ(standard.GetBoundFeature(), 2u | 8u | 0x10u);

  CShdVS_Textured textured;  // mask 0: nothing from the context
  EXPECT_EQ(textured.Apply(&context, nullptr, 0, 0), 0u);
  EXPECT_EQ(textured.GetBoundFeature(), 0u);

  CShdVS_MonoColor mono;  // mask 0xF: the context never brings 0x10 or 0x20
  mono.Apply(&context, nullptr, 0, 0);
  EXPECT_EQ(mono.GetBoundFeature() & 0x30u, 0u);
  EXPECT_EQ(mono.GetBoundFeature(), 2u | 8u);
}

TEST_F(DisplayTest, GeneratedPixelLightCodesAndUpload) {
  ASSERT_TRUE(MakeDisplay());
  struct Case {
    int points;
    bool directional;
    uint32_t bits;
  };
  // The directional light takes a slot like the others. One point light with it still fits code 0,
  // and eight with it give the highest code, 15.
  const Case cases[] = {
      {0, false, 0}, {1, true, 0}, {2, true, 1 | 0x10}, {5, false, 7 | 0x10}, {8, true, 15 | 0x10}};
  for (const Case& c : cases) {
    CDspContext context;
    for (int i = 0; i < c.points; ++i) context.AddPointLight(GenTestPointLight(float(i)));
    if (c.directional) {
      CDspDirectionalLight sun;
      sun.direction = CMatVector3(0, -1, 0);
      context.SetDirectionalLight(sun);
    }
    EXPECT_EQ(CDspGeneratedPixelShader::ContextFeatures(context), c.bits) << c.points;
  }
  CDspContext flagged;
  flagged.SetFlags(1);
  EXPECT_EQ(CDspGeneratedPixelShader::ContextFeatures(flagged), 0x20u);

  // Five point lights: code 7, six slots, the last neutral.
  CDspContext five;
  // Positions start at x = 1, so that no light can be mistaken for a neutral slot at the origin.
  for (int i = 0; i < 5; ++i) five.AddPointLight(GenTestPointLight(float(i + 1)));
  CShdPS_Standard ps;
  ASSERT_TRUE(ps.Apply(0, &five));
  EXPECT_EQ(ps.GetLightSlotCount(), 6);
  const float(*pc)[4] = D3D9Rec::CurrentState()->pixelConstants;
  const int at = ps.GetLightsRegister();
  // Two registers a slot put the fifth light at + 8 and the unused sixth slot at + 10.
  EXPECT_FLOAT_EQ(pc[at + 2 * 4][0], 5.0f);  // the fifth light's position
  // The neutral slot has no colour and no intensity, so the shader can run through all six slots
  // and this one adds nothing.
  const float neutralA[2][4] = {{0, 0, 0, 1000}, {0, 0, 0, 0}};
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pc[at + 10 + r][k], neutralA[r][k]);
  // Room for the maximum of eight slots with two registers each.
  CMatVector4 lights[16], spots[16];
  CDspGeneratedPixelShader::BuildLightArrays(five, 6, lights, spots);
  // Register 11 is the second one of slot 5. It carries the same open cone as a point light, so
  // the neutral slot does not depend on a direction.
  EXPECT_EQ(spots[11].x, -1.0f);
  EXPECT_EQ(spots[11].z, 1.0f);

  // A point light and the directional one: code 0, no 0x10; slot 0 is the direction x -1e9.
  CDspContext two;
  two.AddPointLight(GenTestPointLight(3));
  CDspDirectionalLight sun;
  sun.direction = CMatVector3(0, -1, 0);
  sun.color[0] = 0.5f;
  two.SetDirectionalLight(sun);
  CDspGeneratedPixelShader::BuildLightArrays(two, 2, lights, spots);
  // The direction (0, -1, 0) becomes the position (0, 1e9, 0). From that far away the vector to
  // the light is nearly the same everywhere, and the shader can treat it like a point light.
  EXPECT_FLOAT_EQ(lights[0].y, 1e9f);
  EXPECT_FLOAT_EQ(lights[1].x, 0.5f);
  // The directional light comes first, which moves the point light to slot 1, registers 2 and 3.
  EXPECT_FLOAT_EQ(lights[2].x, 3.0f);
  EXPECT_EQ(spots[1].x, -1.0f);

  // The spot array goes up first: with one register for both, the light array is what stays.
  GenTestOverlapShader overlap;
  ASSERT_TRUE(overlap.Apply(0, &five));
  EXPECT_FLOAT_EQ(pc[overlap.GetLightsRegister()][0], 1.0f);
  // The last component here is the light's intensity of 1; the spot array has 0 in that place, so
  // this tells which upload came last.
  EXPECT_FLOAT_EQ(pc[overlap.GetLightsRegister() + 1][3], 1.0f);
}

// Every generated row inflates to a container of its kind and model; a variant's columns are -1 exactly
// where it lacks the bits of the input.
TEST_F(DisplayTest, GeneratedRowsParseAndInflate) {
  ASSERT_TRUE(MakeDisplay());
  CShdVS_Standard a;
  CShdPS_Standard b;
  CShdVS_SingleColor c;
  CShdPS_SingleColor d;
  CShdVS_MonoColor e;
  CShdPS_MonoColor f;
  CShdVS_VertexColor g;
  CShdPS_VertexColor h;
  CShdVS_Textured i;
  CShdPS_Textured j;
  CShdVS_ShadowCaster k;
  CShdPS_ShadowCaster l;
  CShdVS_HeatHaze m;
  CShdPS_Perturpation n;
  CShdVS_ColorMatrix o;
  CShdPS_ColorMatrix p;
  CShdVS_GammaRamp q;
  CShdPS_GammaRamp r;
  CShdVS_OverlayFX s;
  CShdPS_OverlayFX t;
  CShdVS_Glow u;
  CShdPS_Glow v;
  CShdPS_GlowBlur w;
  CShdPS_AddToScreen x2;
  CShdVS_Blur y;
  CShdPS_Blur z;
  CShdPS_BlurCopy bc;
  CShdVS_Slide sv;
  CShdPS_Slide sp;
  // The expected row count and feature mask of each class. The mask is what limits the features a
  // context can add, so a changed value changes which variants get bound.
  struct Expect {
    CDspGeneratedShader* shader;
    int count;
    uint32_t mask;
  };
  const Expect all[] = {{&a, 24, 0x3F}, {&b, 40, 0x7F}, {&c, 12, 0xF}, {&d, 40, 0x7F}, {&e, 24, 0xF},
                        {&f, 4, 0x20},  {&g, 24, 0xF},  {&h, 4, 0x20}, {&i, 2, 0},     {&j, 4, 0x20},
                        {&k, 24, 0xF},  {&l, 4, 0x20},  {&m, 2, 0},    {&n, 4, 0x20},  {&o, 2, 0},
                        {&p, 4, 0x60},  {&q, 2, 0},     {&r, 8, 0x60}, {&s, 2, 0},     {&t, 8, 0x60},
                        {&u, 2, 0},     {&v, 4, 0x20},  {&w, 4, 0x20}, {&x2, 4, 0x20}, {&y, 1, 0},
                        {&z, 2, 0x20},  {&bc, 4, 0x60}, {&sv, 2, 0},   {&sp, 4, 0x20}};
  for (const Expect& x : all) {
    EXPECT_EQ(x.shader->GetDescriptorCount(), x.count);
    EXPECT_EQ(x.shader->GetFeatureMask(), x.mask);
    for (int r = 0; r < x.count; ++r) {
      CDspShaderDescriptor row{};
      x.shader->GetDescriptor(r, &row);
      CBaseInflatedBuffer bytes(row.data, row.packedSize, row.unpackedSize);
      // Stops here on a failed inflation, because the parser below would otherwise work on data
      // that is not there.
      ASSERT_TRUE(bytes.IsValid());
      D3D9Shader::Container container;
      // The parser counts 32-bit words, hence the size in bytes divided by 4.
      ASSERT_TRUE(D3D9Shader::Parse(reinterpret_cast<const uint32_t*>(bytes.GetData()), bytes.GetSize() / 4,
                                    &container));
      EXPECT_EQ(container.pixel, x.shader->GetKind() == 1);
      // The model in the table decides which devices get the row, so it must agree with the
      // version in the shader itself.
      EXPECT_EQ(container.version, row.model);
    }
  }
  // The standard vertex class: the fog volume only with 0x8, the palette only when skinned.
  for (int r = 0; r < 24; ++r) {
    CDspShaderDescriptor row{};
    a.GetDescriptor(r, &row);
    const int32_t* cols = a.GetConstantRow(r);
    // Column 0 is the register for the fog volume and column 1 the one for the palette. A negative
    // value means that the variant has no such input and nothing may be uploaded for it.
    EXPECT_EQ(cols[0] >= 0, (row.feature & 8) != 0);
    EXPECT_EQ(cols[1] >= 0, (row.feature & 3) != 0);
  }
  // A class without such columns returns null instead of a row of -1, so callers have to check
  // before indexing.
  EXPECT_EQ(f.GetConstantRow(0), nullptr);
}
