// An effect instance with two parts drawn through the render list on the GL face after ShowOnlyPart("b"):
// b's quad adds its element colour to the grey clear colour, a's place stays grey. The parts' effects come
// from a template package through the asset caches and the scripted effects library. The picture is saved.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspViewParameters.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CAssetManager.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/CTemplateManager.h"
#include "glowcraft/fake/GcxFake.h"
#include "tools/visualwriter/CFmtTemplatePackageWriter.h"

// The GL drivers keep allocations past the end of the process.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace visual_gl {

constexpr int kWidth = 96, kHeight = 64;
constexpr char kQuadVs[] =
    "glsl.vs 2.0\nlayout(location = 0) in vec4 v0;\nvoid main() { gl_Position = v0; }\n";
constexpr char kColorPs[] = "glsl.ps 2.0\nvoid main() { oC0 = pc[0]; }\n";

// An additive quad between x0 and x1 in clip space.
GcxFake::ElementScript Quad(float x0, float x1) {
  GcxFake::ElementScript quad;
  quad.kind = GcxFake::Kind::kTrail;
  quad.blendMode = 2;
  quad.vertexShader = kQuadVs;
  quad.pixelShader = kColorPs;
  quad.vertices = {x0, -0.5f, 0.5f, 1, x0, 0.5f, 0.5f, 1, x1, 0.5f, 0.5f, 1, x1, -0.5f, 0.5f, 1};
  return quad;
}

class VisualEffectGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    GcxFake::Reset();
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    for (const char* name : {"visual_gl_a.fx", "visual_gl_b.fx"})
      std::ofstream(name, std::ios::binary) << "effect";
  }
  void TearDown() override {
    effects.clear();
    templates.reset();
    assets.reset();
    CEftManager::Destroy();
    if (view) view->Release();
    StopDisplayOnGLFace();
    for (const char* name : {"visual_gl_a.fx", "visual_gl_b.fx"}) std::remove(name);
  }
  void Frame() {
    templates->ResolvePending(*assets);
    CBaseProgress unseen;
    assets->LoadRequested(unseen);
    templates->ResolvePending(*assets);
  }

  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  std::unique_ptr<Visual::CAssetManager> assets;
  std::unique_ptr<Visual::CTemplateManager> templates;
  std::vector<std::unique_ptr<Visual::CEffect>> effects;
};

TEST_F(VisualEffectGLTest, OnlyTheShownPartIsDrawn) {
  CEftManager::Create(false, 10.0f);
  CEftManager* bridge = CEftManager::Get();
  ASSERT_NE(bridge, nullptr);
  assets = std::make_unique<Visual::CAssetManager>("", nullptr);
  assets->GetEffectCache().SetBridge(bridge);
  CFmtTemplatePackage package;
  std::string error;
  ASSERT_TRUE(
      CFmtTemplatePackageWriter::Parse("group effect\n"
                                       "template 1 left\npart a 0 visual_gl_a.fx\n"
                                       "template 2 both\npart a 0 visual_gl_a.fx\npart b 0 visual_gl_b.fx\n",
                                       package, error))
      << error;
  const std::vector<uint8_t> bytes = CFmtTemplatePackageWriter::Write(package);
  templates = std::make_unique<Visual::CTemplateManager>(false, nullptr);
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  CBaseProgress progress;
  ASSERT_TRUE(templates->LoadTemplates(in, progress));

  // "a" loads with the left quad, then "b" with the right one.
  GcxFake::CurrentScript().elements = {Quad(-0.9f, -0.1f)};
  effects.push_back(std::make_unique<Visual::CEffect>(templates->GetEffectTemplate(1), 0));
  Frame();
  GcxFake::CurrentScript().elements = {Quad(0.1f, 0.9f)};
  effects.push_back(std::make_unique<Visual::CEffect>(templates->GetEffectTemplate(2), 0));
  Frame();
  ASSERT_TRUE(templates->GetEffectTemplate(2)->IsResolved());
  Visual::CEffect& both = *effects.back();
  both.ActivatePart("a");
  both.ActivatePart("b");
  ASSERT_EQ(both.GetPartNodes().size(), 2u);
  for (GcxFake::Effect* effect : GcxFake::Effects())
    for (auto& element : effect->elements)
      if (auto* render = dynamic_cast<GcxFake::RenderElement*>(element.get()))
        render->constants.back() = {0.25f, 0.125f, 0.0f, 1.0f};
  both.ShowOnlyPart("b");
  both.Play(false);
  both.Update(0.016f);

  CMatMatrix43 camera;
  camera.SetLookAt({0, 0, 0}, {0, 0, -10}, {0, 1, 0});
  view->SetNearFar(1.0f, 100.0f);
  view->SetCamera(camera, 2.0f);
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF808080);
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  ASSERT_TRUE(bridge->BeginFrame(view->GetParameters()));
  both.AddToRenderList(list, false, nullptr);
  list.EndCollect();
  list.RenderPass(*view);
  for (int pass = 2; pass <= 7; ++pass) {
    view->SetPass(pass, true);
    list.RenderPass(*view);
  }
  bridge->EndFrame();
  const std::vector<uint32_t> pixels = FinishTestPicture(display, view, kWidth, kHeight);
  // Additive: grey 0x80 plus (0.25, 0.125, 0) of 255.
  EXPECT_TRUE(PixelNear(pixels, kWidth, 72, 32, 0xC0A080, 3));  // b's quad
  EXPECT_TRUE(PixelNear(pixels, kWidth, 24, 32, 0x808080, 3));  // where a's quad would be
  EXPECT_TRUE(PixelNear(pixels, kWidth, 48, 8, 0x808080, 3));
}

}  // namespace visual_gl
