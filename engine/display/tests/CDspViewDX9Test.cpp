// Views on the recording device: viewports, passes, constants, fog, clip plane, scissor, texture views
// with their depth surfaces, the reset pair and the view table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/display/CDspStatistics.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspTexturesDX9.h"
#include "engine/display/dx9/CDspViewDX9.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/display/tests/ViewScene.h"

namespace {

using D3D9Rec::Op;

// Gives the tests a 640 x 480 display with a frame already open, which Begin on a view requires.
// State and Register read what the device holds now, while Last and Log tell which calls led
// there; a test that counts calls clears the log just before the step it measures.
class ViewTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // The client size has to be in the script before MakeDisplay, because the display takes its
    // size from it.
    D3D9Rec::CurrentScript().clientWidth = 640;
    D3D9Rec::CurrentScript().clientHeight = 480;
    ASSERT_TRUE(MakeDisplay());
    ASSERT_TRUE(display->BeginFrame());
    // Drops the calls made while the display was created and the frame opened, so they do not
    // count in a test.
    Log().Clear();
  }
  DWORD State(D3DRENDERSTATETYPE s) { return D3D9Rec::CurrentState()->renderStates[s]; }
  // Walks the log from its end, so the newest matching call wins; null if there is none. The
  // result points into the log and has to be read before the log is cleared or grows.
  const D3D9Rec::Call* Last(Op op) {
    for (auto it = Log().calls.rbegin(); it != Log().calls.rend(); ++it)
      if (it->op == op) return &*it;
    return nullptr;
  }
  // Points at the four floats of one register in the live device state, so a later upload shows
  // through a pointer obtained earlier.
  const float* Register(int r) { return D3D9Rec::CurrentState()->vertexConstants[r]; }
};

// Views are given back through Release and not through delete. Tests declare the textures before
// the views that use them, so that at the end of the scope the views go first.
struct ViewDeleter {
  void operator()(CDspView* v) const {
    if (v) v->Release();
  }
};
using ViewPtr = std::unique_ptr<CDspView, ViewDeleter>;

TEST_F(ViewTest, RectangleViewStoresItsViewportBottomUp) {
  ViewPtr view(display->CreateRectView({10, 20, 100, 50}, 0, 1));
  ASSERT_TRUE(view);
  // Stored as left, bottom, right, top, counted from the lower edge: 480 - 20 - 50 = 410 and 480 -
  // 20 = 460. The device viewport below counts from the top and keeps y = 20.
  const int expected[4] = {10, 410, 110, 460};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(view->GetViewport()[i], expected[i]);
  // The screen projection for the rectangle's aspect.
  EXPECT_FLOAT_EQ(view->GetProjection().m[1][1], 2.0f);
  EXPECT_FLOAT_EQ(view->GetProjection().m[2][2], 1.0001199f);
  ASSERT_TRUE(view->Begin(1, true, true));
  const D3DVIEWPORT9& vp = D3D9Rec::CurrentState()->viewport;
  EXPECT_EQ(vp.X, 10u);
  EXPECT_EQ(vp.Y, 20u);
  EXPECT_EQ(vp.Width, 100u);
  EXPECT_EQ(vp.Height, 50u);
  EXPECT_EQ(State(D3DRS_SCISSORTESTENABLE), 0u);
  EXPECT_EQ(State(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
  view->End(nullptr, true);

  // A rectangle over the full height reads the same from either edge, so nothing appears flipped
  // here.
  ViewPtr screen(display->CreateScreenView(0, 1));
  const int whole[4] = {0, 0, 640, 480};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(screen->GetViewport()[i], whole[i]);
  EXPECT_FLOAT_EQ(screen->GetParameters().viewportScale[2], 640.0f);
}

TEST_F(ViewTest, BeginOutsideAFrameAndAFullTable) {
  ViewPtr view(display->CreateScreenView(0, 1));
  display->EndFrame();
  Log().Clear();
  // A refused Begin must leave the device untouched as well as the view inactive, since the caller
  // gets no matching End to undo anything.
  EXPECT_FALSE(view->Begin(1, true, true));
  EXPECT_FALSE(view->IsActive());
  EXPECT_TRUE(Log().calls.empty());  // nothing changed

  // The view made above already holds one slot, so the loop adds one view fewer than the capacity.
  std::vector<ViewPtr> views;
  while (display->GetViewTable().GetCount() < display->GetViewTable().GetCapacity())
    views.emplace_back(display->CreateScreenView(0, 1));
  EXPECT_EQ(display->GetViewTable().GetCapacity(), 2000);
  // A full table yields null rather than a view without a slot, so callers have to check the
  // result.
  EXPECT_EQ(display->CreateScreenView(0, 1), nullptr);
  EXPECT_EQ(display->CreateTextureView(nullptr, 0, nullptr, 1), nullptr);
  // Releasing the views frees their slots again; the one left in the count is the first view.
  views.clear();
  EXPECT_EQ(display->GetViewTable().GetCount(), 1);
}

TEST_F(ViewTest, PassStates) {
  // One row per pass with the device states it must leave behind. Colour write 7 is red, green and
  // blue, 8 is alpha alone. Pass 3 writes no colour but puts the reference 1 into the stencil;
  // passes 4 and 6 then draw only where the stencil equals 1.
  struct Case {
    int pass;
    DWORD colorWrite, zfunc, zwrite, stencil, stencilFunc, stencilRef, stencilPass;
  } cases[] = {
      {1, 7, D3DCMP_LESS, 1, 0, D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP},
      {2, 7, D3DCMP_LESS, 1, 0, D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP},
      {3, 0, D3DCMP_LESSEQUAL, 0, 1, D3DCMP_ALWAYS, 1, D3DSTENCILOP_REPLACE},
      {4, 7, D3DCMP_LESS, 0, 1, D3DCMP_EQUAL, 1, D3DSTENCILOP_KEEP},
      {5, 8, D3DCMP_LESSEQUAL, 0, 0, D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP},
      {6, 7, D3DCMP_LESS, 1, 1, D3DCMP_EQUAL, 1, D3DSTENCILOP_KEEP},
      {7, 7, D3DCMP_LESS, 0, 0, D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP},
      {8, 7, D3DCMP_LESSEQUAL, 1, 0, D3DCMP_ALWAYS, 0, D3DSTENCILOP_KEEP},
  };
  ViewPtr view(display->CreateScreenView(0, 1));
  // Begins in pass 7, so the first row is a real change of pass, as is each later one.
  ASSERT_TRUE(view->Begin(7, true, true));
  for (const Case& c : cases) {
    // Blending on before each pass shows which passes turn it off.
    CDspRenderStateDX9::Get()->SetBlendMode(5, 1, 0.5f);
    // Touches the cull mode before each pass, since counter-clockwise culling is expected after
    // all of them whatever was set in between.
    CDspRenderStateDX9::Get()->SetCullMode(0);
    view->SetPass(c.pass, true);
    EXPECT_EQ(view->GetPass(), c.pass);
    EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), c.colorWrite) << c.pass;
    EXPECT_EQ(State(D3DRS_ZFUNC), c.zfunc) << c.pass;
    EXPECT_EQ(State(D3DRS_ZWRITEENABLE), c.zwrite) << c.pass;
    EXPECT_EQ(State(D3DRS_STENCILENABLE), c.stencil) << c.pass;
    EXPECT_EQ(State(D3DRS_STENCILFUNC), c.stencilFunc) << c.pass;
    EXPECT_EQ(State(D3DRS_STENCILREF), c.stencilRef) << c.pass;
    EXPECT_EQ(State(D3DRS_STENCILPASS), c.stencilPass) << c.pass;
    EXPECT_EQ(State(D3DRS_STENCILFAIL), DWORD(D3DSTENCILOP_KEEP));
    EXPECT_EQ(State(D3DRS_STENCILZFAIL), DWORD(D3DSTENCILOP_KEEP));
    EXPECT_EQ(State(D3DRS_CULLMODE), DWORD(D3DCULL_CCW)) << c.pass;
    // The two passes that write no colour, or alpha alone, switch off blending and alpha test; the
    // others leave what was set above.
    const bool off = c.pass == 3 || c.pass == 5;
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), off ? 0u : 1u) << c.pass;
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), off ? 0u : 1u) << c.pass;
  }
  // Another pass number changes no state, and pass 5 applies its states without being asked.
  view->SetPass(1, true);
  Log().Clear();
  view->SetPass(9, false);
  EXPECT_EQ(Log().Count(Op::SetRenderState), 0u);
  view->SetPass(5, false);
  EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), DWORD(D3DCOLORWRITEENABLE_ALPHA));
  view->End(nullptr, true);
}

TEST_F(ViewTest, LeavingPassSixClearsTheStencilAndClearValues) {
  ViewPtr view(display->CreateScreenView(0, 1));
  ASSERT_TRUE(view->Begin(1, true, true));
  // Pass 6 draws against the stencil. Leaving it wipes the stencil so that its marks do not reach
  // later passes, while the change from pass 1 to 2 further down must not cost a clear.
  view->SetPass(6, true);
  Log().Clear();
  view->SetPass(1, true);
  const D3D9Rec::Call* clear = Last(Op::Clear);
  ASSERT_NE(clear, nullptr);
  // Exactly the stencil flag: colour and depth drawn so far have to survive the change of pass.
  EXPECT_EQ(clear->args[0], DWORD(D3DCLEAR_STENCIL));
  Log().Clear();
  view->SetPass(2, true);
  EXPECT_EQ(Log().Count(Op::Clear), 0u);

  // Modes 0 to 3 are colour, depth with stencil, stencil alone, and everything. The colour reaches
  // the device just in the modes that clear the target; the others send 0.
  struct Case {
    int mode;
    DWORD flags, color;
  } cases[] = {{0, D3DCLEAR_TARGET, 0xFF112233},
               {1, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0},
               {2, D3DCLEAR_STENCIL, 0},
               {3, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF112233}};
  for (const Case& c : cases) {
    view->Clear(c.mode, 0xFF112233);
    clear = Last(Op::Clear);
    EXPECT_EQ(clear->args[0], c.flags);
    EXPECT_EQ(clear->args[1], c.color);
    float z;
    // The log keeps the depth as the raw bits of a float, so they are copied back. A numeric
    // conversion would turn the bits of 1.0 into 1065353216.
    std::memcpy(&z, &clear->args[2], 4);
    EXPECT_EQ(z, 1.0f);
    // The stencil is cleared to 128 in all four modes, which differs from the reference 1 that
    // pass 3 writes and passes 4 and 6 compare with.
    EXPECT_EQ(clear->args[3], 128u);
  }
  view->End(nullptr, true);
}

TEST_F(ViewTest, ConstantsGoUpInOneUpload) {
  ViewPtr view(display->CreateScreenView(0, 1));
  // A range of 100 makes the expected c9.w a round 1 / (102 - 2) = 0.01.
  view->SetNearFar(2.0f, 102.0f);
  CMatMatrix43 camera;
  camera.SetLookAt({10, 3, 5}, {0, 3, 5}, {0, 1, 0});
  view->SetCamera(camera, 1.0471976f);
  ASSERT_TRUE(view->Begin(1, false, true));
  // Begin may upload constants of its own, so the log is cleared after it and the count below
  // covers UploadConstants alone.
  Log().Clear();
  view->UploadConstants();
  const D3D9Rec::Call* upload = Last(Op::SetVertexShaderConstantF);
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(Log().Count(Op::SetVertexShaderConstantF), 1u);
  EXPECT_EQ(upload->args[0], 0u);
  // Registers c0 to c10 in a single call: world, view-projection, eye, fog and depth. A register
  // added to the block changes this count.
  EXPECT_EQ(upload->args[1], 11u);
  // c7 the eye, c9.w 1 / (far - near), c10 the view-space depth of a world point.
  EXPECT_EQ(Register(7)[1], 3.0f);
  EXPECT_EQ(Register(7)[3], 0.0f);
  EXPECT_FLOAT_EQ(Register(9)[3], 0.01f);
  const float* c10 = Register(10);
  EXPECT_NEAR(c10[0] * 7 + c10[1] * 3 + c10[2] * 5 + c10[3], 7.0f, 1e-5f);  // 7 in front of the eye
  // c3..c6: the transposed view-projection.
  const CMatMatrix44& vp = view->GetParameters().viewProjection;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(Register(3 + i)[j], vp.m[j][i]);
  // c0..c2 the transposed world transform.
  CMatMatrix43 world;
  // Transposing moves the translation into the w components, so x = 4 ends up in c0.w and z = 6 in
  // c2.w.
  world.translation = {4, 5, 6};
  Log().Clear();
  view->SetWorldTransform(world);
  upload = Last(Op::SetVertexShaderConstantF);
  // A new world transform sends its three registers and not the whole block of eleven, which keeps
  // the cost per object low.
  EXPECT_EQ(upload->args[1], 3u);
  EXPECT_EQ(Register(0)[3], 4.0f);
  EXPECT_EQ(Register(2)[3], 6.0f);
  EXPECT_EQ(Register(1)[1], 1.0f);
  // Constants written by an owner are uploaded again before the next world transform.
  view->SetConstantsDirty();
  Log().Clear();
  view->SetWorldTransform(world);
  // One upload for the dirty constants and one for the world transform.
  EXPECT_EQ(Log().Count(Op::SetVertexShaderConstantF), 2u);
  view->End(nullptr, true);
}

// A depth range from data that is empty or reversed keeps the projection, the frustum and c9 as they were.
TEST_F(ViewTest, EmptyDepthRangeKeepsThePreviousProjection) {
  ViewPtr view(display->CreateScreenView(0, 1));
  view->SetNearFar(2.0f, 102.0f);
  CMatMatrix43 camera;
  camera.SetLookAt({10, 3, 5}, {0, 3, 5}, {0, 1, 0});
  view->SetCamera(camera, 1.0471976f);
  // A copy on purpose: a reference would follow the view, and the comparison below would hold
  // whatever SetNearFar did.
  const CMatMatrix44 before = view->GetProjection();
  // Equal values would divide by zero and reversed ones give a negative depth. NaN makes every
  // ordered comparison false, so a check written as near >= far would let it through; the range
  // has to be accepted on near < far instead.
  const float ranges[][2] = {{5.0f, 5.0f}, {50.0f, 10.0f}, {std::nanf(""), 10.0f}, {1.0f, std::nanf("")}};
  for (const auto& r : ranges) {
    view->SetNearFar(r[0], r[1]);
    EXPECT_EQ(view->GetNear(), 2.0f) << r[0] << " " << r[1];
    EXPECT_EQ(view->GetFar(), 102.0f);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(view->GetProjection().m[i][j], before.m[i][j]);
    // A NaN that slipped into the matrix would spread to the frustum planes, where later
    // visibility tests would give meaningless answers.
    EXPECT_TRUE(std::isfinite(view->GetNearPlane().d));
  }
  ASSERT_TRUE(view->Begin(1, false, true));
  view->UploadConstants();
  // Still 1 / (102 - 2), so the refused ranges did not reach the uploaded constants either.
  EXPECT_FLOAT_EQ(Register(9)[3], 0.01f);
  view->End(nullptr, true);
}

TEST_F(ViewTest, Fog) {
  ViewPtr view(display->CreateScreenView(0, 1));
  // Each pair of factors is -1 / (end - start) and end / (end - start). For 10 to 110 that is
  // -0.01 and 1.1, so distance x first + second gives 1 at 10 and 0 at 110. The neutral pair -1
  // and 100000 stays above 1 for any distance below 99999, which means no fog.
  struct Case {
    float start, end, heightStart, heightEnd;
    float factors[4];
  } cases[] = {
      {10, 110, 0, 50, {-0.01f, 1.1f, -0.02f, 1.0f}},
      {10, 10, 0, 50, {-1.0f, 100000.0f, -0.02f, 1.0f}},  // no band: the neutral pair, no division
      {0, 100, 5, 5, {-0.01f, 1.0f, -1.0f, 100000.0f}},
  };
  for (const Case& c : cases) {
    view->SetFog(c.start, c.end, c.heightStart, c.heightEnd, 0xFF804020, 0.5f);
    EXPECT_TRUE(view->GetFlags() & CDspView::kFog);
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(view->GetFogFactors()[i], c.factors[i]) << c.start << " " << i;
  }
  ASSERT_TRUE(view->Begin(1, false, true));
  Log().Clear();
  // Fog rewrites just c8 with the factors and c9 with the colour and the depth scale, not the
  // whole block.
  view->ApplyFog(true);
  const D3D9Rec::Call* upload = Last(Op::SetVertexShaderConstantF);
  EXPECT_EQ(upload->args[0], 8u);
  EXPECT_EQ(upload->args[1], 2u);
  // Red of 0xFF804020 is 0x80 = 128, scaled to the range 0 to 1.
  EXPECT_FLOAT_EQ(Register(9)[0], 128.0f / 255.0f);
  // c9.w shares its register with the fog colour, so a fog upload has to carry the depth scale
  // along. This view never had SetNearFar called, hence the default range of 0.01 to 500.
  EXPECT_FLOAT_EQ(Register(9)[3], 1.0f / (500.0f - 0.01f));
  const float off[8] = {-1, 100000, -1, 100000, 0, 0, 0, 0.01f};
  view->ApplyFog(false);
  // Eight floats over two registers: index 5, for example, is c9.y.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Register(8 + i / 4)[i % 4], off[i]);
  // Sets fog first, so that ClearFog has both a flag and factors to take back.
  view->SetFog(10, 110, 0, 50, 0, 0);
  view->ClearFog();
  EXPECT_FALSE(view->GetFlags() & CDspView::kFog);
  EXPECT_EQ(view->GetFogFactors()[1], 100000.0f);
  view->ApplyFog(true);  // without fog set: the neutral values
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Register(8 + i / 4)[i % 4], off[i]);
  view->End(nullptr, true);
}

TEST_F(ViewTest, ScissorWireframeAndNearFar) {
  ViewPtr view(display->CreateScreenView(0, 1));
  ASSERT_TRUE(view->Begin(1, true, true));
  view->SetScissorRect(-5, 10, 20, 30);
  // A reference to the device's own rectangle, so the checks after the next call see its new
  // values without fetching it again.
  const RECT& r = D3D9Rec::CurrentState()->scissor;
  // The arguments are edges in pixels from the top left, not a size, and the left edge of -5 is
  // clamped to the target.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.bottom, 30);
  EXPECT_EQ(State(D3DRS_SCISSORTESTENABLE), 1u);
  // Position and size are in clip-space units, where the screen is 2 wide and 2 high. The width
  // 0.5 becomes 0.5 / 2 x 640 = 160 pixels and the height 1 becomes 240, which reaches from 240
  // down to 480.
  view->SetScissorRectRelative(-1.0f, 0.0f, 0.5f, 1.0f);  // left edge, middle of the height
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 240);
  EXPECT_EQ(r.right, 160);
  EXPECT_EQ(r.bottom, 480);
  view->SetScissorRectRelative(NAN, 1e30f, -1e30f, 0.0f);  // no undefined conversion
  view->DisableScissor();
  EXPECT_EQ(State(D3DRS_SCISSORTESTENABLE), 0u);

  Log().Clear();
  view->SetWireframe(true);
  // The repeated request must not reach the device: the count below stays at one.
  view->SetWireframe(true);
  EXPECT_EQ(Log().CountRenderState(D3DRS_FILLMODE), 1u);
  EXPECT_EQ(State(D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
  view->SetWireframe(false);
  EXPECT_EQ(State(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));

  CMatMatrix44 projection;
  // The angle is chosen to give a vertical scale of exactly 3; divided by the aspect 1.5 that
  // makes the horizontal scale 2.
  BuildPerspectiveProjection(projection, 4.0f * std::atan(1.0f / 3.0f), 1.5f, 0.5f, 50.0f);
  ASSERT_FLOAT_EQ(projection.m[0][0], 2.0f);
  view->SetCameraAndProjection(CMatMatrix43(), projection);
  // On a projection handed in from outside, a new depth range replaces the depth terms and keeps
  // the scales 2 and 3. The terms become 101 / (101 - 1) = 1.01 and -1 x 1.01 = -1.01.
  view->SetNearFar(1.0f, 101.0f);
  const CMatMatrix44& p = view->GetProjection();
  EXPECT_FLOAT_EQ(p.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(p.m[1][1], 3.0f);
  EXPECT_FLOAT_EQ(p.m[2][2], 1.01f);
  EXPECT_FLOAT_EQ(p.m[3][2], -1.01f);
  EXPECT_EQ(view->GetNear(), 1.0f);
  view->End(nullptr, true);
}

TEST_F(ViewTest, ClipPlaneInClipSpace) {
  ViewPtr view(display->CreateScreenView(0, 1));
  CMatMatrix43 camera;
  camera.SetLookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  view->SetCamera(camera, 1.5f);
  ASSERT_TRUE(view->Begin(1, true, true));
  EXPECT_EQ(State(D3DRS_CLIPPLANEENABLE), 0u);
  // Given as a point and a normal in world space. With vertex shaders Direct3D 9 tests user clip
  // planes in clip space, so the view has to convert the plane with its camera, which is why the
  // camera is set first.
  view->SetClipPlane({0, 2, 0}, {0, 1, 0});  // keeps y >= 2
  EXPECT_TRUE(view->GetFlags() & CDspView::kClipPlane);
  EXPECT_EQ(State(D3DRS_CLIPPLANEENABLE), 1u);
  const float* plane = D3D9Rec::CurrentState()->clipPlane;
  // A world point's clip position dotted with the plane has the sign of its world distance.
  const CMatMatrix44& vp = view->GetParameters().viewProjection;
  // World distances 3, -1 and 0, one for each side and one on the plane. The tolerance of 1e-4
  // keeps rounding from putting the last point on either side.
  for (const CMatVector3& p : {CMatVector3(1, 5, 4), CMatVector3(-1, 1, 8), CMatVector3(0, 2, 3)}) {
    const CMatVector4 c = vp.TransformPoint(p);
    const float d = c.x * plane[0] + c.y * plane[1] + c.z * plane[2] + c.w * plane[3];
    EXPECT_EQ(d > 1e-4f, p.y > 2.0f) << p.y;
    EXPECT_EQ(d < -1e-4f, p.y < 2.0f) << p.y;
  }
  view->End(nullptr, true);
}

TEST_F(ViewTest, EndForgetsOnlyThePixelShaderAndTheFirstEightTextures) {
  ViewPtr view(display->CreateScreenView(0, 1));
  CDspRendertargetTexture a(8, 8, 0, false, false), b(8, 8, 0, false, false);
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  ASSERT_TRUE(view->Begin(1, true, true));
  // Slots 2 and 9 lie on either side of the limit: End unbinds slots 0 to 7 and leaves the higher
  // ones.
  rs->SetTexture(2, &a);
  rs->SetTexture(9, &b);
  rs->SetDepthMode(4);
  view->End(nullptr, true);
  // The cache and the device have to be cleared together. If just one of them forgot the texture,
  // a later SetTexture could be skipped as already done, or the device could keep it bound.
  EXPECT_EQ(rs->GetTexture(2), nullptr);
  EXPECT_EQ(rs->GetTexture(9), &b);
  EXPECT_EQ(rs->GetPixelShader(), -1);
  EXPECT_EQ(D3D9Rec::CurrentState()->textures[2], nullptr);
  EXPECT_EQ(D3D9Rec::CurrentState()->pixelShader, nullptr);
  Log().Clear();
  rs->SetDepthMode(4);  // still known to the cache
  EXPECT_EQ(Log().Count(Op::SetRenderState), 0u);
  // Keeping bindings (flag 0x40) leaves them.
  ViewPtr keep(display->CreateScreenView(CDspView::kKeepBindings, 1));
  ASSERT_TRUE(keep->Begin(1, true, true));
  rs->SetTexture(2, &a);
  keep->End(nullptr, true);
  EXPECT_EQ(rs->GetTexture(2), &a);
  // Both textures are locals, so they are unbound before the scope ends; otherwise the render
  // state would still point at destroyed objects.
  rs->SetTexture(2, nullptr);
  rs->SetTexture(9, nullptr);
}

TEST_F(ViewTest, TextureViewsAndTheirDepthSurfaces) {
  CDspRendertargetTexture target(64, 32, 0, false, false);
  CDspDepthTexture depthTexture(64, 32);
  // Taken after the target and the depth texture are made, so the difference below counts what the
  // views themselves allocate.
  CDspStatistics before = *CDspStatistics::Get();
  // A surface of its own needs both the kOwnDepth flag and no other source of depth. The second
  // view has the flag but brings a texture, the third lacks the flag, and the last has the flag
  // but borrows from a screen view.
  ViewPtr own(display->CreateTextureView(&target, CDspView::kOwnDepth, nullptr, 1));
  ViewPtr withDepth(display->CreateTextureView(&target, CDspView::kOwnDepth, &depthTexture, 1));
  ViewPtr none(display->CreateTextureView(&target, 0, nullptr, 1));
  ViewPtr shared(display->CreateTextureViewSharedDepth(&target, own.get(), 0, 1));
  ViewPtr screen(display->CreateScreenView(0, 1));
  ViewPtr sharedScreen(display->CreateTextureViewSharedDepth(&target, screen.get(), CDspView::kOwnDepth, 1));
  ASSERT_TRUE(own && withDepth && none && shared && sharedScreen);
  // Only the first owns a surface: one texture of 64 x 32 x 4 bytes.
  EXPECT_EQ(CDspStatistics::Get()->textures, before.textures + 1);
  EXPECT_EQ(CDspStatistics::Get()->textureBytes, before.textureBytes + 64 * 32 * 4);
  IDirect3DSurface9* ownSurface = static_cast<CDspViewDX9*>(own.get())->GetOwnDepthSurface();
  ASSERT_NE(ownSurface, nullptr);
  D3DSURFACE_DESC desc;
  ownSurface->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 64u);
  // The surface uses the format of the back buffer's depth, so a view behaves alike whether it
  // draws with its own surface or falls back to the shared one.
  EXPECT_EQ(desc.Format, display->GetPresentParameters().AutoDepthStencilFormat);
  EXPECT_EQ(own->GetViewport()[2], 64);
  EXPECT_EQ(own->GetViewport()[3], 32);

  // Tells which views end up on the back buffer's depth: just the one sharing with a screen view,
  // because a screen view draws with that surface itself.
  struct Case {
    CDspView* view;
    bool backBufferDepth;
  } cases[] = {
      {own.get(), false}, {withDepth.get(), false}, {shared.get(), false}, {sharedScreen.get(), true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c.view->Begin(1, true, true));
    D3D9Rec::DeviceState* state = D3D9Rec::CurrentState();
    EXPECT_EQ(D3D9Rec::ImageOf(state->renderTargets[0])->planes[0].width, 64u);
    EXPECT_EQ(state->viewport.Width, 64u);
    if (c.backBufferDepth)
      EXPECT_EQ(state->depthStencil, display->GetBackBufferDepthSurface());
    else
      EXPECT_NE(state->depthStencil, display->GetBackBufferDepthSurface());
    if (c.view == shared.get()) {
      EXPECT_EQ(state->depthStencil, ownSurface);
    }
    if (c.view == withDepth.get()) {
      // Compares the underlying images, because two different surface objects can stand for the
      // same level of a texture.
      EXPECT_EQ(D3D9Rec::ImageOf(state->depthStencil),
                D3D9Rec::ImageOf(static_cast<CDspTexturesDX9*>(CDspTextures::Get())
                                     ->GetRecord(depthTexture.GetHandle())
                                     ->depthTexture));
      EXPECT_NE(state->depthStencil, ownSurface);
    }
    c.view->End(nullptr, true);
    EXPECT_EQ(state->depthStencil, display->GetBackBufferDepthSurface());  // back after the end
  }
  ASSERT_TRUE(none->Begin(1, true, true));
  // Without any source of depth the surface is set to null, so a leftover from the view before
  // cannot be written by accident.
  EXPECT_EQ(D3D9Rec::CurrentState()->depthStencil, nullptr);
  none->End(nullptr, true);

  // A released view stops lending its surface: the sharer falls back to the back buffer's.
  own.reset();
  // The view's surface leaves the statistics together with the view, back to the value before it
  // was made.
  EXPECT_EQ(CDspStatistics::Get()->textures, before.textures);
  ASSERT_TRUE(shared->Begin(1, true, true));
  EXPECT_EQ(D3D9Rec::CurrentState()->depthStencil, display->GetBackBufferDepthSurface());
  shared->End(nullptr, true);
}

TEST_F(ViewTest, CubeFaceViews) {
  CDspTexture cube;
  ASSERT_TRUE(cube.InitEmpty(0, 16, 16, 0x28, 3, 1));
  ViewPtr view(display->CreateTextureView(&cube, CDspView::kOwnDepth, nullptr, 1));
  ViewPtr sharer(display->CreateTextureViewSharedDepth(&cube, view.get(), 0, 1));
  auto* dx9 = static_cast<CDspViewDX9*>(view.get());
  for (int face : {0, 3, 5}) {
    dx9->SetCubeFace(face);
    // Sharing depth does not share the face, so it is set on both views.
    static_cast<CDspViewDX9*>(sharer.get())->SetCubeFace(face);
    for (CDspView* v : {view.get(), sharer.get()}) {
      ASSERT_TRUE(v->Begin(1, true, true));
      auto* target = D3D9Rec::CurrentState()->renderTargets[0];
      // 99 is no valid face or level, so a query that writes nothing cannot pass for face 0.
      UINT f = 99, level = 99;
      ASSERT_TRUE(D3D9Rec::SurfaceFaceLevel(target, &f, &level));
      EXPECT_EQ(f, UINT(face));
      // One depth surface serves all faces and the sharer too. Its contents carry over from face
      // to face unless the caller clears them.
      EXPECT_EQ(D3D9Rec::CurrentState()->depthStencil, dx9->GetOwnDepthSurface());
      v->End(nullptr, true);
    }
  }
  // A face beyond 5 falls back to 0. It is neither clamped to 5 nor ignored, since the loop left
  // the view on face 5.
  dx9->SetCubeFace(9);
  EXPECT_EQ(dx9->GetCubeFace(), 0);
}

TEST_F(ViewTest, ResetRemakesOwnDepthSurfaces) {
  CDspRendertargetTexture target(32, 32, 0, false, false);
  ViewPtr own(display->CreateTextureView(&target, CDspView::kOwnDepth, nullptr, 1));
  ViewPtr screen(display->CreateScreenView(0, 1));
  const CDspStatistics before = *CDspStatistics::Get();
  // The frame opened in SetUp is closed before the reset, and a new one is begun further down
  // because Begin needs it.
  display->EndFrame();
  D3D9Rec::CurrentScript().clientWidth = 800;
  D3D9Rec::CurrentScript().clientHeight = 600;
  display->ResetForWindowSize();
  EXPECT_EQ(display->GetDeviceState(), 2);
  // Direct3D 9 needs surfaces in default memory released before a device reset, so the view has to
  // give up its depth surface and make it again. Unchanged statistics show that it was counted out
  // once and in once.
  EXPECT_NE(static_cast<CDspViewDX9*>(own.get())->GetOwnDepthSurface(), nullptr);
  EXPECT_EQ(CDspStatistics::Get()->textures, before.textures);
  EXPECT_EQ(CDspStatistics::Get()->textureBytes, before.textureBytes);
  // The screen view took the new size.
  EXPECT_EQ(screen->GetViewport()[2], 800);
  EXPECT_FLOAT_EQ(screen->GetParameters().viewportScale[3], 600.0f);
  ASSERT_TRUE(display->BeginFrame());
  // Shows that Begin binds the remade surface and not a pointer kept from before the reset.
  ASSERT_TRUE(own->Begin(1, true, true));
  EXPECT_EQ(D3D9Rec::CurrentState()->depthStencil,
            static_cast<CDspViewDX9*>(own.get())->GetOwnDepthSurface());
  own->End(nullptr, true);
}

TEST_F(ViewTest, ScreenSpaceAndCameraBlock) {
  ViewPtr view(display->CreateScreenView(0, 1));
  CMatMatrix43 camera;
  camera.SetLookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  view->SetCamera(camera, 1.0471976f);
  // The horizontal scale is the vertical one divided by the aspect 640 / 480, which keeps shapes
  // undistorted.
  EXPECT_FLOAT_EQ(view->GetProjection().m[0][0], view->GetProjection().m[1][1] / (640.0f / 480.0f));
  // The frustum is built from the same matrix that goes to the shaders, so visibility tests and
  // drawing agree.
  EXPECT_EQ(view->GetFrustum().matrix, view->GetParameters().viewProjection);
  // Takes an offset and a scale and replaces the camera's matrix, so SetCamera is needed again
  // before drawing in world space.
  view->SetScreenSpaceScaled({1, 2, 0}, {2, 4, 1});
  const CMatVector4 p = view->GetParameters().viewProjection.TransformPoint({2, 3, 0});
  EXPECT_FLOAT_EQ(p.x, 2.0f);  // (2 - 1) x 2
  EXPECT_FLOAT_EQ(p.y, 4.0f);  // (3 - 2) x 4
  EXPECT_EQ(view->GetParameters().world, CMatMatrix43());
}

TEST_F(ViewTest, TextureViewSceneOrderOnTheDevice) {
  CDspRendertargetTexture target(64, 64, 0, false, false);
  view_scene::Painter painter(display);
  CDspView* screen = nullptr;
  painter.TextureViewScene(&target, &screen);
  ASSERT_NE(screen, nullptr);
  // The scene hands back its screen view still active, so ending and releasing it falls to the
  // caller, in that order.
  screen->End(nullptr, true);
  screen->Release();
  // Objects are compared by address only: some in the log are gone by now (the texture's surface is
  // made for each use, so any other target is it).
  IDirect3DSurface9* back = nullptr;
  display->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // GetBackBuffer adds a reference, which is returned at once. The device keeps the surface alive,
  // and only its address is used below.
  back->Release();
  const void* backDepth = display->GetBackBufferDepthSurface();
  // The targets, depth surfaces, viewports, clears and draws in order, each named by what it binds.
  std::vector<std::string> order;
  for (const D3D9Rec::Call& c : Log().calls) {
    switch (c.op) {
      case Op::SetRenderTarget:
        order.push_back(!c.object ? "target none" : c.object == back ? "target back" : "target texture");
        break;
      case Op::SetDepthStencilSurface:
        order.push_back(!c.object ? "depth none" : c.object == backDepth ? "depth back" : "depth own");
        break;
      // Arguments 2 and 3 of the recorded call are width and height.
      case Op::SetViewport:
        order.push_back("viewport " + std::to_string(c.args[2]) + "x" + std::to_string(c.args[3]));
        break;
      case Op::Clear:
        order.push_back("clear");
        break;
      case Op::DrawPrimitive:
        order.push_back("draw");
        break;
      // Other calls, such as render states and constants, are left out, so changes to them do not
      // disturb the expected order.
      default:
        break;
    }
  }
  // Setting a render target resets the viewport in Direct3D 9, so the viewport has to follow the
  // target. The clear comes after both because it affects just the bound surfaces within the
  // viewport. The back buffer's depth appears twice: the texture view restores it at its end, and
  // the screen view binds it again when it begins.
  const std::vector<std::string> expected = {
      "target texture", "depth own",  "viewport 64x64",   "clear", "draw", "depth back",
      "target back",    "depth back", "viewport 640x480", "clear", "draw"};
  EXPECT_EQ(order, expected);
}

}  // namespace
