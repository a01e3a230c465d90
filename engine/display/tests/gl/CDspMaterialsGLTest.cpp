// The display's own materials drawn through meshes on the GL face, read back at chosen pixels of a
// 96 x 64 scene; each test saves its picture.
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
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/tests/DdsWriter.h"
#include "engine/display/tests/MtlTestSupport.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/display/tests/gl/GLViewTest.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace materials_gl {

constexpr int kWidth = 96, kHeight = 64;

using GLQuad = mtl_test::QuadMesh;
using mtl_test::Files;
using mtl_test::StdQuad;

// Tests draw into the view the base fixture provides, then call Finish() once for the pixels, so
// every draw has to come before it. Probes are given as pixel x, y from the top-left corner.
class MaterialsGLTest : public GLViewTest {
 protected:
  MaterialsGLTest() : GLViewTest(kWidth, kHeight) {}
  void SetUp() override {
    GLViewTest::SetUp();
    // A skip or fatal failure inside the base SetUp returns only from that function, so it has to
    // be looked for here before the camera is touched.
    if (IsSkipped() || HasFatalFailure()) return;
    // With an identity camera and identity mesh matrices, vertex positions are clip coordinates: x
    // from -1 to 1 spans the 96 columns, and y = 1 is the top row.
    mtl_test::SetIdentityCamera();
  }
};

TEST_F(MaterialsGLTest, HalfRedMonoColourOverBlue) {
  view->Clear(3, 0xFF0000FF);
  const float red[3] = {1, 0, 0};
  CDspMonoColorMaterial mono(red, 0.5f);
  // The left half only: pixel 20 lies at x = 40/96 - 1 = -0.58, inside it, and pixel 70 at 0.46,
  // where the clear colour must survive.
  std::unique_ptr<GLQuad> quad(StdQuad(-1, 1, 0, -1, 0.5f));
  CDspMesh::Draw(&mono, view, quad.get(), nullptr, CMatMatrix43(), nullptr);
  const std::vector<uint32_t> pixels = Finish();
  // Half of 255 is 127.5 in both red and blue, so the tolerance lets the rasteriser round either
  // way.
  EXPECT_TRUE(PixelNear(pixels, kWidth, 20, 32, 0x800080, 3));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 70, 32, 0x0000FF, 3));
}

TEST_F(MaterialsGLTest, StandardQuadUnderADirectionalLightShowsItsTexel) {
  std::vector<uint8_t> texels;
  for (int i = 0; i < 16; ++i) {
    const uint32_t c = 0xFF40A0C0;
    texels.insert(texels.end(), reinterpret_cast<const uint8_t*>(&c),
                  reinterpret_cast<const uint8_t*>(&c) + 4);
  }
  Files()["texel.dds"] = DdsWriter::Build(DdsWriter::Header(), texels);
  // The stream names the texture by the same key it was registered under above; the two strings
  // must stay equal for the material to find its texels.
  const std::vector<uint8_t> bytes =
      CMaterialStreamWriter(0x7364).AddTexture(kDspCodeDiffuse, "texel.dds", 0).Write();
  CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
  std::unique_ptr<CDspMaterial> standard(CDspMaterial::Read(stream));
  ASSERT_NE(standard, nullptr);
  CDspContext context;
  CDspDirectionalLight sun;
  // The light loop doubles the light colour, so 0.5 met head-on gives a factor of 1 and the texel
  // should come back unchanged.
  const float half[3] = {0.5f, 0.5f, 0.5f};
  sun.Set(CMatVector3(0, 0, 1), half);
  context.SetDirectionalLight(sun);
  view->Clear(3, 0xFF000000);
  std::unique_ptr<GLQuad> quad(StdQuad(-1, 1, 1, -1, 0.5f));
  CDspMesh::Draw(standard.get(), view, quad.get(), &context, CMatMatrix43(), nullptr);
  EXPECT_TRUE(PixelNear(Finish(), kWidth, 48, 32, 0x40A0C0, 4));
}

TEST_F(MaterialsGLTest, VertexColourTriangle) {
  auto* v = new CDspStdColoredVertices(4, 0);
  // Copied raw into the vertex buffer, so the field order and the 24-byte size must match the
  // vertex format. One triangle uses the first three rows; the fourth only fills the buffer.
  struct Row {
    float x, y, z;
    uint32_t color;
    float u, v;
  } rows[4] = {{-1, 1, 0.5f, 0xFF00FF00, 0, 0},
               {1, 1, 0.5f, 0xFF00FF00, 0, 0},
               {-1, -1, 0.5f, 0xFF00FF00, 0, 0},
               {1, -1, 0.5f, 0xFF00FF00, 0, 0}};
  void* data = nullptr;
  v->Lock(&data);
  std::memcpy(data, rows, sizeof(rows));
  v->Unlock();
  GLQuad triangle(v, 1);  // the upper-left half
  CDspVertexColorMaterial material;
  view->Clear(3, 0xFF000000);
  CDspMesh::Draw(&material, view, &triangle, nullptr, CMatMatrix43(), nullptr);
  const std::vector<uint32_t> pixels = Finish();
  EXPECT_TRUE(PixelNear(pixels, kWidth, 10, 10, 0x00FF00, 2));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 86, 54, 0x000000, 2));
}

TEST_F(MaterialsGLTest, DepthOnlyQuadHidesALaterOneAndKeepsTheColour) {
  view->Clear(3, 0xFF0000FF);
  CDspDepthOnlyMaterial depth(3, 0.0f, 0);
  // The near quad fills the left half at depth 0.3, the far one the whole view at 0.6. The near
  // one must be drawn first: its depth then rejects the red on the left, where the blue clear
  // colour shows that it wrote no colour itself.
  std::unique_ptr<GLQuad> near(StdQuad(-1, 1, 0, -1, 0.3f)), far(StdQuad(-1, 1, 1, -1, 0.6f));
  CDspMesh::Draw(&depth, view, near.get(), nullptr, CMatMatrix43(), nullptr);
  const float red[3] = {1, 0, 0};
  CDspMonoColorMaterial mono(red, 1.0f);
  CDspMesh::Draw(&mono, view, far.get(), nullptr, CMatMatrix43(), nullptr);
  const std::vector<uint32_t> pixels = Finish();
  EXPECT_TRUE(PixelNear(pixels, kWidth, 20, 32, 0x0000FF, 2));  // hidden by the depth-only quad
  EXPECT_TRUE(PixelNear(pixels, kWidth, 70, 32, 0xFF0000, 2));
}

// The standard material's light loop on a quad tipped up (normal (0, 0.6, -0.8)) under a point light of
// range 1 in front of it and two ambient colours: each probe against the loop's formula, texel x (ambient
// blended by the normal's height + 2 x attenuation x colour x N.L). The probes sit where the attenuation is
// between 0 and 1, so a changed attenuation or ambient blend moves them.
TEST_F(MaterialsGLTest, PointLightAndAmbientFollowTheLightLoop) {
  const uint32_t texelColor = 0xFFBFFF80;
  Files()["texel.dds"] = mtl_test::Dds(texelColor);
  const std::vector<uint8_t> bytes =
      CMaterialStreamWriter(0x7364).AddTexture(kDspCodeDiffuse, "texel.dds", 0).Write();
  CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
  std::unique_ptr<CDspMaterial> standard(CDspMaterial::Read(stream));
  ASSERT_NE(standard, nullptr);
  // Red comes only from above and blue only from below, so swapping the two ambient colours would
  // change the result.
  const float upper[3] = {0.2f, 0.1f, 0.0f}, lower[3] = {0.0f, 0.1f, 0.3f}, black[3] = {0, 0, 0};
  const float lightColor[3] = {0.5f, 0.4f, 0.3f};
  const CMatVector3 lightAt(0.0f, 0.0f, -0.3f);
  const float range = 1.0f, z = 0.5f, normal[3] = {0.0f, 0.6f, -0.8f};
  CDspContext context;
  CDspDirectionalLight sun;
  // A black sun adds nothing, which leaves the ambient and the point light to be measured alone.
  sun.Set(CMatVector3(0, 0, 1), black);
  context.SetDirectionalLight(sun);
  context.SetColor(upper, 0);
  context.SetColor(lower, 1);
  CDspLight lamp;
  InitPointLight(lightAt, lightColor, lamp, range, 1.0f, 0);
  context.AddPointLight(lamp);

  auto* v = new CDspStdVertices(4, 0);
  // Position, normal and texture coordinates, eight floats a row, copied raw and so bound to the
  // vertex format's layout. The normal has length 1 (0.36 + 0.64), as the expected N.L assumes.
  const float rows[4][8] = {{-1, 1, z, normal[0], normal[1], normal[2], 0, 0},
                            {1, 1, z, normal[0], normal[1], normal[2], 1, 0},
                            {-1, -1, z, normal[0], normal[1], normal[2], 0, 1},
                            {1, -1, z, normal[0], normal[1], normal[2], 1, 1}};
  void* data = nullptr;
  v->Lock(&data);
  std::memcpy(data, rows, sizeof(rows));
  v->Unlock();
  GLQuad quad(v);
  view->Clear(3, 0xFF000000);
  CDspMesh::Draw(standard.get(), view, &quad, &context, CMatMatrix43(), nullptr);
  const std::vector<uint32_t> pixels = Finish();

  const float texel[3] = {float((texelColor >> 16) & 255) / 255, float((texelColor >> 8) & 255) / 255,
                          float(texelColor & 255) / 255};
  auto expected = [&](int px, int py) {
    // Pixel centres on whole coordinates; clip space is world space here.
    const float x = 2.0f * px / kWidth - 1.0f, y = 1.0f - 2.0f * py / kHeight;
    const float d[3] = {lightAt.x - x, lightAt.y - y, lightAt.z - z};
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Full strength up to half the squared range, then linear in squared distance down to 0 at the
    // range. At the centre dd = 0.64, so a = 2 x 0.36 = 0.72.
    const float a = std::min(1.0f, 2.0f * std::max(0.0f, 1.0f - dd / (range * range)));
    const float nl = std::max(0.0f, (normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]) / std::sqrt(dd));
    // Maps the normal's height from -1..1 to 0..1; 0.6 gives 0.8, so ambient is four fifths upper
    // colour.
    const float up = 0.5f * normal[1] + 0.5f;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const float ambient = lower[c] + (upper[c] - lower[c]) * up;
      // Red at (48, 32): ambient 0.16, N.L 0.8, light 2 x 0.72 x 0.5 x 0.8 = 0.576; 0.749 x 0.736
      // = 0.551, which is stored as 141. The cap at 1 keeps a channel from spilling into its
      // neighbour when packed.
      const float value = std::min(1.0f, texel[c] * (ambient + 2.0f * a * lightColor[c] * nl));
      out = (out << 8) | uint32_t(value * 255.0f + 0.5f);
    }
    return out;
  };
  // The first three probes have attenuations of about 0.72, 0.34 and 0.22. The last two lie beyond
  // the range (dd about 1.12 and 2.32), so they show the ambient term alone.
  const struct { int x, y; } probes[] = {{48, 32}, {67, 26}, {34, 45}, {20, 20}, {2, 60}};
  for (const auto& p : probes) EXPECT_TRUE(PixelNear(pixels, kWidth, p.x, p.y, expected(p.x, p.y), 3));
}

}  // namespace materials_gl
