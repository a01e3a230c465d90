// An effect of the scripted effects library drawn through the bridge and the render list on the GL face:
// an additive quad from the library's own buffers and three particles expanded through the stack stream,
// over grey. The test saves its picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/display/CDspViewParameters.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/scene/CEftEffect.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnEffectNode.h"
#include "engine/scene/CScnList.h"
#include "glowcraft/fake/GcxFake.h"

namespace eft_gl {

// Scripts two elements into the fake effects library, loads them through CEftManager as a
// template, and wraps that in a scene node whose effect is started and updated once. The node is
// then collected into a CScnList, which is rendered once per pass inside an open view and bridge
// frame. Pixels are read back before the view ends and compared with colours and positions worked
// out from the scripted numbers. The fixture owns the display, the view and the temporary effect
// file.
constexpr int kWidth = 96, kHeight = 64;
constexpr char kEffectFile[] = "eft_gl_test.fx";

// Clip-space positions as they are, or particle records moved by their corner.
constexpr char kQuadVs[] =
    "glsl.vs 2.0\nlayout(location = 0) in vec4 v0;\nvoid main() { gl_Position = v0; }\n";
// The corner offset of 0.15 makes each particle 0.3 wide and high in clip space, about 14 by 10
// pixels in this view.
constexpr char kParticleVs[] =
    "glsl.vs 2.0\nlayout(location = 0) in vec4 v0;\nlayout(location = 8) in vec4 v8;\n"
    "void main() { gl_Position = vec4(v0.xy + v8.xy * 0.15, 0.5, 1.0); }\n";
constexpr char kColorPs[] = "glsl.ps 2.0\nvoid main() { oC0 = pc[0]; }\n";

class EftGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    GcxFake::Reset();
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 1);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // test loads it.
    std::ofstream(kEffectFile, std::ios::binary) << "effect";
  }
  // Runs even when SetUp skipped or failed, hence the check on view. The node goes before the
  // template it was built from, and both go before the manager.
  void TearDown() override {
    node.reset();
    effectTemplate.reset();
    CEftManager::Destroy();
    if (view) view->Release();
    StopDisplayOnGLFace();
    std::remove(kEffectFile);
  }

  CDspMainDX9* display = nullptr;
  CDspView* view = nullptr;
  std::unique_ptr<CEftEffectTemplate> effectTemplate;
  std::unique_ptr<CScnEffectNode> node;
};

TEST_F(EftGLTest, AdditiveQuadAndParticlesOverGrey) {
  GcxFake::ElementScript quad;
  quad.kind = GcxFake::Kind::kTrail;
  quad.blendMode = 2;  // additive
  quad.vertexShader = kQuadVs;
  quad.pixelShader = kColorPs;
  quad.vertices = {-0.9f, -0.5f, 0.5f, 1, -0.9f, 0.5f, 0.5f, 1, -0.1f, 0.5f, 0.5f, 1, -0.1f, -0.5f, 0.5f, 1};
  GcxFake::ElementScript particles = quad;
  particles.kind = GcxFake::Kind::kEmitter;
  particles.vertexShader = kParticleVs;
  particles.primitiveCount = 6;
  particles.vertexElements = {{0, 16, 3, 5, 0}};  // the corner of each particle's quad
  // The copy brought the quad's four vertices along; left in place, they would be what indices 0
  // to 3 select.
  particles.vertices.clear();
  particles.indices.clear();
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (uint16_t p = 0; p < 3; ++p) {
    for (const auto& c : corners) particles.vertices.insert(particles.vertices.end(), {c[0], c[1], 0, 0});
    // Two triangles per particle, so three particles give the 6 primitives above; particle 1 gets
    // 4, 5, 6, 4, 6, 7.
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) particles.indices.push_back(uint16_t(p * 4 + i));
  }
  particles.particles = {0.3f, 0.5f, 0, 0, 0.6f, 0, 0, 0, 0.3f, -0.5f, 0, 0};
  GcxFake::CurrentScript().elements = {quad, particles};

  CEftManager::Create(false, 10.0f);
  CEftManager* bridge = CEftManager::Get();
  ASSERT_NE(bridge, nullptr);
  effectTemplate.reset(bridge->LoadEffectTemplate(kEffectFile));
  ASSERT_NE(effectTemplate, nullptr);
  node = std::make_unique<CScnEffectNode>(effectTemplate.get(), CMatMatrix43());
  ASSERT_EQ(node->GetEffect()->GetElementNodes().size(), 2u);
  // The node has just created its effect, so the newest entry is taken as the one to adjust.
  GcxFake::Effect* effect = GcxFake::Effects().back();
  for (auto& element : effect->elements) {
    auto* render = dynamic_cast<GcxFake::RenderElement*>(element.get());
    ASSERT_NE(render, nullptr);
    render->constants.back() = {0.25f, 0.25f, 0.25f, 1.0f};  // the pixel binding's colour
  }
  effect->Start(false, 0);
  node->Update(0.016f);

  CMatMatrix43 camera;
  // Both vertex shaders ignore the camera, so the expected pixel positions come from the scripted
  // coordinates alone.
  camera.SetLookAt({0, 0, 0}, {0, 0, -10}, {0, 1, 0});
  view->SetNearFar(1.0f, 100.0f);
  view->SetCamera(camera, 2.0f);
  ASSERT_TRUE(view->Begin(1, true, true));
  view->Clear(3, 0xFF808080);
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  ASSERT_TRUE(bridge->BeginFrame(view->GetParameters()));
  ASSERT_TRUE(list.AddNode(node.get(), nullptr));
  list.EndCollect();
  list.RenderPass(*view);
  for (int pass = 2; pass <= 7; ++pass) {
    view->SetPass(pass, true);
    list.RenderPass(*view);
  }
  bridge->EndFrame();
  EXPECT_TRUE(SaveTestPicture(view));
  const std::vector<uint32_t> pixels = ReadBackBufferPixels(display);
  // Ended before the size check, because a failing ASSERT leaves the test body at once.
  view->End(nullptr, true);
  ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
  // A colour of 0.25 adds about 0x40 to the grey 0x80, giving 0xC0.
  EXPECT_TRUE(PixelNear(pixels, kWidth, 24, 32, 0xC0C0C0, 3));  // the quad
  // Centre (0.3, 0.5) lands at x = 1.3 / 2 x 96 = 62.4 and y = 0.5 / 2 x 64 = 16.
  EXPECT_TRUE(PixelNear(pixels, kWidth, 62, 16, 0xC0C0C0, 3));  // the three particles
  EXPECT_TRUE(PixelNear(pixels, kWidth, 77, 32, 0xC0C0C0, 3));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 62, 48, 0xC0C0C0, 3));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 62, 32, 0x808080, 3));  // grey between them and around
  EXPECT_TRUE(PixelNear(pixels, kWidth, 4, 4, 0x808080, 3));
  EXPECT_TRUE(PixelNear(pixels, kWidth, 90, 60, 0x808080, 3));
}

}  // namespace eft_gl
