// The display's own materials drawn through meshes on the GL face, read back at chosen pixels of a
// 96 x 64 scene; each test saves its picture.
#include <gtest/gtest.h>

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

class MaterialsGLTest : public GLViewTest {
 protected:
  MaterialsGLTest() : GLViewTest(kWidth, kHeight) {}
  void SetUp() override {
    GLViewTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    mtl_test::SetIdentityCamera();
  }
};

TEST_F(MaterialsGLTest, HalfRedMonoColourOverBlue) {
  view->Clear(3, 0xFF0000FF);
  const float red[3] = {1, 0, 0};
  CDspMonoColorMaterial mono(red, 0.5f);
  std::unique_ptr<GLQuad> quad(StdQuad(-1, 1, 0, -1, 0.5f));
  CDspMesh::Draw(&mono, view, quad.get(), nullptr, CMatMatrix43(), nullptr);
  const std::vector<uint32_t> pixels = Finish();
  EXPECT_TRUE(PixelNear(pixels, kWidth, 20, 32, 0x800080, 3));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 70, 32, 0x0000FF, 3));
}

TEST_F(MaterialsGLTest, StandardQuadUnderADirectionalLightShowsItsTexel) {
  std::vector<uint8_t> texels;
  for (int i = 0; i < 16; ++i) {
    const uint32_t c = 0xFF40A0C0;
    texels.insert(texels.end(), reinterpret_cast<const uint8_t*>(&c), reinterpret_cast<const uint8_t*>(&c) + 4);
  }
  Files()["texel.dds"] = DdsWriter::Build(DdsWriter::Header(), texels);
  const std::vector<uint8_t> bytes =
      CMaterialStreamWriter(0x7364).AddTexture(kDspCodeDiffuse, "texel.dds", 0).Write();
  CBaseMemoryStreamIn stream(bytes.data(), uint32_t(bytes.size()), false, false);
  std::unique_ptr<CDspMaterial> standard(CDspMaterial::Read(stream));
  ASSERT_NE(standard, nullptr);
  CDspContext context;
  CDspDirectionalLight sun;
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
  struct Row {
    float x, y, z;
    uint32_t color;
    float u, v;
  } rows[4] = {{-1, 1, 0.5f, 0xFF00FF00, 0, 0}, {1, 1, 0.5f, 0xFF00FF00, 0, 0}, {-1, -1, 0.5f, 0xFF00FF00, 0, 0},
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
  std::unique_ptr<GLQuad> near(StdQuad(-1, 1, 0, -1, 0.3f)), far(StdQuad(-1, 1, 1, -1, 0.6f));
  CDspMesh::Draw(&depth, view, near.get(), nullptr, CMatMatrix43(), nullptr);
  const float red[3] = {1, 0, 0};
  CDspMonoColorMaterial mono(red, 1.0f);
  CDspMesh::Draw(&mono, view, far.get(), nullptr, CMatMatrix43(), nullptr);
  const std::vector<uint32_t> pixels = Finish();
  EXPECT_TRUE(PixelNear(pixels, kWidth, 20, 32, 0x0000FF, 2));  // hidden by the depth-only quad
  EXPECT_TRUE(PixelNear(pixels, kWidth, 70, 32, 0xFF0000, 2));
}

}  // namespace materials_gl
