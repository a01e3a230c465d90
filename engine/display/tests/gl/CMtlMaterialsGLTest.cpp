// The CMtl families drawn on the GL face: a fixture scene (a directional light towards the quads, two
// context colours) read back at chosen pixels against the families' formulas computed here; each test
// saves its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/FogVolume.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/mtl/CMtlMaterialCallbacks.h"
#include "engine/display/mtl/CMtlMaterialModifier.h"
#include "engine/display/mtl/CMtlMaterialShowMip.h"
#include "engine/display/mtl/CMtlSkinLayered.h"
#include "engine/display/mtl/CMtlTangentNormalLayered.h"
#include "engine/display/mtl/MtlMaterialFunctions.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/MtlTestSupport.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/display/tests/gl/GLViewTest.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace mtl_gl {

constexpr int kWidth = 96, kHeight = 64;

// A size x size DDS of one ARGB colour per mip level (levels halve down to 1).
std::string MtlGLDds(const std::vector<uint32_t>& levelColors, uint32_t size) {
  DdsWriter::Header header;
  header.width = header.height = size;
  header.mipCount = uint32_t(levelColors.size());
  std::vector<uint8_t> texels;
  for (uint32_t level = 0, s = size; level < levelColors.size(); ++level, s = std::max(1u, s / 2))
    for (uint32_t i = 0; i < s * s; ++i)
      texels.insert(texels.end(), reinterpret_cast<const uint8_t*>(&levelColors[level]),
                    reinterpret_cast<const uint8_t*>(&levelColors[level]) + 4);
  return DdsWriter::Build(header, texels);
}

using MtlGLQuad = mtl_test::QuadMesh;
using mtl_test::Files;
using mtl_test::StdQuad;

// A packed 32-byte quad: normal (0, 0, -1), tangent x, binormal y, ambient factor 1, coordinates -1..1;
// mirrored swaps left and right, so the quad faces away; secondSetReversed runs the second coordinate set
// from right to left, so that a draw reading the wrong set shows it.
MtlGLQuad* MtlPackedQuad(float l, float t, float r, float b, float z, bool mirrored = false,
                         bool secondSetReversed = false) {
  if (mirrored) std::swap(l, r);
  auto* v = new CDspCompressed32ByteVertices(4, 0);
  struct Row {
    float x, y, z;
    uint32_t normal, tangent;
    int16_t u0, v0, u1, v1;
    uint32_t binormal;
  };
  static_assert(sizeof(Row) == 32);
  // 0xAARRGGBB with x in blue, y in green, z in red, each as 2c - 1.
  const uint32_t normal = 0xFF008080, tangent = 0xFF8080FF, binormal = 0xFF80FF80;
  const int16_t lo = -32767, hi = 32767;
  const int16_t ul = mirrored ? hi : lo, ur = mirrored ? lo : hi;
  const int16_t sl = secondSetReversed ? ur : ul, sr = secondSetReversed ? ul : ur;
  const Row rows[4] = {{l, t, z, normal, tangent, ul, lo, sl, lo, binormal},
                       {r, t, z, normal, tangent, ur, lo, sr, lo, binormal},
                       {l, b, z, normal, tangent, ul, hi, sl, hi, binormal},
                       {r, b, z, normal, tangent, ur, hi, sr, hi, binormal}};
  void* data = nullptr;
  v->Lock(&data);
  std::memcpy(data, rows, sizeof(rows));
  v->Unlock();
  return new MtlGLQuad(v);
}

uint32_t MtlRgb(float r, float g, float b) {
  auto c = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

class MtlMaterialsGLTest : public GLViewTest {
 protected:
  MtlMaterialsGLTest() : GLViewTest(kWidth, kHeight) {}
  void SetUp() override {
    GLViewTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    display->AddMaterialCallbacks(&factory);
    mtl_test::SetIdentityCamera();
    // The fixture's lights: the sun shines along +z onto the quads, whose normals face -z.
    CDspDirectionalLight sun;
    sun.Set(CMatVector3(0, 0, 1), kSun);
    lit.SetDirectionalLight(sun);
    lit.SetColor(kColor0, 0);
    lit.SetColor(kColor1, 1);
    unlit.SetColor(kColor0, 0);
    unlit.SetColor(kColor1, 1);
  }
  void TearDown() override {
    if (CDspMain::Get()) CDspMain::Get()->RemoveMaterialCallbacks(&factory);
    GLViewTest::TearDown();
  }
  std::unique_ptr<CDspMaterial> Make(const CMaterialStreamWriter& writer) {
    const std::vector<uint8_t> bytes = writer.Write();
    CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
    return std::unique_ptr<CDspMaterial>(CDspMaterial::Read(stream));
  }
  // Ambient of a normal with y = 0: colour 1 + 0.5 (colour 0 - colour 1).
  float Ambient(int channel) const { return kColor1[channel] + 0.5f * (kColor0[channel] - kColor1[channel]); }

  static constexpr float kSun[3] = {0.25f, 0.25f, 0.25f};
  static constexpr float kColor0[3] = {0.3f, 0.2f, 0.1f};
  static constexpr float kColor1[3] = {0.1f, 0.2f, 0.3f};
  CMtlMaterialCallbacks factory;
  CDspContext lit, unlit;
};

TEST_F(MtlMaterialsGLTest, MPDiffuseIsTheTexelTimesLightAndAmbient) {
  Files()["d.dds"] = MtlGLDds({0xFF40A0C0}, 4);
  std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(0x6D64).AddTexture(kDspCodeDiffuse, "d.dds"));
  ASSERT_NE(m, nullptr);
  view->Clear(3, 0xFF000000);
  std::unique_ptr<MtlGLQuad> quad(StdQuad(-1, 1, 1, -1, 0.5f));
  CDspMesh::Draw(m.get(), view, quad.get(), &lit, CMatMatrix43(), nullptr);
  const float texel[3] = {0x40 / 255.0f, 0xA0 / 255.0f, 0xC0 / 255.0f};
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = texel[i] * (2.0f * kSun[i] + Ambient(i));
  EXPECT_TRUE(PixelNear(Finish(), kWidth, 48, 32, MtlRgb(c[0], c[1], c[2]), 4));
}

TEST_F(MtlMaterialsGLTest, UnshadedLayeredWithAHalfLayerShowsTheDiffuse) {
  Files()["d.dds"] = MtlGLDds({0xFF40A0C0}, 4);
  Files()["layer.dds"] = MtlGLDds({0xFF808080}, 4);
  std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(0x6D6C)
                                             .AddTexture(kDspCodeDiffuse, "d.dds")
                                             .AddTexture(kDspCodeConstant1, "layer.dds"));
  view->Clear(3, 0xFF000000);
  std::unique_ptr<MtlGLQuad> quad(StdQuad(-1, 1, 1, -1, 0.5f));
  // Lights change nothing for the unshaded members.
  CDspMesh::Draw(m.get(), view, quad.get(), &lit, CMatMatrix43(), nullptr);
  const float layer = 2.0f * 0x80 / 255.0f;
  EXPECT_TRUE(PixelNear(Finish(), kWidth, 48, 32,
                        MtlRgb(0x40 / 255.0f * layer, 0xA0 / 255.0f * layer, 0xC0 / 255.0f * layer), 3));
}

TEST_F(MtlMaterialsGLTest, BlendedMemberMixesHalfWithTheBackground) {
  Files()["d.dds"] = MtlGLDds({0xFFFFFFFF}, 4);
  Files()["alpha.dds"] = MtlGLDds({0x80000000}, 4);
  std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(0x6D62)
                                             .AddTexture(kDspCodeDiffuse, "d.dds")
                                             .AddTexture(kDspCodeConstant1, "alpha.dds"));
  view->Clear(3, 0xFF0000FF);
  std::unique_ptr<MtlGLQuad> quad(StdQuad(-1, 1, 1, -1, 0.5f));
  CDspMesh::Draw(m.get(), view, quad.get(), &lit, CMatMatrix43(), nullptr);
  const float a = 0x80 / 255.0f;
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = 2.0f * kSun[i] + Ambient(i);
  EXPECT_TRUE(PixelNear(Finish(), kWidth, 48, 32, MtlRgb(a * c[0], a * c[1], a * c[2] + (1 - a)), 4));
}

TEST_F(MtlMaterialsGLTest, TransparentMonoColourAddsOverTheBackground) {
  Files()["d.dds"] = MtlGLDds({0x80FFFFFF}, 4);
  std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(0x746D)
                                             .AddTexture(kDspCodeDiffuse, "d.dds")
                                             .AddColor(kDspCodeConstant1, 1.0f, 0.5f, 0.0f)
                                             .AddScalar(kDspCodeConstant2, 0.5f)
                                             .AddChoice(1));
  view->Clear(3, 0xFF000040);
  std::unique_ptr<MtlGLQuad> quad(StdQuad(-1, 1, 1, -1, 0.5f));
  CDspMesh::Draw(m.get(), view, quad.get(), &lit, CMatMatrix43(), nullptr);
  // Seen face on (f = 1): texel x texel alpha x alpha factor x colour, added.
  const float k = (0x80 / 255.0f) * 0.5f;
  EXPECT_TRUE(PixelNear(Finish(), kWidth, 48, 32, MtlRgb(k, 0.5f * k, 0x40 / 255.0f), 4));
}

TEST_F(MtlMaterialsGLTest, TwoSidedDiffuseSpecularDrawsItsBackFace) {
  Files()["d.dds"] = MtlGLDds({0xFF80C040}, 4);
  std::unique_ptr<CDspMaterial> oneSided =
      Make(CMaterialStreamWriter(0x6461).AddTexture(kDspCodeDiffuse, "d.dds"));
  std::unique_ptr<CDspMaterial> twoSided =
      Make(CMaterialStreamWriter(0x6461).AddTexture(kDspCodeDiffuse, "d.dds").SetFlags(1));
  view->Clear(3, 0xFF000000);
  std::unique_ptr<MtlGLQuad> left(MtlPackedQuad(-1, 1, 0, -1, 0.5f, true)),
      right(MtlPackedQuad(0, 1, 1, -1, 0.5f, true));
  CDspMesh::Draw(oneSided.get(), view, left.get(), &unlit, CMatMatrix43(), nullptr);
  oneSided->EndPasses(1, false);
  CDspMesh::Draw(twoSided.get(), view, right.get(), &unlit, CMatMatrix43(), nullptr);
  twoSided->EndPasses(1, false);
  EXPECT_EQ(CDspRenderStateDX9::Get()->GetCullMode(), 2);
  const std::vector<uint32_t> pixels = Finish();
  // No light: the albedo times the ambient (normal y = 0) times the ambient factor 1.
  const float texel[3] = {0x80 / 255.0f, 0xC0 / 255.0f, 0x40 / 255.0f};
  EXPECT_TRUE(PixelNear(pixels, kWidth, 20, 32, 0x000000, 2));  // culled
  EXPECT_TRUE(PixelNear(pixels, kWidth, 70, 32,
                        MtlRgb(texel[0] * Ambient(0), texel[1] * Ambient(1), texel[2] * Ambient(2)), 4));
}

TEST_F(MtlMaterialsGLTest, LayeredWithAnOpaqueOverlayShowsTheOverlay) {
  Files()["d.dds"] = MtlGLDds({0xFF0000FF}, 4);
  Files()["n.dds"] = MtlGLDds({0x80008000}, 4);  // x = y = 0: the surface normal
  Files()["o.dds"] = MtlGLDds({0xFFC08040}, 4);
  std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(0x6D6E)
                                             .AddTexture(kDspCodeDiffuse, "d.dds")
                                             .AddTexture(kMtlCodeNormals, "n.dds")
                                             .AddTexture(kDspCodeConstant1, "o.dds")
                                             .SetFlags(1));
  view->Clear(3, 0xFF000000);
  std::unique_ptr<MtlGLQuad> quad(MtlPackedQuad(-1, 1, 1, -1, 0.5f));
  CDspMesh::Draw(m.get(), view, quad.get(), &unlit, CMatMatrix43(), nullptr);
  const float o[3] = {0xC0 / 255.0f, 0x80 / 255.0f, 0x40 / 255.0f};
  EXPECT_TRUE(PixelNear(Finish(), kWidth, 48, 32,
                        MtlRgb(o[0] * Ambient(0), o[1] * Ambient(1), o[2] * Ambient(2)), 4));
}

// The layered tangent-normal material on a packed mesh under the sun: a texture red on its left half and
// green on its right, read through the first coordinate set (the second runs the other way), and a normal
// map whose four channels all differ, x in alpha and y in green. Each half against albedo x (2 sun N.L +
// ambient(n.y)), with n built from the map in the quad's tangent frame.
TEST_F(MtlMaterialsGLTest, TangentNormalMeshReadsItsTextureSetAndNormalChannels) {
  DdsWriter::Header header;
  header.width = header.height = 4;
  std::vector<uint8_t> texels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t c = x < 2 ? 0xFFE04020 : 0xFF30C060;
      texels.insert(texels.end(), reinterpret_cast<const uint8_t*>(&c),
                    reinterpret_cast<const uint8_t*>(&c) + 4);
    }
  Files()["halves.dds"] = DdsWriter::Build(header, texels);
  const uint32_t normalTexel = 0xA6204DE0;  // a 0xA6 (x 0.30), r 0x20, g 0x4D (y -0.40), b 0xE0
  Files()["n.dds"] = MtlGLDds({normalTexel}, 4);
  std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(0x6D6E)
                                             .AddTexture(kDspCodeDiffuse, "halves.dds")
                                             .AddTexture(kMtlCodeNormals, "n.dds")
                                             .AddColor(kDspCodeSpecular, 0.0f, 0.0f, 0.0f));
  ASSERT_NE(m, nullptr);
  view->Clear(3, 0xFF000000);
  std::unique_ptr<MtlGLQuad> quad(MtlPackedQuad(-1, 1, 1, -1, 0.5f, false, true));
  CDspMesh::Draw(m.get(), view, quad.get(), &lit, CMatMatrix43(), nullptr);
  const std::vector<uint32_t> pixels = Finish();
  // The quad's frame as packed (each byte 2c - 1): tangent, binormal and normal.
  auto unpack = [](uint32_t v, int shift) { return 2.0f * float((v >> shift) & 255) / 255.0f - 1.0f; };
  const float frame[3][3] = {{unpack(0xFF8080FF, 0), unpack(0xFF8080FF, 8), unpack(0xFF8080FF, 16)},
                             {unpack(0xFF80FF80, 0), unpack(0xFF80FF80, 8), unpack(0xFF80FF80, 16)},
                             {unpack(0xFF008080, 0), unpack(0xFF008080, 8), unpack(0xFF008080, 16)}};
  const float x = unpack(normalTexel, 24), y = unpack(normalTexel, 8);
  const float w = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y));
  float n[3];
  for (int i = 0; i < 3; ++i) n[i] = x * frame[0][i] + y * frame[1][i] + w * frame[2][i];
  const float nl = std::max(0.0f, -n[2]);  // the sun shines along +z: towards the light is -z
  for (const auto& half : {std::pair<int, uint32_t>{20, 0xE04020}, {76, 0x30C060}}) {
    float c[3];
    for (int i = 0; i < 3; ++i) {
      const float albedo = float((half.second >> (16 - 8 * i)) & 255) / 255.0f;
      const float ambient = kColor1[i] + (0.5f * n[1] + 0.5f) * (kColor0[i] - kColor1[i]);
      c[i] = albedo * (2.0f * kSun[i] * nl + ambient);
    }
    EXPECT_TRUE(PixelNear(pixels, kWidth, half.first, 32, MtlRgb(c[0], c[1], c[2]), 4));
  }
}

TEST_F(MtlMaterialsGLTest, SkinUnderContextColoursOnlyIsAmbientTimesAlbedo) {
  Files()["d.dds"] = MtlGLDds({0xFFE0A080}, 4);
  Files()["n.dds"] = MtlGLDds({0x80008000}, 4);
  Files()["t.dds"] = MtlGLDds({0xFF808080}, 4);
  CDspStdTexture diffuse("d.dds", 0, 0, 26), normal("n.dds", 0, 0, 26), translucency("t.dds", 0, 0, 26);
  // Built in code, as the visual soldiers build it.
  CMtlSkinLayered skin(&diffuse, &normal, &translucency);
  view->Clear(3, 0xFF000000);
  std::unique_ptr<MtlGLQuad> quad(MtlPackedQuad(-1, 1, 1, -1, 0.5f));
  CDspMesh::Draw(&skin, view, quad.get(), &unlit, CMatMatrix43(), nullptr);
  const float a[3] = {0xE0 / 255.0f, 0xA0 / 255.0f, 0x80 / 255.0f};
  EXPECT_TRUE(PixelNear(Finish(), kWidth, 48, 32,
                        MtlRgb(a[0] * Ambient(0), a[1] * Ambient(1), a[2] * Ambient(2)), 4));
}

TEST_F(MtlMaterialsGLTest, ShowMipOfA256DiffuseOn64PixelsShowsLevelThree) {
  Files()["big.dds"] = MtlGLDds({0xFF000000}, 256);
  const std::vector<uint32_t> levels = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF};
  Files()["mips.dds"] = MtlGLDds(levels, 16);
  CDspStdTexture big("big.dds", 0, 0, 26), mips("mips.dds", 0, 0, 26);
  CMtlTangentNormalLayered wrapped(&big, nullptr, nullptr);
  CMtlMaterialShowMip showMip(&wrapped, &mips);
  view->Clear(3, 0xFF000000);
  // 64 pixels wide and high: 256 texels over 64 pixels, level 0.5 log2(16) + 1 = 3.
  std::unique_ptr<MtlGLQuad> quad(MtlPackedQuad(-1, 1, -1 + 2.0f * 64 / kWidth, -1, 0.5f));
  CDspMesh::Draw(&showMip, view, quad.get(), &unlit, CMatMatrix43(), nullptr);
  EXPECT_TRUE(PixelNear(Finish(), kWidth, 30, 30, levels[3] & 0xFFFFFF, 3));
}

TEST_F(MtlMaterialsGLTest, ModifierWithColourMaskZeroDrawsNothingAndRestoresTheMask) {
  Files()["d.dds"] = MtlGLDds({0xFFFFFFFF}, 4);
  std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(0x6D75).AddTexture(kDspCodeDiffuse, "d.dds"));
  CMtlMaterialModifierParams params;
  params.flags = CMtlMaterialModifierParams::kColorWriteMask;
  params.colorWriteMask = 0;
  CMtlMaterialModifier modifier(m.get(), params);
  view->Clear(3, 0xFF204060);
  CDspRenderStateDX9::Get()->SetColorWriteMask(0xF);
  std::unique_ptr<MtlGLQuad> left(StdQuad(-1, 1, 0, -1, 0.5f)), right(StdQuad(0, 1, 1, -1, 0.5f));
  CDspMesh::Draw(&modifier, view, left.get(), &unlit, CMatMatrix43(), nullptr);
  EXPECT_EQ(CDspRenderStateDX9::Get()->GetColorWriteMask(), 0xFu);
  // The same material unwrapped draws.
  CDspMesh::Draw(m.get(), view, right.get(), &unlit, CMatMatrix43(), nullptr);
  const std::vector<uint32_t> pixels = Finish();
  EXPECT_TRUE(PixelNear(pixels, kWidth, 20, 32, 0x204060, 2));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 70, 32, 0xFFFFFF, 2));
}

TEST_F(MtlMaterialsGLTest, AFogVolumeFogsALitMeshByItsDepthInsideTheBox) {
  Files()["d.dds"] = MtlGLDds({0xFF40A0C0}, 4);
  std::unique_ptr<CDspMaterial> m = Make(CMaterialStreamWriter(0x6D64).AddTexture(kDspCodeDiffuse, "d.dds"));
  ASSERT_NE(m, nullptr);
  // A box from the corner (-10, -10, 0.2) of 20 x 20 x 10: clear up to 0.1 inside, full 0.4 further in. The
  // quads face the near side at depths 0.1 (outside), 0.5 (half through the ramp) and 0.9 (past it), so that
  // the amount is the same at their four corners.
  FogVolume volume;
  const float fog[3] = {0.2f, 0.6f, 0.4f};
  volume.Set(CMatVector3(20, 20, 10), CMatVector3(-10, -10, 0.2f), 0.0f, 0.1f, fog, 0.4f);
  lit.AddFogVolume(volume);
  view->Clear(3, 0xFF000000);
  const struct {
    float left, right, z;
    int x;
    float amount;
  } quads[] = {
      {-1, -1 / 3.0f, 0.1f, 16, 0.0f}, {-1 / 3.0f, 1 / 3.0f, 0.5f, 48, 0.5f}, {1 / 3.0f, 1, 0.9f, 80, 1.0f}};
  for (const auto& q : quads) {
    std::unique_ptr<MtlGLQuad> quad(StdQuad(q.left, 1, q.right, -1, q.z));
    CDspMesh::Draw(m.get(), view, quad.get(), &lit, CMatMatrix43(), nullptr);
  }
  const std::vector<uint32_t> pixels = Finish();
  const float texel[3] = {0x40 / 255.0f, 0xA0 / 255.0f, 0xC0 / 255.0f};
  for (const auto& q : quads) {
    float c[3];
    for (int i = 0; i < 3; ++i) {
      const float shaded = texel[i] * (2.0f * kSun[i] + Ambient(i));
      c[i] = shaded + (fog[i] - shaded) * q.amount;
    }
    EXPECT_TRUE(PixelNear(pixels, kWidth, q.x, 32, MtlRgb(c[0], c[1], c[2]), 4)) << q.z;
  }
}

}  // namespace mtl_gl
