// Scenes drawn through the render list on the GL face: boxes of a scenebuild resource and a
// half-transparent quad, added by test nodes and drawn in the world view's pass order; and the screen
// quad over a 2 x 2 texture. Each test saves its picture.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspScreenQuad.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/tests/ViewScene.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/CScnResource.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace scene_gl {

// Checks pictures by their pixels. The fixture starts a 96 x 64 display and one screen view for
// each test. The scene test writes described boxes to resource files, loads them back and wraps
// them in nodes. The render list collects those nodes once, between BeginFrame and EndCollect, and
// is then rendered pass by pass on the same view. Both tests begin the view and draw, then call
// Finish for the pixels, which they compare at hand-picked points within a small tolerance.
constexpr int kWidth = 96, kHeight = 64;

// A box from -1 to 1 of one colour, as scenebuild describes it.
std::string SceneGLBox(const char* color) {
  // The colour is spliced in as text, so it must be three numbers such as "1 0 0". Vertices 0 to 3
  // lie at z = -1 and 4 to 7 at z = 1. Each face is two triangles whose right-hand normal points
  // out of the box: 0 2 1 gives -z.
  return std::string("meshfile 0\nsubmesh ") + color +
         "\n"
         "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
         "t 0 2 1\nt 0 3 2\nt 1 6 5\nt 1 2 6\nt 5 7 4\nt 5 6 7\nt 4 3 0\nt 4 7 3\nt 3 6 2\nt 3 7 6\nt 4 1 "
         "5\nt 4 0 1\n";
}

// Draws every sub-mesh of a resource with its drawing material.
class SceneGLResourceNode : public CScnNode {
 public:
  // The node keeps only a reference, so the resource must outlive it.
  SceneGLResourceNode(CScnResource& resource, const CMatVector3& at) : m_resource(resource) {
    m_transform.translation = at;
    m_flags |= kScnNodeDrawable;
    RefreshBounds();
  }
  void UpdateBounds() override {
    if (m_resource.GetMeshFile()) m_localBox = m_resource.GetMeshFile()->GetBox();
  }
  void AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) override {
    const CDspMeshFile* file = m_resource.GetMeshFile();
    // A resource without a mesh file adds nothing, because the null check is part of the loop
    // condition.
    for (uint32_t i = 0; file && i < file->GetSubMeshCount(); ++i)
      list.AddRenderItem(file->GetSubMesh(i).drawingMaterial, record, file->GetSubMesh(i).mesh, nullptr,
                         nullptr);
  }

 private:
  CScnResource& m_resource;
};

// One mesh with one material; unlit, so only pass 7 offers its blended item.
class SceneGLQuadNode : public CScnNode {
 public:
  // Both pointers are borrowed and must outlive the node; the mesh is dereferenced for its bounds,
  // so it may not be null.
  SceneGLQuadNode(CDspMaterial* material, CDspMesh* mesh) : m_material(material), m_mesh(mesh) {
    m_flags |= kScnNodeDrawable | kScnNodeUnlit;
    RefreshBounds();
  }
  void UpdateBounds() override { m_localBox = m_mesh->GetBounds(); }
  void AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) override {
    list.AddRenderItem(m_material, record, m_mesh, nullptr, nullptr);
  }

 private:
  CDspMaterial* m_material;
  CDspMesh* m_mesh;
};

class SceneGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp skipped or failed, so the view may still be null
    // here.
    if (view) view->Release();
    StopDisplayOnGLFace();
  }
  std::vector<uint32_t> Finish() { return FinishTestPicture(display, view, kWidth, kHeight); }
  static void WriteResource(const std::string& path, const std::string& text) {
    SceneBuildDescription d;
    std::string error;
    // A failed ASSERT leaves only this helper, before the file is written; the calling test goes
    // on.
    ASSERT_TRUE(ParseSceneDescription(text, d, error)) << error;
    const std::vector<uint8_t> bytes = BuildSceneResource(d);
    // The stream is a temporary, so the file is closed at the end of this statement and can be
    // loaded straight afterwards.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
};

TEST_F(SceneGLTest, BoxesAndABlendedQuadInPassOrder) {
  WriteResource("scene_gl_red.crf", SceneGLBox("1 0 0"));
  WriteResource("scene_gl_green.crf", SceneGLBox("0 1 0"));
  CScnResource red("scene_gl_red.crf", 0), green("scene_gl_green.crf", 0);
  ASSERT_NE(red.GetMeshFile(), nullptr);
  ASSERT_NE(green.GetMeshFile(), nullptr);

  // A quad in front of the red box, both windings, drawn half-transparent blue.
  const float quad[4][3] = {{-1.8f, 0.2f, -4}, {-0.2f, 0.2f, -4}, {-0.2f, 0.8f, -4}, {-1.8f, 0.8f, -4}};
  auto* vertices = new CDspSimpleVertices(4, 0);
  auto* indices = new CDspStdIndices(12, 0);
  void* data = nullptr;
  ASSERT_TRUE(vertices->Lock(&data));
  std::memcpy(data, quad, sizeof(quad));
  vertices->Unlock();
  // The last six indices repeat the first two triangles reversed, so one copy faces the viewer
  // from either side.
  const uint16_t both[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  ASSERT_TRUE(indices->Lock(&data));
  std::memcpy(data, both, sizeof(both));
  indices->Unlock();
  CDspStaticMesh quadMesh(12, CMatBox({-1.8f, 0.2f, -4}, {-0.2f, 0.8f, -4}), indices, vertices, 4, true);
  const float blue[3] = {0, 0, 1};
  CDspMonoColorMaterial halfBlue(blue, 0.5f);

  CMatMatrix43 camera;
  // The target comes first and the eye second: the eye is at z = -10 looking along +z. The quad is
  // thus 6 away, the red box's near face 7 and the green one's 11.
  camera.SetLookAt({0, 0, 0}, {0, 0, -10}, {0, 1, 0});
  view->SetNearFar(1.0f, 100.0f);
  view->SetCamera(camera, 2.0f);
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF202020);

  SceneGLResourceNode redNode(red, {-1, 0, -2}), greenNode(green, {0.5f, 0, 2});
  SceneGLQuadNode quadNode(&halfBlue, &quadMesh);
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  // Added as farthest, nearest, middle, so the order of adding is not a correct drawing order for
  // the blended quad.
  for (CScnNode* n : std::initializer_list<CScnNode*>{&greenNode, &quadNode, &redNode})
    ASSERT_TRUE(list.AddNode(n, nullptr));
  list.EndCollect();
  // Begin already set pass 1, so the loop that changes passes starts at 2.
  list.RenderPass(*view);
  for (int pass = 2; pass <= 7; ++pass) {
    view->SetPass(pass, true);
    list.RenderPass(*view);
  }
  const std::vector<uint32_t> pixels = Finish();
  EXPECT_TRUE(PixelNear(pixels, kWidth, 38, 36, 0xFF0000, 3));  // red alone
  EXPECT_TRUE(PixelNear(pixels, kWidth, 47, 32, 0xFF0000, 3));  // red in front of green
  EXPECT_TRUE(PixelNear(pixels, kWidth, 55, 32, 0x00FF00, 3));  // green alone
  // Half of 255 is about 0x80 for both red and blue. Blending the quad's two windings would leave
  // about 0x4000BF instead.
  EXPECT_TRUE(PixelNear(pixels, kWidth, 38, 27, 0x800080, 4));  // blue over red, blended once
  EXPECT_TRUE(PixelNear(pixels, kWidth, 4, 4, 0x202020, 3));    // the clear colour
  EXPECT_TRUE(PixelNear(pixels, kWidth, 90, 60, 0x202020, 3));
}

TEST_F(SceneGLTest, ScreenQuadShowsTheTopLeftTexelTopLeft) {
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF000000);
  CDspStdTexture texture(2, 2, 0, 0);
  CDspTextureLock lock;
  ASSERT_TRUE(texture.Lock(&lock, false));
  const uint32_t texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
  // Copied row by row, since the pitch may be larger than a row's 8 bytes.
  for (int y = 0; y < 2; ++y) std::memcpy(lock.bits + size_t(y) * lock.pitch, texels[y], 8);
  texture.Unlock();
  view_scene::Painter painter(display);
  const int vertexShader = painter.Shader(false, view_scene::kPlainVertices);
  const int pixelShader = painter.Shader(true, view_scene::kTexturedPixels);
  CDspVertexStateDX9::Get()->SetShader(vertexShader);
  CDspRenderStateDX9::Get()->SetPixelShader(pixelShader);
  CDspRenderStateDX9::Get()->SetTexture(0, &texture);
  CDspRenderStateDX9::Get()->SetFilter(0, 1);
  CDspRenderStateDX9::Get()->SetAddressMode(0, 1);
  CDspRenderStateDX9::Get()->SetCullMode(0);
  CDspScreenQuad quad;
  quad.Draw(true);
  const std::vector<uint32_t> pixels = Finish();
  // Each texel should cover 48 x 32 pixels. Pixel (10, 10) falls in texel (0, 0) and (86, 54) in
  // (1, 1); with four different colours, a flip or a swap of the axes changes at least two of the
  // checks.
  EXPECT_TRUE(PixelNear(pixels, kWidth, 10, 10, 0xFF0000, 3));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 86, 10, 0x00FF00, 3));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 10, 54, 0x0000FF, 3));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 86, 54, 0xFFFFFF, 3));
}

}  // namespace scene_gl
