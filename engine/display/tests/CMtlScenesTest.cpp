// The GL pictures' scenes on the recording device: the order of their draws and the states each draw
// had.
#include <gtest/gtest.h>

#include "engine/display/tests/DisplayFixture.h"
#include "engine/display/tests/MtlScenes.h"

using namespace mtl_scenes;

namespace {

// Draws a scene on the base fixture's view and then reads back, draw by draw, the states the
// recording device stored.
class MtlScenesTest : public mtl_test::ViewDisplayTest {
 protected:
  void SetUp() override {
    ViewDisplayTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the code here would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // Drops what the setup recorded, so that draw 0 is the first draw of the scene.
    Log().Clear();
  }
  // Reads the states as they were at that draw, not the current ones; at() throws on a missing
  // draw instead of reading past the end.
  DWORD State(size_t draw, D3DRENDERSTATETYPE state) { return Log().draws.at(draw).renderStates[state]; }
};

}  // namespace

// Draws 0 and 1 are the masks, which share a pixel shader and leave depth untouched; draw 2 is the
// surface, which writes depth.
TEST_F(MtlScenesTest, WaterMasksThenDrawsItsSurface) {
  WaterScene(view, false, nullptr, nullptr);
  ASSERT_EQ(Log().draws.size(), 3u);
  for (size_t i : {0u, 1u}) {
    EXPECT_EQ(State(i, D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(State(i, D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
  }
  // The first mask writes no colour at all, so it cannot be seen in the picture itself.
  EXPECT_EQ(State(0, D3DRS_COLORWRITEENABLE), 0u);
  EXPECT_EQ(State(2, D3DRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(State(2, D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
  EXPECT_EQ(State(2, D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_NE(Log().draws[0].pixelShader, Log().draws[2].pixelShader);
  EXPECT_EQ(Log().draws[0].pixelShader, Log().draws[1].pixelShader);
}

// The four scenes share one view and one log, and each adds a single draw, so the draw index
// follows the order of the calls.
TEST_F(MtlScenesTest, FamiliesDrawWithTheirStates) {
  TranslucentScene(view);
  MultiFunctionalScene(view);
  GhostScene(view);
  TransparentEnvScene(view);
  ASSERT_EQ(Log().draws.size(), 4u);
  // Translucent: opaque, culled counter-clockwise, depth less with writes.
  EXPECT_EQ(State(0, D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(State(0, D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(State(0, D3DRS_ZFUNC), DWORD(D3DCMP_LESS));
  EXPECT_EQ(State(0, D3DRS_ZWRITEENABLE), 1u);
  // Multi-functional: opaque diffuse map, no alpha test.
  EXPECT_EQ(State(1, D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(State(1, D3DRS_ALPHATESTENABLE), 0u);
  // Ghost "Add": one and one.
  EXPECT_EQ(State(2, D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(State(2, D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
  EXPECT_EQ(State(2, D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
  // Transparent environment: source alpha over, no depth writes.
  EXPECT_EQ(State(3, D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(State(3, D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(State(3, D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(State(3, D3DRS_ZFUNC), DWORD(D3DCMP_LESS));
}

// The second pass adds its colour one to one on top of the opaque first pass.
TEST_F(MtlScenesTest, LacquerDrawsASecondAddedPassWhereTheFirstDrew) {
  LacquerScene(view);
  ASSERT_EQ(Log().draws.size(), 2u);
  EXPECT_EQ(State(0, D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(State(0, D3DRS_ZFUNC), DWORD(D3DCMP_LESS));
  EXPECT_EQ(State(1, D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(State(1, D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
  EXPECT_EQ(State(1, D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
  // Equal passes only where the first pass left its depth, so nothing is added elsewhere. This
  // needs both passes to produce the same depth, and the second has no reason to write it again.
  EXPECT_EQ(State(1, D3DRS_ZFUNC), DWORD(D3DCMP_EQUAL));
  EXPECT_EQ(State(1, D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(Log().draws[0].pixelShader, Log().draws[1].pixelShader);
}
