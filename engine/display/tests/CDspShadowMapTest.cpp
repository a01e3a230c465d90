// Shadow maps on the recording device: jitter scale and texture, fitting, the projector, the caster.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspShadowCasterMaterial.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspShadowMapDX9.h"
#include "engine/display/tests/DisplayFixture.h"

namespace {

// The volume of a camera looking along +z whose corners span the cube -5..5.
CDspViewFrustum ShadowTestCube() {
  CDspViewFrustum q;
  // Both ends go round the square in the same order, so corners i and 4 + i are the two ends of
  // one side edge and differ in z alone.
  const float xy[4][2] = {{-5, -5}, {-5, 5}, {5, 5}, {5, -5}};
  for (int i = 0; i < 4; ++i) {
    q.corners[i] = CMatVector3(xy[i][0], xy[i][1], -5);
    q.corners[4 + i] = CMatVector3(xy[i][0], xy[i][1], 5);
  }
  return q;
}

// Every test gets a fresh 1024 x 1024 map, and a failed assertion in SetUp keeps the test body
// from running with a null map.
class ShadowMapTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    map.reset(display->CreateShadowMap(1024, 1024));
    ASSERT_NE(map, nullptr);
  }
  void TearDown() override {
    // The map goes first, in the reverse order of SetUp, so that it is destroyed while the display
    // it was created from is still there.
    map.reset();
    DisplayTest::TearDown();
  }
  std::unique_ptr<CDspShadowMapDX9> map;
};

}  // namespace

TEST_F(ShadowMapTest, JitterScaleBiasAndTextures) {
  const CMatVector4& s = map->GetJitterScale();
  // The jitter texture is 32 texels wide, so it repeats 1024 / 32 = 32 times across the map.
  EXPECT_EQ(s.x, 32.0f);
  EXPECT_EQ(s.y, 32.0f);
  // This is 5 / 1024, an offset of five map texels.
  EXPECT_EQ(s.z, 0.0048828125f);
  EXPECT_EQ(s.w, 0.0048828125f);
  map->Fit(ShadowTestCube());
  const float(&b)[4][4] = map->GetTextureBias().m;
  // Half of the -1..1 range plus half a texel: 0.5 + 0.5 / 1024 = 0.50048828125.
  EXPECT_EQ(b[3][0], 0.50048828125f);
  EXPECT_EQ(b[3][1], 0.50048828125f);
  EXPECT_EQ(b[3][2], 0.0f);
  EXPECT_EQ(b[3][3], 1.0f);
  // The negative scale turns y over, since clip space counts y upwards and texture rows run
  // downwards.
  EXPECT_EQ(b[1][1], -0.5f);
  ASSERT_NE(map->GetRenderTarget(), nullptr);
  EXPECT_EQ(map->GetRenderTarget()->GetDescription().formatCode, 16);
  ASSERT_NE(map->GetView(), nullptr);
}

TEST_F(ShadowMapTest, JitterIsFixedAndFitsItsLock) {
  // The three values fit v * 127 + 128, so -1..1 covers 1..255 and the byte 0 is not used.
  EXPECT_EQ(CDspShadowMap::JitterByte(-1), 1);
  EXPECT_EQ(CDspShadowMap::JitterByte(0), 128);
  EXPECT_EQ(CDspShadowMap::JitterByte(1), 255);
  // 32 x 32 texels in 4 slices of 4 bytes each: a row takes 128 bytes and a slice 128 * 32.
  std::vector<uint8_t> a(32 * 32 * 4 * 4), b(a.size());
  CDspShadowMap::FillJitter(a.data(), 128, 128 * 32, 32, 4);
  // A second fill must give the same bytes, so the jitter may not depend on any state carried over
  // from the first call.
  CDspShadowMap::FillJitter(b.data(), 128, 128 * 32, 32, 4);
  EXPECT_EQ(a, b);
  // The texture holds the same bytes in the 32-bit format (written within the lock under ASan).
  CDspTexture* jitter = map->GetJitterTexture();
  ASSERT_NE(jitter, nullptr);
  EXPECT_EQ(jitter->GetDescription().formatCode, 0);
  CDspTextureLock lock;
  ASSERT_TRUE(jitter->Lock(&lock, true));
  ASSERT_NE(lock.bits, nullptr);
  // Rows are compared one at a time because the lock's pitches may be larger than the 128 and 4096
  // bytes of the packed buffer.
  for (uint32_t k = 0; k < 4; ++k)
    for (uint32_t y = 0; y < 32; ++y)
      ASSERT_EQ(std::memcmp(lock.bits + size_t(k) * lock.slicePitch + size_t(y) * lock.pitch,
                            a.data() + size_t(k) * 128 * 32 + size_t(y) * 128, 128),
                0);
  jitter->Unlock();
  map->SetJitterSize();  // rebuilt the same
  // The texture is asked for again, as the pointer taken before the rebuild may no longer be
  // valid.
  ASSERT_TRUE(map->GetJitterTexture()->Lock(&lock, true));
  EXPECT_EQ(std::memcmp(lock.bits, a.data(), 128), 0);
  map->GetJitterTexture()->Unlock();
}

TEST_F(ShadowMapTest, FitsTheCubeOrthographically) {
  map->SetLightDirection(CMatVector3(0, -1, 0));
  map->Fit(ShadowTestCube());
  const float(&p)[4][4] = map->GetLightProjection().m;
  // The cube is 10 wide, and an orthographic scale is 2 / width.
  EXPECT_FLOAT_EQ(p[0][0], 2.0f / 10);
  EXPECT_FLOAT_EQ(p[1][1], 2.0f / 10);
  // near -6, far 6
  EXPECT_FLOAT_EQ(p[2][2], 1.0f / 12);
  // This is near / (near - far) = 0.5, so a point at view depth 0 gets depth 0.5.
  EXPECT_FLOAT_EQ(p[3][2], -6.0f / -12.0f);
  EXPECT_EQ(p[3][3], 1.0f);
  // The projector is the transpose of (view-projection x bias).
  const CMatMatrix44 expected = map->GetView()->GetParameters().viewProjection * map->GetTextureBias();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(map->GetProjector().m[i][j], expected.m[j][i]);
  // The cube's centre lands in the middle of the map.
  const CMatVector4 centre = CMatVector4(0, 0, 0, 1) * expected;
  // The half texel of the bias is still in the result. An orthographic projection leaves w at 1,
  // so the division changes nothing here.
  EXPECT_NEAR(centre.x / centre.w, 0.5f + 0.5f / 1024, 1e-5f);
  EXPECT_NEAR(centre.y / centre.w, 0.5f + 0.5f / 1024, 1e-5f);
}

TEST_F(ShadowMapTest, LightAlongTheViewStaysFinite) {
  // Both lights are parallel to the viewing axis, where the cross product of the two directions is
  // zero and normalising it would give NaN.
  for (const CMatVector3& light : {CMatVector3(0, 0, 1), CMatVector3(0, 0, -1)}) {
    map->SetLightDirection(light);
    map->Fit(ShadowTestCube());
    for (const auto& row : map->GetProjector().m)
      for (float v : row) EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(map->GetLightProjection().m[0][0], 0.2f);
  }
}

TEST_F(ShadowMapTest, CasterMaterialAndList) {
  CDspShadowCaster caster;
  caster.subMesh = 2;
  // A value other than zero, to show that AddCaster clears the field in its list entry; it also
  // puts the map's own material there.
  caster.spare = 7;
  map->AddCaster(caster);
  ASSERT_EQ(map->GetCasters().size(), 1u);
  EXPECT_EQ(map->GetCasters()[0].material, map->GetCasterMaterial());
  EXPECT_EQ(map->GetCasters()[0].spare, 0u);
  CDspShadowCasterMaterial* material = map->GetCasterMaterial();
  EXPECT_EQ(material->GetTypeCode(), 0xF8F4);
  EXPECT_EQ(material->GetBlendMode(), 0u);
  const uint16_t indices[1] = {0};
  float bones[12] = {};
  CDspSkinningPalette palette{indices, 1, bones, 0};
  CDspContext context;
  context.SetSkinningPalette(&palette);
  // A skinning palette in the context adds the bit 0x8 to the result; with no context at all only
  // 0x1 is left.
  EXPECT_EQ(material->Apply(nullptr, &context, nullptr), 0x9u);
  EXPECT_EQ(material->Apply(nullptr, nullptr, nullptr), 0x1u);
  ASSERT_NE(CDspShadowCasterMaterialHandler::Current(), nullptr);
  EXPECT_EQ(CDspShadowCasterMaterialHandler::Current()->GetName(), "shadow_caster");
}
