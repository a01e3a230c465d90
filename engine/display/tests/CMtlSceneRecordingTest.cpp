// The GL pictures' fixture scene on the recording device: the draws come in the order the materials
// were drawn, each with the states its family sets.
#include <gtest/gtest.h>

#include "code_shared/base/CMatMatrix43.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/MtlTestSupport.h"

using namespace mtl_test;

namespace {

using MtlSceneRecordingTest = MtlTest;

}  // namespace

TEST_F(MtlSceneRecordingTest, DrawsInOrderWithEachFamilysStates) {
  Files()["d.dds"] = Dds(0xFF808080);
  Files()["holes.dds"] = Dds(0xFF808080, 4, 0x00808080);
  std::unique_ptr<CDspMaterial> diffuse =
      Make(CMaterialStreamWriter(0x6D64).AddTexture(kDspCodeDiffuse, "holes.dds"));
  std::unique_ptr<CDspMaterial> blended =
      Make(CMaterialStreamWriter(0x6D62).AddTexture(kDspCodeDiffuse, "d.dds"));
  std::unique_ptr<CDspMaterial> add =
      Make(CMaterialStreamWriter(0x746D).AddTexture(kDspCodeDiffuse, "d.dds").AddChoice(1));
  std::unique_ptr<CDspMaterial> twoSided = Make(CMaterialStreamWriter(0x6461).SetFlags(1));
  ASSERT_TRUE(diffuse && blended && add && twoSided);
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(0, 1);
  ASSERT_TRUE(view->Begin(1, true, true));
  CDspContext context;
  CDspDirectionalLight sun;
  const float white[3] = {1, 1, 1};
  sun.Set(CMatVector3(0, 0, 1), white);
  context.SetDirectionalLight(sun);
  QuadMesh quad(new CDspStdVertices(4, 0));
  Log().Clear();
  for (CDspMaterial* m : {diffuse.get(), blended.get(), add.get(), twoSided.get()})
    CDspMesh::Draw(m, view, &quad, &context, CMatMatrix43(), nullptr);
  view->End(nullptr, true);
  view->Release();
  ASSERT_EQ(Log().draws.size(), 4u);
  const D3D9Rec::DrawRecord* d = Log().draws.data();
  // The MP diffuse with holes: opaque, alpha-tested at 127, depth written.
  EXPECT_EQ(d[0].renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(d[0].renderStates[D3DRS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(d[0].renderStates[D3DRS_ALPHAREF], 127u);
  // The blended member: source alpha over inverse source alpha, tested at 0.
  EXPECT_EQ(d[1].renderStates[D3DRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(d[1].renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(d[1].renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(d[1].renderStates[D3DRS_ALPHAREF], 0u);
  // "Add": one and one, no depth writes, less-than test.
  EXPECT_EQ(d[2].renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE));
  EXPECT_EQ(d[2].renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
  EXPECT_EQ(d[2].renderStates[D3DRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(d[2].renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_LESS));
  // Two-sided: nothing culled while it draws, and culling is back after it.
  EXPECT_EQ(d[3].renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_EQ(d[3].renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(rs->GetCullMode(), 2);
  for (int i = 1; i < 4; ++i) EXPECT_NE(d[i].pixelShader, d[i - 1].pixelShader) << i;
}
