// The render-state and vertex-state caches: what reaches the device, and when.
#include <cmath>

#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/display/tests/DisplayFixture.h"

namespace {

// Calls to the render-state and vertex-state caches are compared with the log of the recording
// device, to see which of them reach Direct3D and with what values. The fixture opens a frame and
// then empties the log, so the counts start from zero in each test. A repeated value is expected
// to be swallowed, while a new frame or Reset makes the cache send it again. The gamma ramp test
// at the end needs no device, because the ramp is built by a static function.
class RenderStateTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
    rs = CDspRenderStateDX9::Get();
    // Creating the display and beginning the frame may log states of their own, so the log is
    // emptied last.
    Log().Clear();
  }
  CDspRenderStateDX9* rs = nullptr;
};

TEST_F(RenderStateTest, BlendModeReachesTheDeviceOncePerFrame) {
  rs->SetBlendMode(5, 0, 0.0f);
  rs->SetBlendMode(5, 0, 0.0f);
  EXPECT_EQ(Log().CountRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), 1u);
  EXPECT_EQ(Log().CountRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), 1u);
  EXPECT_EQ(Log().CountRenderState(D3DRS_ALPHATESTENABLE, 0), 1u);
  display->EndFrame();
  ASSERT_TRUE(display->BeginFrame());
  rs->SetBlendMode(5, 0, 0.0f);
  // The log runs on across the frames, so 2 means one call in each. The same mode has to be sent
  // again after BeginFrame.
  EXPECT_EQ(Log().CountRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), 2u);
}

TEST_F(RenderStateTest, StencilEnableReachesTheDeviceOnlyWhenItChanges) {
  rs->SetStencilEnable(true);
  rs->SetStencilEnable(true);
  rs->SetStencilEnable(false);
  EXPECT_EQ(Log().CountRenderState(D3DRS_STENCILENABLE, 1), 1u);
  EXPECT_EQ(Log().CountRenderState(D3DRS_STENCILENABLE, 0), 1u);
  rs->Reset();
  // -1 stands for unknown and equals neither on nor off. The next call therefore goes through even
  // though the device already has stencil off.
  EXPECT_EQ(rs->GetStencilEnable(), -1);
  rs->SetStencilEnable(false);
  EXPECT_EQ(Log().CountRenderState(D3DRS_STENCILENABLE, 0), 2u);
}

TEST_F(RenderStateTest, AlphaReferenceAndModeTables) {
  rs->SetBlendMode(5, 1, 0.5f);
  rs->SetBlendMode(5, 1, 0.5f);
  EXPECT_EQ(Log().CountRenderState(D3DRS_ALPHAREF), 1u);
  // 0.5 * 255 = 127.5 is cut to 127, not rounded. With GREATER, alpha values from 128 upwards
  // pass.
  EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHAREF), 127u);
  EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATER));

  const struct {
    int mode;
    DWORD op, source, destination;
  } blends[] = {{1, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE},
                {3, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                {6, D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},
                {7, D3DBLENDOP_ADD, D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR}};
  for (const auto& b : blends) {
    rs->SetBlendMode(b.mode, 1, 0.5f);
    EXPECT_EQ(Log().LastRenderState(D3DRS_BLENDOP), b.op) << b.mode;
    EXPECT_EQ(Log().LastRenderState(D3DRS_SRCBLEND), b.source) << b.mode;
    EXPECT_EQ(Log().LastRenderState(D3DRS_DESTBLEND), b.destination) << b.mode;
  }
  rs->SetBlendMode(0, 1, 0.5f);
  EXPECT_EQ(Log().LastRenderState(D3DRS_ALPHABLENDENABLE), 0u);

  rs->SetDepthMode(9);
  EXPECT_EQ(Log().LastRenderState(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(Log().LastRenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESS));
  // The mask's bit order differs from Direct3D's: 0x8 is red here, while D3DCOLORWRITEENABLE_RED
  // is 1. Passing the mask straight on would work only for values such as 0xF.
  rs->SetColorWriteMask(0x8);
  EXPECT_EQ(Log().LastRenderState(D3DRS_COLORWRITEENABLE), D3DCOLORWRITEENABLE_RED);
  rs->SetColorWriteMask(0xF);
  EXPECT_EQ(Log().LastRenderState(D3DRS_COLORWRITEENABLE), 0xFu);
  // The factor is limited to 1 and fills all four bytes. Unlimited, 2.0 * 255 = 510 would not fit
  // in a byte.
  rs->SetBlendFactor(2.0f);
  EXPECT_EQ(Log().LastRenderState(D3DRS_BLENDFACTOR), 0xFFFFFFFFu);
  rs->SetStencilOps(2, 0, 7);
  // The value sent is one above the number passed: 2 becomes REPLACE, which is 3, and 7 becomes
  // DECR, which is 8.
  EXPECT_EQ(Log().LastRenderState(D3DRS_STENCILPASS), DWORD(D3DSTENCILOP_REPLACE));
  EXPECT_EQ(Log().LastRenderState(D3DRS_STENCILZFAIL), DWORD(D3DSTENCILOP_DECR));
  rs->SetCullMode(13);  // cached, sets nothing
  EXPECT_EQ(Log().CountRenderState(D3DRS_CULLMODE), 0u);
}

TEST_F(RenderStateTest, AddressModesAndStageReset) {
  rs->SetAddressMode(0, 1);
  rs->ResetStage(0);
  size_t u = 0, v = 0;
  DWORD lastV = 0;
  for (const D3D9Rec::Call& c : Log().calls) {
    // The arguments are sampler, state and value. Calls for other samplers are left out.
    if (c.op != D3D9Rec::Op::SetSamplerState || c.args[0] != 0) continue;
    if (c.args[1] == D3DSAMP_ADDRESSU) ++u;
    if (c.args[1] == D3DSAMP_ADDRESSV) ++v, lastV = c.args[2];
  }
  EXPECT_EQ(u, 1u);  // clamp already cached
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(lastV, DWORD(D3DTADDRESS_WRAP));
}

TEST_F(RenderStateTest, ShaderHandleMinusOneChangesOnlyTheCache) {
  rs->SetPixelShader(-1);
  EXPECT_EQ(rs->GetPixelShader(), -1);
  // Puts another handle into the cache first, so that the -1 read below must come from the second
  // call. No SetVertexShader is logged for either.
  CDspVertexStateDX9::Get()->SetShader(4);
  CDspVertexStateDX9::Get()->SetShader(-1);
  EXPECT_EQ(CDspVertexStateDX9::Get()->GetShader(), -1);
  EXPECT_EQ(Log().Count(D3D9Rec::Op::SetVertexShader), 0u);
  EXPECT_EQ(Log().Count(D3D9Rec::Op::SetPixelShader), 0u);
}

TEST(CDspGammaRampTest, DefaultRampIsTheSrgbRoundTrip) {
  D3DGAMMARAMP ramp;
  CDspRenderStateDX9::BuildGammaRamp(2.2f, false, false, &ramp);
  for (int i : {0, 1, 10, 128, 255}) {
    const double expected = i / 256.0;
    // Entry i stands for i / 256, so 128 gives one half and 255 stays just below full. The
    // tolerance is one step of the 16-bit ramp.
    EXPECT_NEAR(ramp.red[i] / 65535.0, expected, 1.0 / 65535.0) << i;
    EXPECT_EQ(ramp.red[i], ramp.blue[i]);
  }
  CDspRenderStateDX9::BuildGammaRamp(1.0f, true, false, &ramp);
  EXPECT_LT(ramp.green[128], 32768);  // linear output of an sRGB input is darker
}

}  // namespace
