// The display's own materials drawn through meshes on the GL face, read back at chosen pixels of a
// 96 x 64 scene; each test saves its picture.
#include <gtest/gtest.h>

#include <cstdlib>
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
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "tools/materialwriter/CMaterialStreamWriter.h"

namespace materials_gl {

constexpr int kWidth = 96, kHeight = 64;

std::map<std::string, std::string> g_files;
bool GLFileExists(const std::string& path) { return g_files.count(path) != 0; }
bool GLFileRead(const std::string& path, std::vector<uint8_t>* bytes) {
  const auto it = g_files.find(path);
  if (it == g_files.end()) return false;
  bytes->assign(it->second.begin(), it->second.end());
  return true;
}

// One quad (or triangle) in clip space of one vertex set.
class GLQuad : public CDspMesh {
 public:
  GLQuad(CDspVertices* vertices, uint32_t triangles) : CDspMesh(vertices->GetCount(), 1, triangles), m_v(vertices) {
    m_i = std::make_unique<CDspStdIndices>(6, 0);
    void* data = nullptr;
    m_i->Lock(&data);
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, quad, sizeof(quad));
    m_i->Unlock();
  }
  CDspVertices* GetVertices(uint32_t) const override { return m_v.get(); }
  CDspIndices* GetIndices() const override { return m_i.get(); }

 private:
  std::unique_ptr<CDspVertices> m_v;
  std::unique_ptr<CDspIndices> m_i;
};

// A standard-format quad (position, normal towards the viewer, uv) from (l, t) to (r, b) at depth z.
GLQuad* StdQuad(float l, float t, float r, float b, float z) {
  auto* v = new CDspStdVertices(4, 0);
  const float rows[4][8] = {{l, t, z, 0, 0, -1, 0, 0}, {r, t, z, 0, 0, -1, 1, 0}, {l, b, z, 0, 0, -1, 0, 1},
                            {r, b, z, 0, 0, -1, 1, 1}};
  void* data = nullptr;
  v->Lock(&data);
  std::memcpy(data, rows, sizeof(rows));
  v->Unlock();
  return new GLQuad(v, 2);
}

class MaterialsGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayServer::Ensure() || !D3D9GL::Available()) {
      if (std::getenv("CI")) FAIL() << "The GL face cannot start (no Xvfb and no EGL display) under CI";
      GTEST_SKIP() << "No X server (Xvfb) and no EGL display: the GL face cannot be tested here";
    }
    g_files.clear();
    CDspTextures::SetFileAccess(&GLFileExists, &GLFileRead);
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    ASSERT_TRUE(view->Begin(1, true, true));
    // Clip space is world space: identity view-projection.
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    CDspVertexStateDX9::Get()->SetConstants(&identity[0][0], 3, 4);
  }
  void TearDown() override {
    if (view) view->Release();
    StopDisplayOnGLFace();
    CDspTextures::SetFileAccess(nullptr, nullptr);
  }
  std::vector<uint32_t> Finish() {
    EXPECT_TRUE(SaveTestPicture(view));
    std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
    view->End(nullptr, true);
    EXPECT_EQ(pixels.size(), size_t(kWidth * kHeight));
    return pixels;
  }
  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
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
  g_files["texel.dds"] = DdsWriter::Build(DdsWriter::Header(), texels);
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
