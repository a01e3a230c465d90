// The shadow volume renderer on the recording device: the stencil states of every draw of a batch, the
// restore, the near-clip registers, and batching by fade.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/scene/CScnShadowVolumeRenderer.h"

namespace {

class ShadowRenderTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 0xFFFFFFFF);
    Camera({0, 0, -20}, {0, 0, 0});
    view->SetFog(10, 110, 0, 50, 0xFF808080, 0.5f);
    renderer = std::make_unique<CScnShadowVolumeRenderer>();
    mesh = std::make_unique<CDspStaticMesh>(3, CMatBox(), new CDspStdIndices(3, 0),
                                            new CDspSimpleVertices(3, 0), 3, true);
  }
  void TearDown() override {
    renderer.reset();
    if (view) view->Release();
    DisplayTest::TearDown();
  }
  void Camera(const CMatVector3& at, const CMatVector3& target) {
    CMatMatrix43 camera;
    camera.SetLookAt(target, at, {0, 1, 0});
    view->SetNearFar(1.0f, 1000.0f);
    view->SetCamera(camera, 1.2f);
  }
  // A record whose box is a unit cube centred at distance d - 0.5 in front of the camera (so its far
  // point, as the fade measures it, is d away).
  CScnShadowVolumeRecord At(float d, bool mask = false, float x = 0) {
    CScnShadowVolumeRecord r;
    r.mesh = mesh.get();
    r.mask = mask;
    r.boxMin = {x - 0.5f, -0.5f, -20 + d - 1.0f};
    r.boxMax = {x + 0.5f, 0.5f, -20 + d};
    return r;
  }
  CDspView* view = nullptr;
  std::unique_ptr<CScnShadowVolumeRenderer> renderer;
  std::unique_ptr<CDspStaticMesh> mesh;
};

TEST_F(ShadowRenderTest, DrawBatchSetsTheStencilStatesOfEveryDraw) {
  CScnShadowBatch batch;
  batch.records = {At(5, true), At(5), At(6)};
  const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  ASSERT_TRUE(view->Begin(1, false, true));
  Log().Clear();
  renderer->DrawBatch(*view, batch, colour);
  view->End(nullptr, true);
  const auto& draws = Log().draws;
  // The mask record twice, each ordinary record once per pass, then the quad.
  ASSERT_EQ(draws.size(), 7u);
  struct Expect {
    DWORD pass, cull, ref, func;
  };
  const Expect expected[6] = {{D3DSTENCILOP_INCR, D3DCULL_CW, 0, D3DCMP_ALWAYS},
                              {D3DSTENCILOP_DECR, D3DCULL_CCW, 0, D3DCMP_ALWAYS},
                              {D3DSTENCILOP_INCR, D3DCULL_CCW, 128, D3DCMP_LESSEQUAL},
                              {D3DSTENCILOP_INCR, D3DCULL_CCW, 128, D3DCMP_LESSEQUAL},
                              {D3DSTENCILOP_DECR, D3DCULL_CW, 128, D3DCMP_LESSEQUAL},
                              {D3DSTENCILOP_DECR, D3DCULL_CW, 128, D3DCMP_LESSEQUAL}};
  for (int i = 0; i < 6; ++i) {
    const DWORD* rs = draws[size_t(i)].renderStates;
    EXPECT_EQ(rs[D3DRS_STENCILENABLE], 1u) << i;
    EXPECT_EQ(rs[D3DRS_STENCILPASS], expected[i].pass) << i;
    EXPECT_EQ(rs[D3DRS_STENCILFAIL], DWORD(D3DSTENCILOP_KEEP)) << i;
    EXPECT_EQ(rs[D3DRS_STENCILZFAIL], DWORD(D3DSTENCILOP_KEEP)) << i;
    EXPECT_EQ(rs[D3DRS_CULLMODE], expected[i].cull) << i;
    EXPECT_EQ(rs[D3DRS_STENCILREF], expected[i].ref) << i;
    EXPECT_EQ(rs[D3DRS_STENCILFUNC], expected[i].func) << i;
    EXPECT_EQ(rs[D3DRS_COLORWRITEENABLE], 0u) << i;
    EXPECT_EQ(rs[D3DRS_ZFUNC], DWORD(D3DCMP_LESS)) << i;
    EXPECT_EQ(rs[D3DRS_ZWRITEENABLE], 0u) << i;
    EXPECT_EQ(rs[D3DRS_ALPHABLENDENABLE], 0u) << i;
    EXPECT_EQ(rs[D3DRS_ALPHATESTENABLE], 0u) << i;
    EXPECT_TRUE(draws[size_t(i)].indexed);
  }
  const DWORD* quad = draws[6].renderStates;
  EXPECT_FALSE(draws[6].indexed);
  EXPECT_EQ(draws[6].primitiveCount, 2u);
  EXPECT_EQ(quad[D3DRS_STENCILREF], 128u);
  EXPECT_EQ(quad[D3DRS_STENCILFUNC], DWORD(D3DCMP_LESS));
  EXPECT_EQ(quad[D3DRS_STENCILPASS], DWORD(D3DSTENCILOP_REPLACE));
  EXPECT_EQ(quad[D3DRS_STENCILFAIL], DWORD(D3DSTENCILOP_REPLACE));
  EXPECT_EQ(quad[D3DRS_STENCILZFAIL], DWORD(D3DSTENCILOP_REPLACE));
  EXPECT_EQ(quad[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_EQ(quad[D3DRS_ZFUNC], DWORD(D3DCMP_ALWAYS));
  EXPECT_EQ(quad[D3DRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(quad[D3DRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(quad[D3DRS_BLENDOP], DWORD(D3DBLENDOP_ADD));
  EXPECT_EQ(quad[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(quad[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_NE(quad[D3DRS_COLORWRITEENABLE], 0u);  // the mask remembered before counting
  // Pixel register 0 holds the batch colour.
  bool colourSet = false;
  for (const D3D9Rec::Call& c : Log().calls)
    if (c.op == D3D9Rec::Op::SetPixelShaderConstantF && c.args[0] == 0 && c.data.size() >= 4)
      colourSet = c.data[0] == 0.1f && c.data[1] == 0.2f && c.data[2] == 0.3f && c.data[3] == 0.4f;
  EXPECT_TRUE(colourSet);
  // The restore.
  EXPECT_EQ(Log().LastRenderState(D3DRS_STENCILENABLE), 0u);
  EXPECT_EQ(Log().LastRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(Log().LastRenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESS));
  EXPECT_EQ(Log().LastRenderState(D3DRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(Log().LastRenderState(D3DRS_STENCILREF), 0u);
  EXPECT_EQ(Log().LastRenderState(D3DRS_STENCILFUNC), DWORD(D3DCMP_ALWAYS));
  // An empty batch draws nothing.
  Log().Clear();
  ASSERT_TRUE(view->Begin(1, false, true));
  renderer->DrawBatch(*view, CScnShadowBatch(), colour);
  view->End(nullptr, true);
  EXPECT_TRUE(Log().draws.empty());
}

TEST_F(ShadowRenderTest, NearClipRegistersFollowTheNearPlane) {
  struct Case {
    CMatVector3 at, target;
    float w;
  };
  // Near plane normal (0, 0, 1) at z = camera z + 1: d = -(z + 1).
  const Case cases[] = {
      {{0, 0, -20}, {0, 0, 0}, 20.0f}, {{0, 0, -1}, {0, 0, 5}, 0.0f}, {{0, 0, 5}, {0, 0, 10}, -7.0f}};
  for (const Case& c : cases) {
    Camera(c.at, c.target);
    CScnShadowBatch batch;
    batch.records = {At(5)};
    batch.records[0].nearClip = 1;
    const float colour[4] = {0, 0, 0, 0.5f};
    ASSERT_TRUE(view->Begin(1, false, true));
    Log().Clear();
    renderer->DrawBatch(*view, batch, colour);
    view->End(nullptr, true);
    const float* r11 = nullptr;
    const float* r12 = nullptr;
    for (const D3D9Rec::Call& call : Log().calls) {
      if (call.op != D3D9Rec::Op::SetVertexShaderConstantF || call.data.size() < 4) continue;
      if (call.args[0] == 11) r11 = call.data.data();
      if (call.args[0] == 12) r12 = call.data.data();
    }
    ASSERT_TRUE(r11 && r12) << c.w;
    EXPECT_NEAR(r11[2], 1.0f, 1e-4f) << c.w;
    EXPECT_NEAR(r11[3], c.w, 1e-3f);
    EXPECT_FLOAT_EQ(r12[0], 1.1f);
    EXPECT_EQ(r12[1], 0.0f);
  }
}

TEST_F(ShadowRenderTest, BatchesByFade) {
  const float* colour = renderer->GetShadowColor();
  EXPECT_EQ(colour[3], 0.5f);
  // Fog 10 .. 110 and alpha 0.5: a volume d away fades to (1 - (d - 10) / 100) x 0.5.
  const std::vector<CScnShadowVolumeRecord> list = {
      At(5),                     // nearer than the fog start: main batch
      At(60),                    // alpha 0.25
      At(61.5f),                 // 0.2425: within 0.02 of 0.25, same batch
      At(70),                    // 0.2: a batch of its own
      At(200),         At(300),  // beyond the fog end: alpha 0, a batch each
      At(60, true, 0),           // mask over the first fading volumes only
  };
  const std::vector<CScnShadowBatch> batches = renderer->MakeBatches(*view, list);
  ASSERT_EQ(batches.size(), 5u);
  EXPECT_FLOAT_EQ(batches[0].color[3], 0.25f);
  EXPECT_EQ(batches[0].records.size(), 3u);  // two volumes and the overlapping mask
  EXPECT_TRUE(batches[0].records[1].mask);   // added with the batch's first volume
  EXPECT_FLOAT_EQ(batches[1].color[3], 0.2f);
  EXPECT_EQ(batches[1].records.size(), 1u);
  EXPECT_EQ(batches[2].color[3], 0.0f);
  EXPECT_EQ(batches[3].color[3], 0.0f);
  const CScnShadowBatch& main = batches.back();
  EXPECT_EQ(main.color[3], 0.5f);
  ASSERT_EQ(main.records.size(), 2u);
  EXPECT_TRUE(main.records[0].mask);  // masks first, then the near volume
  EXPECT_FALSE(main.records[1].mask);
  // Without a fog range every volume is in the main batch.
  view->SetFog(50, 50, 0, 50, 0xFF808080, 0.5f);
  const std::vector<CScnShadowBatch> flat = renderer->MakeBatches(*view, list);
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0].records.size(), list.size());
  const float grey[4] = {0, 0, 0, 0.3f};
  renderer->SetShadowColor(grey);
  EXPECT_EQ(renderer->GetShadowColor()[3], 0.3f);
}

}  // namespace
