// Skinned and water meshes drawn by the render list on the GL face: the sample figure's left arm in its
// bind pose and bent 90 degrees at the elbow by a clip, alike through the scalar and the SSE routine sets;
// and a flat water grid seen from above.
// Each test saves its picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspEngineConstants.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/mtl/CMtlWater.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CAniPlayback.h"
#include "engine/scene/CAniRoutineSet.h"
#include "engine/scene/CScnAnimatedMeshNode.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnWaterMeshNode.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace mesh_nodes_gl {

constexpr int kWidth = 96, kHeight = 64;
constexpr uint32_t kBackground = 0x202020;
constexpr uint32_t kArm = 0xCC9E7A;  // the figure's arm colour (0.8, 0.62, 0.48)

class MeshNodesGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
  }
  void TearDown() override {
    if (view) view->Release();
    CDspRoutineTable::SelectMode(0);
    StopDisplayOnGLFace();
  }

  // Tests run side by side in one folder: files per test.
  static std::string FileName(const char* extension) {
    return std::string("mesh_nodes_gl_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           extension;
  }

  // The sample figure built from its description, and its skeleton's places for a clip's rest tracks.
  void LoadFigure() {
    const char* root = std::getenv("EF_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream in(std::string(root) + "/sample/character/dummy_ref_mesh.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    ASSERT_TRUE(ParseSceneDescription(text, figure, error)) << error;
    const std::vector<uint8_t> bytes = BuildSceneResource(figure);
    std::ofstream(FileName(".crf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    resource = std::make_unique<CScnResource>(FileName(".crf"), 0);
    ASSERT_NE(resource->GetSkeleton(), nullptr);
  }

  // A clamped clip holding every bone at its place and the left forearm turned by degrees about z.
  void WriteBendClip(float degrees) {
    std::string text = "clip 1 clamp\n";
    for (const SceneBuildBone& b : figure.bones) {
      float local[3] = {b.position[0], b.position[1], b.position[2]};
      if (b.parent >= 0)
        for (int k = 0; k < 3; ++k) local[k] -= figure.bones[size_t(b.parent)].position[k];
      text += "track " + b.name + " translation\nk 0 " + std::to_string(local[0]) + " " +
              std::to_string(local[1]) + " " + std::to_string(local[2]) + "\n";
    }
    text += "track forearm_Lf rotation\na 0 0 0 1 " + std::to_string(degrees) + "\n";
    SceneBuildClip clip;
    std::string error;
    ASSERT_TRUE(ParseClipDescription(text, clip, error)) << error;
    const std::vector<uint8_t> bytes = BuildClipFile(clip);
    std::ofstream(FileName(".caf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // Draws the figure (posed by the clip when there is one) looking at its left arm from the front.
  std::vector<uint32_t> DrawFigure(const CAniAnimation* clip) {
    CScnAnimatedMeshNode node(resource.get(), CMatMatrix43());
    CAniPlayback playback;
    if (clip) {
      playback.Play(clip, false, 0.0f);
      playback.Advance(0.5f);
      node.GetPose().SetBlendTree(playback.root);
    }
    node.GetPose().Evaluate();
    node.GetPose().BuildPalette();
    CMatMatrix43 camera;
    camera.SetLookAt({-2.5f, 8.6f, 0}, {-2.5f, 8.6f, 6}, {0, 1, 0});
    view->SetNearFar(1.0f, 100.0f);
    view->SetCamera(camera, 2.0f);
    EXPECT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF000000 | kBackground);
    CScnList list(4);
    // White ambient from above and below: the lit material shows its diffuse colour as it is.
    CDspContext context;
    const float white[3] = {1, 1, 1};
    context.SetColor(white, 0);
    context.SetColor(white, 1);
    list.SetContext(context);
    list.BeginFrame(*view, 0, 0);
    EXPECT_TRUE(list.AddNode(&node, nullptr));
    list.EndCollect();
    for (int pass = 1; pass <= 7; ++pass) {
      if (pass > 1) view->SetPass(pass, true);
      list.RenderPass(*view);
    }
    EXPECT_TRUE(SaveTestPicture(view));
    std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
    view->End(nullptr, true);
    node.GetPose().SetBlendTree(nullptr);
    EXPECT_EQ(pixels.size(), size_t(kWidth * kHeight));
    return pixels;
  }

  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  SceneBuildDescription figure;
  std::unique_ptr<CScnResource> resource;
};

// The camera looks at the left elbow from the front: the upper arm lies left of it in the picture, the
// forearm and hand right of it in the bind pose and straight up once bent.
constexpr int kBentTipX = 48, kBentTipY = 18, kBindForearmX = 60, kBindForearmY = 36;

TEST_F(MeshNodesGLTest, ArmBentByAClip) {
  LoadFigure();
  WriteBendClip(90.0f);
  const CAniAnimation clip(FileName(".caf"));
  ASSERT_GT(clip.GetTrackCount(), 0u);
  const std::vector<uint32_t> bind = DrawFigure(nullptr);
  EXPECT_TRUE(PixelNear(bind, kWidth, kBentTipX, kBentTipY, kBackground, 3));
  EXPECT_TRUE(PixelNear(bind, kWidth, kBindForearmX, kBindForearmY, kArm, 4));
  EXPECT_TRUE(PixelNear(bind, kWidth, 40, 36, kArm, 4));  // the upper arm
  const std::vector<uint32_t> bent = DrawFigure(&clip);
  EXPECT_TRUE(PixelNear(bent, kWidth, kBentTipX, kBentTipY, kArm, 4));
  EXPECT_TRUE(PixelNear(bent, kWidth, kBindForearmX, kBindForearmY, kBackground, 3));
  EXPECT_TRUE(PixelNear(bent, kWidth, 40, 36, kArm, 4));  // the upper arm stays
}

TEST_F(MeshNodesGLTest, ScalarAndSseSetsDrawTheSamePicture) {
  LoadFigure();
  WriteBendClip(60.0f);
  const CAniAnimation clip(FileName(".caf"));
  CDspRoutineTable::SelectMode(0);
  const std::vector<uint32_t> scalar = DrawFigure(&clip);
  CDspRoutineTable::SelectMode(0x20);
  const std::vector<uint32_t> sse = DrawFigure(&clip);
  ASSERT_EQ(scalar.size(), sse.size());
  size_t differ = 0, arm = 0;
  for (size_t i = 0; i < scalar.size(); ++i) {
    differ += !ColorNear(scalar[i], sse[i], 2);
    arm += ColorNear(sse[i], kArm, 4);
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(arm, 200u);  // the figure is there at all
}

// A still, opaque water of one colour over an 8 x 4 grid of 1-unit cells at the surface height 0, seen
// from straight above: the grid covers the middle of the picture in the water's lit colour.
TEST_F(MeshNodesGLTest, WaterGridCoversItsCells) {
  const std::string text =
      "Wave 0 10 0 1 Wave 0 10 0 1 Wave 0 10 0 1 Wave 0 10 0 1\n"
      "Color 0.4 0.6 0.8 1 Color 0.4 0.6 0.8 1 Color 1 1 1 1\nSpecular 0 1 1\nEnvironment 0.5 1\nFresnel 0 0 "
      "1\n";
  CBaseMemoryStreamIn stream(text.data(), uint32_t(text.size()), false, false);
  CMtlWaterTemplate waterTemplate(&stream);
  CMtlWater water(&waterTemplate, 50.0f);
  CDspMeshGrids grids(4096, 8);
  CDspMeshGrid grid(&grids, 8, 4, 1.0f);
  CScnWaterMeshNode node(CMatMatrix43(), &water, &grid);
  node.SetGrid(1.0f, 8, 4);
  node.SetTextureRect(CMatRect(0, 0, 8, 4));

  CMatMatrix43 camera;
  camera.SetLookAt({4, 0, -2}, {4, 10, -2}, {0, 0, -1});
  view->SetNearFar(1.0f, 100.0f);
  view->SetCamera(camera, 2.0f);
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF000000 | kBackground);
  // The sun straight down and a grey ambient: the water shows colour x (sun + ambient).
  CDspContext context;
  CDspDirectionalLight sun;
  const float sunColor[3] = {0.5f, 0.25f, 0.1f}, ambient[3] = {0.25f, 0.25f, 0.25f};
  sun.Set(CMatVector3(0, -1, 0), sunColor);
  context.SetDirectionalLight(sun);
  context.SetColor(ambient, 0);
  CScnList list(4);
  list.SetContext(context);
  list.BeginFrame(*view, 0, 0);
  ASSERT_TRUE(list.AddNode(&node, nullptr));
  list.EndCollect();
  for (int pass = 1; pass <= 7; ++pass) {
    if (pass > 1) view->SetPass(pass, true);
    list.RenderPass(*view);
  }
  EXPECT_TRUE(SaveTestPicture(view));
  const std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
  view->End(nullptr, true);
  ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
  const uint32_t lit = (uint32_t(0.4f * 0.75f * 255 + 0.5f) << 16) |
                       (uint32_t(0.6f * 0.5f * 255 + 0.5f) << 8) | uint32_t(0.8f * 0.35f * 255 + 0.5f);
  // The grid's 2 : 1 rectangle spans columns 25 to 71 and rows 21 to 43.
  struct Point {
    int x, y;
    bool water;
  } points[] = {{48, 32, true},  {27, 23, true},  {69, 23, true},  {27, 41, true},  {69, 41, true},
                {22, 32, false}, {74, 32, false}, {48, 18, false}, {48, 46, false}, {4, 4, false}};
  for (const Point& p : points)
    EXPECT_TRUE(PixelNear(pixels, kWidth, p.x, p.y, p.water ? lit : kBackground, 3)) << p.x << "," << p.y;
}

}  // namespace mesh_nodes_gl
