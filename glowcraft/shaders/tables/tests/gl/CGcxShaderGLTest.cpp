// The generated texts on Mesa: every variant translates, compiles and links with a partner it is drawn
// with, and the pixel families draw what their blends say.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "glowcraft/base/CBaseInflatedBuffer.h"
#include "glowcraft/base/CBaseMemoryStreamIn.h"
#include "glowcraft/shaders/CShdPS_PtlAdd.h"
#include "glowcraft/shaders/CShdPS_PtlMultiply.h"
#include "glowcraft/shaders/CShdPS_PtlStandard.h"
#include "glowcraft/shaders/CShdVS_Emitter.h"
#include "glowcraft/shaders/CShdVS_EmitterCluster.h"
#include "glowcraft/shaders/CShdVS_Lightning.h"
#include "glowcraft/shaders/CShdVS_Orbiter.h"
#include "glowcraft/shaders/CShdVS_Trail.h"
#include "platform/d3d9/d3dx/D3DXShaderAsm.h"

// The GL drivers' own allocations rule out leak checks in this program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace glowcraft {
namespace {

// Width and height of the display and of both test textures. The sampled points 8 and 48 in the
// picture test rely on it: the quadrant border lies at 32, so they stay well clear of the edge.
constexpr int kSize = 64;

// Inflates a variant's stored shader text. The string is built from a plain char pointer, so it
// ends at the first zero byte and the inflated data has to contain one. The copy is made before
// the local buffer goes away.
std::string Text(const GcxShaderVariant& v) {
  CBaseMemoryStreamIn in(v.compressedText, v.compressedSize, false, false);
  const CBaseInflatedBuffer inflated(in);
  return std::string(reinterpret_cast<const char*>(inflated.GetData()));
}

// Inflates the assembly text, parses it and writes the program out as GLSL. The length passed to
// the parser is size() + 1, which counts the terminating zero. A parse error is recorded in the
// test with the parser's own message.
std::string Glsl(const GcxShaderVariant& v) {
  const std::string text = Text(v);
  D3DXShaderAsm::Program program;
  std::string error;
  EXPECT_TRUE(D3DXShaderAsm::Parse(text.c_str(), text.size() + 1, program, error)) << error;
  return D3DXShaderAsm::WriteGlsl(program);
}

// Linear search of a family's table by mask. An unknown mask fails the test but still yields the
// first entry, so callers get a valid reference and can carry on.
template <typename Family>
const GcxShaderVariant& VariantOf(uint32_t mask) {
  for (const GcxShaderVariant& v : Family::kVariants)
    if (v.mask == mask) return v;
  ADD_FAILURE() << "no variant " << mask;
  return Family::kVariants[0];
}

class GcxShaderGLTest : public ::testing::Test {
 protected:
  // The painter is built on the display, so the display has to start first. The frame is opened
  // here, so test bodies can draw at once.
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kSize, kSize);
    ASSERT_NE(display, nullptr);
    painter = std::make_unique<view_scene::Painter>(display);
    ASSERT_TRUE(display->BeginFrame());
  }
  void TearDown() override { StopDisplayOnGLFace(); }

  CDspMainDX9* display = nullptr;
  std::unique_ptr<view_scene::Painter> painter;
};

// The pixel variant a particle vertex variant is drawn with when it has every stage value that one reads.
uint32_t PixelPartner(uint32_t vertexMask) {
  // Maps vertex bits to the pixel bits that consume their outputs. Example: 0x407 gives 0x01, then
  // 0x3A, then 0x04, which is 0x3F in total.
  uint32_t mask = 0;
  if (vertexMask & 0x04) mask |= 0x01;
  // Both low bits are needed; 0x01 or 0x02 alone adds nothing to the pixel mask.
  if ((vertexMask & 0x03) == 0x03) mask |= 0x02 | 0x38;
  if (vertexMask & 0x400) mask |= 0x04;
  return mask;
}

// Links each vertex variant of one family with a standard pixel variant. Families that are not
// particles always get pixel mask 0.
template <typename Family>
void LinkEveryVertexVariant(bool particle, int& linked) {
  for (const GcxShaderVariant& v : Family::kVariants) {
    const uint32_t pixelMask = particle ? PixelPartner(v.mask) : 0;
    std::string log;
    EXPECT_TRUE(D3D9GL::BuildProgram(Glsl(v), Glsl(VariantOf<CShdPS_PtlStandard>(pixelMask)), &log))
        << "vertex " << v.mask << " with pixel " << pixelMask << ": " << log;
    // Counts attempts, including failed links, so the total checks the table sizes and not the
    // link results.
    ++linked;
  }
}

// The reverse pairing: builds an emitter vertex mask that supplies what the pixel variant reads.
// Example: pixel 0x3F leads to vertex 0x40F. The pixel bits 0x38 have no influence on the choice.
template <typename Family>
void LinkEveryPixelVariant(int& linked) {
  for (const GcxShaderVariant& v : Family::kVariants) {
    // This bit is set for every pairing, whatever the pixel mask.
    uint32_t vertexMask = 0x008;
    if (v.mask & 0x01) vertexMask |= 0x04;
    if (v.mask & 0x02) vertexMask |= 0x03;
    if (v.mask & 0x04) vertexMask |= 0x400;
    std::string log;
    EXPECT_TRUE(D3D9GL::BuildProgram(Glsl(VariantOf<CShdVS_Emitter>(vertexMask)), Glsl(v), &log))
        << "pixel " << v.mask << " with vertex " << vertexMask << ": " << log;
    ++linked;
  }
}

TEST_F(GcxShaderGLTest, EveryVariantCompilesAndLinksWithItsPartner) {
  int linked = 0;
  LinkEveryVertexVariant<CShdVS_Emitter>(true, linked);
  LinkEveryVertexVariant<CShdVS_Orbiter>(true, linked);
  LinkEveryVertexVariant<CShdVS_EmitterCluster>(true, linked);
  LinkEveryVertexVariant<CShdVS_Trail>(false, linked);
  LinkEveryVertexVariant<CShdVS_Lightning>(false, linked);
  LinkEveryPixelVariant<CShdPS_PtlStandard>(linked);
  LinkEveryPixelVariant<CShdPS_PtlAdd>(linked);
  LinkEveryPixelVariant<CShdPS_PtlMultiply>(linked);
  // The sum over all eight families. Adding or removing a variant in any table changes it, so this
  // number has to be updated along with the tables.
  EXPECT_EQ(linked, 1500);
}

// A vertex text that hands constants to the pixel stage: c0 colour 0, c1 colour 1, c2 fog, c3..c8 the
// light terms, the texture coordinates from the quad.
const char kStageVertexText[] =
    "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\n"
    "dcl_position o0\ndcl_color0 o1\ndcl_texcoord0 o2\ndcl_color1 o3\ndcl_texcoord1 o4\n"
    "dcl_texcoord2 o5\ndcl_texcoord3 o6\ndcl_texcoord4 o7\ndcl_texcoord5 o8\ndcl_texcoord6 o9\ndcl_texcoord7 "
    "o10\n"
    "mov o0, v0\nmov o1, c0\nmov o2, v1.xyxy\nmov o3, c1\nmov o4, c2\n"
    "mov o5, c3\nmov o6, c4\nmov o7, c5\nmov o8, c6\nmov o9, c7\nmov o10, c8\n";

struct Rgba {
  float r, g, b, a;
};

// Fills target with b and its top-left quadrant with a.
void PaintTexture(CDspMainDX9* display, view_scene::Painter& painter, CDspTexture& target, Rgba a, Rgba b) {
  const int plain = painter.Shader(false, view_scene::kPlainVertices);
  const int constant = painter.Shader(true, view_scene::kConstantPixels);
  CDspView* view = display->CreateTextureView(&target, CDspView::kOwnDepth, nullptr, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  CDspRenderStateDX9::Get()->SetColorWriteMask(15);  // the texels' alpha is what the families read
  CDspRenderStateDX9::Get()->SetBlendMode(0, 0, 0);
  CDspRenderStateDX9::Get()->SetDepthMode(6);
  CDspRenderStateDX9::Get()->SetCullMode(0);
  view_scene::Vertex quad[4];
  // The full rectangle goes first and the quadrant second; in the other order b would cover a.
  painter.Color(b.r, b.g, b.b, b.a);
  view_scene::Painter::Rectangle(quad, -1, 1, 1, -1);
  painter.Quad(view, quad, plain, constant);
  painter.Color(a.r, a.g, a.b, a.a);
  view_scene::Painter::Rectangle(quad, -1, 1, 0, 0);
  painter.Quad(view, quad, plain, constant);
  view->End(nullptr, true);
  view->Release();
}

// Packs three channels as 0xRRGGBB, clamping each to 0..1 first as the render target would.
// Example: {1.2, 0.5, -0.1} becomes 0xFF8000, since 127.5 rounds up to 128.
uint32_t Pack(const float rgb[3]) {
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    const float v = rgb[i] < 0 ? 0 : rgb[i] > 1 ? 1 : rgb[i];
    out = out << 8 | uint32_t(std::lround(v * 255.0f));
  }
  return out;
}

float Byte(float v) { return float(std::lround(v * 255.0f)) / 255.0f; }  // as the 8-bit texture holds it

// One picture to check. The family selects both the variant table and the formula for the expected
// colour, so blendMode has to be the one that formula describes.
struct PixelCase {
  const char* name;
  int family;  // 0 standard, 1 additive, 2 multiplicative
  uint32_t mask;
  int blendMode;
};

class GcxPixelPictureTest : public GcxShaderGLTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(GcxPixelPictureTest, DrawsItsBlendOverGrey) {
  const PixelCase& c = GetParam();
  // The two texture colours differ in alpha as well, so a family that ignores alpha would show.
  // The flat normal decodes to nearly (0, 0, 1), and its alpha of 0.4 weights the ambient colour.
  const Rgba texA{0.8f, 0.2f, 0.4f, 0.6f}, texB{0.2f, 0.6f, 0.9f, 1.0f}, flat{0.5f, 0.5f, 1.0f, 0.4f};
  CDspRendertargetTexture texture(kSize, kSize, 0, false, false);
  CDspRendertargetTexture normals(kSize, kSize, 0, false, false);
  PaintTexture(display, *painter, texture, texA, texB);
  PaintTexture(display, *painter, normals, flat, flat);
  const GcxShaderVariant& variant = c.family == 0   ? VariantOf<CShdPS_PtlStandard>(c.mask)
                                    : c.family == 1 ? VariantOf<CShdPS_PtlAdd>(c.mask)
                                                    : VariantOf<CShdPS_PtlMultiply>(c.mask);
  int vs = -1, ps = -1;
  ASSERT_TRUE(display->AssembleVertexShader(kStageVertexText, &vs));
  ASSERT_TRUE(display->AssemblePixelShader(Text(variant).c_str(), &ps));
  // Stage constants: colour 0, colour 1 (ambient), fog, directional direction (w of 2..4) and colour (w
  // of 5..7).
  const float colour0[4] = {0.9f, 0.7f, 0.5f, 0.8f}, colour1[4] = {0.1f, 0.05f, 0.2f, 0};
  const float direction[3] = {0.6f, 0.0f, 0.8f}, light[3] = {0.9f, 0.8f, 0.7f};
  // One row per vertex constant c0 to c8. Row 2, the fog, stays zero.
  float stage[9][4] = {};
  std::memcpy(stage[0], colour0, 16);
  std::memcpy(stage[1], colour1, 16);
  for (int i = 0; i < 3; ++i) {
    // Row 3 is c3, which the vertex text moves to texture coordinate 2; row 6 is c6, which arrives
    // as coordinate 5. Only w is filled, so each row carries one component.
    stage[3 + i][3] = direction[i];
    stage[6 + i][3] = light[i];
  }
  // Row 0 scales the colour and row 1 is added to it. Only the standard formula below uses the
  // added row.
  const float modulation[2][4] = {{1.2f, 0.9f, 0.8f, 1}, {0.05f, -0.1f, 0.1f, 0}};

  CDspView* screen = display->CreateScreenView(0, 1);
  ASSERT_TRUE(screen->Begin(1, true, true));
  // The grey background is 128/255 per channel, the same value the expected blends start from.
  screen->Clear(3, 0xFF808080);
  CDspRenderStateDX9::Get()->SetDepthMode(6);
  CDspRenderStateDX9::Get()->SetCullMode(0);
  CDspRenderStateDX9::Get()->SetBlendMode(c.blendMode, 0, 0);
  CDspRenderStateDX9::Get()->SetTexture(0, &texture);
  CDspRenderStateDX9::Get()->SetFilter(0, 1);
  CDspRenderStateDX9::Get()->SetTexture(1, &normals);
  CDspRenderStateDX9::Get()->SetFilter(1, 1);
  // After the view's own constants.
  CDspVertexStateDX9::Get()->SetConstants(&stage[0][0], 0, 9);
  CDspRenderStateDX9::Get()->SetPixelConstants(&modulation[0][0], 0, 2);
  view_scene::Vertex quad[4];
  view_scene::Painter::Rectangle(quad, -1, 1, 1, -1);
  painter->Quad(screen, quad, vs, ps);
  const std::vector<uint32_t> pixels = FinishTestPicture(display, screen, kSize, kSize);
  screen->Release();

  // The formula at a texel of each colour: the top-left quadrant shows the texture's top-left colour.
  for (const auto& at : {std::pair<int, int>{8, 8}, {48, 8}, {48, 48}}) {
    // Only (8, 8) falls in the texA quadrant; the other two points show texB. A picture flipped
    // either way would therefore fail.
    const Rgba t = at.first < kSize / 2 && at.second < kSize / 2 ? texA : texB;
    const float texel[4] = {Byte(t.r), Byte(t.g), Byte(t.b), Byte(t.a)};
    float col[4];
    for (int i = 0; i < 4; ++i) col[i] = texel[i] * colour0[i];
    // Lighting changes only the three colour channels; col[3] keeps the texture alpha times the
    // colour 0 alpha for the blends.
    if (c.mask & 0x02) {
      // Stored 0.5 is really 128/255, so x and y decode to about 0.004 instead of zero. With d =
      // (-0.6, 0, 0.8) the dot product comes to about 0.798.
      const float n[3] = {2 * Byte(flat.r) - 1, 2 * Byte(flat.g) - 1, 2 * Byte(flat.b) - 1};
      const float d[3] = {-direction[0], -direction[1], direction[2]};
      const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      float l = (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / len;
      l = l < 0 ? 0 : l > 1 ? 1 : l;
      for (int i = 0; i < 3; ++i) col[i] = col[i] * l * light[i] + Byte(flat.a) * colour1[i];
    }
    float want[3];
    for (int i = 0; i < 3; ++i) {
      // Worked red channel at texA: 0.8 * 0.9 * 1.2 = 0.864. Standard adds 0.05 and gets 0.914.
      // Additive takes 0.864 times alpha 0.48 on top of grey, about 0.917. Multiplicative gets
      // 0.502 * (1 - 0.48 * 0.136), about 0.469.
      const float grey = 128.0f / 255.0f, scaled = col[i] * modulation[0][i];
      if (c.family == 0)
        want[i] = scaled + modulation[1][i];
      else if (c.family == 1)
        want[i] = grey + scaled * col[3];
      else
        want[i] = grey * (1 + col[3] * (scaled - 1));
    }
    EXPECT_TRUE(PixelNear(pixels, kSize, at.first, at.second, Pack(want), 2)) << c.name;
  }
}

// The normal-mapped case is the standard family with bit 0x02, so lighting is drawn for that
// family only. The names become test name suffixes and must be unique, using only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Families, GcxPixelPictureTest,
    ::testing::Values(PixelCase{"standard", 0, 0x00, 0}, PixelCase{"additive", 1, 0x00, 1},
                      PixelCase{"multiplicative", 2, 0x00, 4}, PixelCase{"normal_mapped", 0, 0x02, 0}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glowcraft
