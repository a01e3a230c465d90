// The render context: light packing, fog volumes, the palette and fog uploads, environment records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspEnvironmentSet.h"
#include "engine/display/CDspLayerRecord.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/FogVolume.h"
#include "engine/display/tests/DisplayFixture.h"

namespace {

constexpr float kContextTestPi = 3.1415927f;
const float kWhite[3] = {1, 1, 1};

// Compares within four units in the last place, so NaN fails and an expected 0 has to be
// practically exact.
void ExpectVector(const CMatVector4& v, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
  EXPECT_FLOAT_EQ(v.w, w);
}

TEST(CDspContextTest, DefaultsAndLightRecords) {
  const CDspContext c;
  EXPECT_EQ(c.GetMode(), 4);
  EXPECT_EQ(c.GetLightCount(), 0);
  EXPECT_FALSE(c.HasDirectionalLight());
  EXPECT_EQ(c.GetFogVolumeCount(), 0);
  EXPECT_EQ(c.GetSkinningPalette(), nullptr);
  EXPECT_EQ(c.GetProjector(), nullptr);
  EXPECT_EQ(c.GetEnvironmentRecord(), nullptr);
  ExpectVector(c.GetColor(1), 0, 0, 0, 0);

  const CDspLight light;
  EXPECT_EQ(light.color[0], 1.0f);
  EXPECT_EQ(light.color[1], 0.0f);
  EXPECT_EQ(light.intensity, 1.0f);
  const CDspSpotLight spot;
  EXPECT_EQ(spot.type, 3);
  EXPECT_EQ(spot.direction, CMatVector3(0, -1, 0));
  EXPECT_FLOAT_EQ(spot.cone, kContextTestPi / 2);
  EXPECT_EQ(spot.falloff, 1.0f);

  CDspDirectionalLight sun;
  const float yellow[3] = {1, 1, 0};
  // Normalising a zero vector would divide by zero, so Set has to leave it as it is.
  sun.Set({0, 0, 0}, yellow);
  EXPECT_EQ(sun.direction, CMatVector3(0, 0, 0));  // a zero direction stays zero
  // SetDirection normalises, and it also overwrites the colour. Code that wants both must set the
  // colour afterwards or pass the two together through Set.
  sun.SetDirection({0, -2, 0});
  EXPECT_EQ(sun.direction, CMatVector3(0, -1, 0));
  EXPECT_EQ(sun.color[1], 0.0f);  // SetDirection gives (1, 0, 1)
  CDspContext lit;
  lit.SetDirectionalLight(sun);
  EXPECT_TRUE(lit.HasDirectionalLight());
  EXPECT_EQ(lit.GetLightDirection(), CMatVector3(0, -1, 0));
  ExpectVector(lit.GetLightColor(), 1, 0, 1, 0);
  lit.SetColor(yellow, 1);
  ExpectVector(lit.GetColor(1), 1, 1, 0, 0);

  CDspLight point;
  // The trailing arguments are range 5, intensity 2 and the shadow value 1.
  InitPointLight({1, 2, 3}, kWhite, point, 5, 2, 1);
  EXPECT_EQ(point.type, 2);
  EXPECT_EQ(point.shadow, 1);
}

// Each light takes two registers in both arrays, so light i starts at 2 * i. Register 14 therefore
// belongs to the eighth light, x = 7: the ninth is dropped and does not replace an earlier one.
TEST(CDspContextTest, NinePointLightsKeepEight) {
  CDspContext c;
  for (int i = 0; i < 9; ++i) {
    CDspLight light;
    InitPointLight({float(i), 2, 3}, kWhite, light, 10.0f, 0.5f, 0);
    c.AddPointLight(light);
  }
  EXPECT_EQ(c.GetLightCount(), 8);
  EXPECT_EQ(c.GetPointLightCount(), 8);
  ExpectVector(c.GetLightsA()[0], 0, 2, 3, 0.01f);  // 1 / range^2
  ExpectVector(c.GetLightsA()[1], 1, 1, 1, 0.5f);
  ExpectVector(c.GetLightsA()[14], 7, 2, 3, 0.01f);
  ExpectVector(c.GetLightsB()[0], 0, 0, 0, 0);
  // The neutral cone of a point light: -1 is the cosine of a half angle of pi, the edge scale is 0
  // and the falloff 1.
  ExpectVector(c.GetLightsB()[1], -1, 0, 1, 0);
  EXPECT_EQ(c.GetLightRange(7), 10.0f);
}

TEST(CDspContextTest, SpotLights) {
  // The cone is the full angle. At 2 pi a spot covers all directions and is stored and counted as
  // a point light; the last case, half a radian narrower, remains a spot.
  struct Case {
    float cone, softEdge;
    bool point;
  } cases[] = {{2 * kContextTestPi, 0.0f, true},
               {kContextTestPi / 2, 0.1f, false},
               {2 * kContextTestPi - 0.5f, 1.0f, false}};
  for (const Case& k : cases) {
    CDspContext c;
    CDspSpotLight spot;
    // The direction (0, 0, -4) is deliberately not of unit length; the registers must hold (0, 0,
    // -1).
    spot.Set(kWhite, {1, 2, 3}, {0, 0, -4}, 10.0f, 1.0f, k.cone, k.softEdge, 0.75f);
    c.AddLight(spot);
    EXPECT_EQ(c.GetLightCount(), 1);
    EXPECT_EQ(c.GetPointLightCount(), k.point ? 1 : 0) << k.cone;
    ExpectVector(c.GetLightsA()[0], 1, 2, 3, 0.01f);
    if (k.point) {
      ExpectVector(c.GetLightsB()[0], 0, 0, 0, 0);
      ExpectVector(c.GetLightsB()[1], -1, 0, 1, 0);
    } else {
      ExpectVector(c.GetLightsB()[0], 0, 0, -1, 0);
      // For a cone of pi / 2 and an edge of 0.1 the cosines are 0.7071 and 0.6330, so the scale is
      // 1 / 0.0741, about 13.5. The shader gets a factor and need not divide.
      const float inner = std::cos(k.cone / 2);
      ExpectVector(c.GetLightsB()[1], inner, 1.0f / (inner - std::cos(k.cone / 2 + k.softEdge)), 0.75f, 0);
    }
  }
  CDspSpotLight wide;
  wide.cone = 2 * kContextTestPi;
  CDspLight as;
  // The return value tells whether the conversion took place; only then is the output light
  // meaningful.
  EXPECT_TRUE(wide.ToPointLight(as));
  EXPECT_EQ(as.type, 2);
  wide.cone = 1.0f;
  EXPECT_FALSE(wide.ToPointLight(as));
  // A ninth spot light is dropped too.
  CDspContext full;
  CDspSpotLight reaching;
  // A new spot has range 0 and AddLight does not keep such a light, so without this line the count
  // would stay 0.
  reaching.range = 10.0f;
  for (int i = 0; i < 9; ++i) full.AddLight(reaching);
  EXPECT_EQ(full.GetLightCount(), 8);
  EXPECT_EQ(full.GetPointLightCount(), 0);
}

TEST(CDspContextTest, FogVolumeRecordAndPacking) {
  const float color[3] = {0.25f, 0.5f, 0.75f};
  FogVolume v;
  v.Set({4, 5, 6}, {10, 20, 30}, 3 * kContextTestPi / 2, 2.0f, color, 8.0f);
  CDspContext c;
  c.AddFogVolume(v);
  ASSERT_EQ(c.GetFogVolumeCount(), 1);
  const CMatVector4* r = c.GetFogVolumeRegisters();
  // Register 0 holds the horizontal part of the box, centre x and z, then size x and z. The
  // vertical centre and size open register 1, followed by the negated angle.
  ExpectVector(r[0], 4, 6, 10, 30);
  EXPECT_FLOAT_EQ(r[1].x, 5);
  EXPECT_FLOAT_EQ(r[1].y, 20);
  EXPECT_NEAR(r[1].z, kContextTestPi / 2, 1e-5f);  // -3 pi / 2 wrapped
  EXPECT_FLOAT_EQ(r[1].w, 10.0f);                  // max(distance, 0) + height offset
  ExpectVector(r[2], 0.25f, 0.5f, 0.75f, 0.125f);
  // There is room for one volume and the first one added stays; the size of 1 would show if the
  // second had replaced it.
  FogVolume second = v;
  second.size = {1, 1, 1};
  c.AddFogVolume(second);  // dropped
  EXPECT_EQ(c.GetFogVolumeCount(), 1);
  EXPECT_FLOAT_EQ(c.GetFogVolumeRegisters()[0].x, 4);
  FogVolume negative = v;
  negative.distance = -2.0f;
  CDspContext d;
  d.AddFogVolume(negative);
  // The negative distance counts as 0 here, leaving just the height offset of 2.
  EXPECT_FLOAT_EQ(d.GetFogVolumeRegisters()[1].w, 2.0f);
  // A ramp of no width, a negative one or NaN packs the floor's reciprocal, never an infinity.
  for (float ramp : {0.0f, -2.0f, 5e-5f, std::nanf("")}) {
    FogVolume cleared = v;
    cleared.distance = ramp;
    CDspContext e;
    e.AddFogVolume(cleared);
    EXPECT_FLOAT_EQ(e.GetFogVolumeRegisters()[2].w, 1.0f / 1e-4f) << ramp;
  }

  FogVolume link, copy;
  copy.next = &link;
  copy.Copy(v);
  EXPECT_EQ(copy.centre, v.centre);
  EXPECT_EQ(copy.distance, 8.0f);
  EXPECT_EQ(copy.color[2], 0.75f);
  EXPECT_EQ(copy.next, &link);  // the link is not copied
  // Reset gives a distance of 1, not 0, so a volume that is added straight after it packs a
  // reciprocal of 1.
  copy.Reset();
  EXPECT_EQ(copy.size, CMatVector3());
  EXPECT_EQ(copy.angle, 0.0f);
  EXPECT_EQ(copy.color[0], 1.0f);
  EXPECT_EQ(copy.color[1], 0.0f);
  EXPECT_EQ(copy.color[2], 1.0f);
  EXPECT_EQ(copy.distance, 1.0f);

  // A copied context carries everything.
  const CDspContext copied = c;
  EXPECT_EQ(copied.GetFogVolumeCount(), 1);
  EXPECT_FLOAT_EQ(copied.GetFogVolumeRegisters()[2].w, 0.125f);
}

// Stands in for the environment set with records for numbers 4 and 8 and none for others. The
// context hands out pointers to these members, so the object has to outlive its use there.
class FixtureEnvironment : public CDspEnvironmentSet {
 public:
  const CDspEnvironmentRecord* GetRecord(int number) const override {
    return number == 4 ? &cube : (number == 8 ? &other : nullptr);
  }
  // 0x70 is a marker address for comparison, not a texture, and must not be dereferenced. An
  // unknown key returns the caller's fallback.
  CDspTexture* FindLightMap(uint32_t key, CDspTexture* fallback) const override {
    return key == 7 ? reinterpret_cast<CDspTexture*>(0x70) : fallback;
  }
  CDspEnvironmentRecord cube, other;
};

TEST(CDspContextTest, EnvironmentRecordFollowsTheMode) {
  FixtureEnvironment environment;
  environment.cube.matrix.m[0][0] = 4;
  CDspContext c;
  c.SetEnvironmentSet(&environment);
  ASSERT_NE(c.GetEnvironmentRecord(), nullptr);
  EXPECT_EQ(c.GetEnvironmentRecord()->matrix.m[0][0], 4.0f);  // mode 4: the cube
  c.SetMode(8);
  EXPECT_EQ(c.GetEnvironmentRecord(), &environment.other);
  // A mode without a record yields null even though a set is attached, so callers must check the
  // pointer.
  c.SetMode(2);
  EXPECT_EQ(c.GetEnvironmentRecord(), nullptr);
  EXPECT_EQ(c.GetEnvironmentSet()->FindLightMap(3, nullptr), nullptr);
  const CDspLayerRecord layer;
  EXPECT_EQ(layer.transform[0], 1.0f);
  EXPECT_EQ(layer.secondTransform[2], 0.0f);
  EXPECT_EQ(layer.keyA, -1);
  EXPECT_EQ(layer.keyB, -1);
  // The context keeps the address: the copy below returns the same pointer. The record must
  // therefore live as long as the contexts that refer to it.
  c.SetLayerRecord(&layer);
  c.SetAnimationTime(2.5f);
  const CDspContext copy = c;
  EXPECT_EQ(copy.GetLayerRecord(), &layer);
  EXPECT_EQ(copy.GetAnimationTime(), 2.5f);
}

// Default spots (soft edge 0), hard-edged narrow cones and lights of no range reach the shaders finite:
// the edge has a floor and a light that reaches nothing is not kept.
TEST_F(DisplayTest, ContextLightsReachTheShadersFinite) {
  ASSERT_TRUE(MakeDisplay());
  // Kept is 1 or 0 for each of the two lights added per case, a spot and a point light of the same
  // range, so the expected count is twice that.
  struct Case {
    float range, cone, softEdge;
    int kept;
  } cases[] = {
      {10.0f, kContextTestPi / 2, 0.0f, 1},  // the default spot with a range
      {10.0f, 0.0f, 0.0f, 1},                // a cone of no width: 1 - cos(1e-4) is below float precision
      {10.0f, 1.0f, -0.5f, 1},               // a negative soft edge
      {0.0f, kContextTestPi / 2, 0.1f, 0},   // a new light has range 0
      {-3.0f, kContextTestPi / 2, 0.1f, 0},
      {std::nanf(""), kContextTestPi / 2, 0.1f, 0},
      {0.0f, 2 * kContextTestPi, 0.0f, 0},  // the full circle, drawn as a point light
  };
  for (const Case& k : cases) {
    CDspContext c;
    CDspSpotLight spot;
    spot.Set(kWhite, {1, 2, 3}, {0, -1, 0}, k.range, 1.0f, k.cone, k.softEdge, 1.0f);
    c.AddLight(spot);
    CDspLight point;
    InitPointLight({0, 0, 0}, kWhite, point, k.range, 1.0f, 0);
    c.AddPointLight(point);
    EXPECT_EQ(c.GetLightCount(), 2 * k.kept) << k.range << " " << k.cone;
    CShdPS_SingleColor ps;
    ASSERT_TRUE(ps.Apply(0, &c));
    const float(*pc)[4] = D3D9Rec::CurrentState()->pixelConstants;
    // Scans all 224 float constants of pixel shader model 3.0, so an infinity or NaN is found
    // wherever the light arrays are placed.
    for (int r = 0; r < 224; ++r)
      for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(std::isfinite(pc[r][i])) << "c" << r << " " << k.range << " " << k.cone;
    if (k.kept && k.cone < 2 * kContextTestPi) {
      // The spot's scale is 1 / (cos(c / 2) - cos(c / 2 + max(edge, 1e-4))).
      const double inner = std::cos(double(k.cone) / 2);
      const double expected =
          1.0 / (inner - std::cos(double(k.cone) / 2 + std::max(double(k.softEdge), 1e-4)));
      // The tolerance is relative, since the scale ranges from about 14142 for the default cone to
      // about 2e8 for the cone of no width.
      EXPECT_NEAR(c.GetLightsB()[1].y, expected, std::abs(expected) * 1e-5) << k.cone;
    }
  }
}

TEST_F(DisplayTest, ContextUploadsPaletteAndFogVolumes) {
  ASSERT_TRUE(MakeDisplay());
  // A bone is 12 floats, three registers of four. The value 100 * bone + index tells where each
  // uploaded float came from.
  float bones[3][12];
  for (int b = 0; b < 3; ++b)
    for (int i = 0; i < 12; ++i) bones[b][i] = float(b * 100 + i);
  // The palette picks bones through this list: entry 0 is bone 2 and entry 1 is bone 0. Bone 1
  // must not be uploaded.
  const uint16_t indices[2] = {2, 0};
  CDspSkinningPalette palette;
  palette.indices = indices;
  palette.count = 2;
  palette.matrices = &bones[0][0];
  CDspContext c;
  c.SetSkinningPalette(&palette);
  Log().Clear();
  c.UploadSkinningPalette(20);
  ASSERT_EQ(Log().Count(D3D9Rec::Op::SetVertexShaderConstantF), 2u);
  // This points at the recorder's live state, so the same pointer also shows the fog upload
  // further down.
  const float(*vc)[4] = D3D9Rec::CurrentState()->vertexConstants;
  EXPECT_EQ(vc[20][0], 200.0f);  // bone 2 at the first register
  EXPECT_EQ(vc[22][3], 211.0f);
  EXPECT_EQ(vc[23][0], 0.0f);  // bone 0 at first + 3
  EXPECT_EQ(vc[25][3], 11.0f);
  Log().Clear();
  // A bone needs three registers, here 254 to 256, but the last of the 256 is 255. Even the first
  // bone is not written in part.
  c.UploadSkinningPalette(254);  // past the registers: nothing goes up
  EXPECT_EQ(Log().Count(D3D9Rec::Op::SetVertexShaderConstantF), 0u);

  FogVolume v;
  v.Reset();
  c.AddFogVolume(v);
  c.UploadFogVolumes(40);
  EXPECT_EQ(vc[42][3], 1.0f);  // 1 / distance
  EXPECT_EQ(vc[42][0], 1.0f);  // colour red
}

}  // namespace
