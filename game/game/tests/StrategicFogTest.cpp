// The strategic fog on the recording device: what it makes, the once-only clear to full fog, the regrowth
// pass, a reveal square per circle and the state it leaves behind; maps and circles it cannot use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/display/CDspTexture.h"
#include "engine/display/tests/DisplayFixture.h"
#include "game/game/tactical/CStrategicFogOfWar.h"
#include "platform/d3d9/recording/D3D9Recording.h"

using Game::BK::CRevealCircle;
using Game::BK::CStrategicFogOfWar;

namespace {

class StrategicFog : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
  }
  // One drawn frame with the fog's update in it; the calls it made.
  std::vector<D3D9Rec::Call> Frame(CStrategicFogOfWar& fog, const std::vector<CRevealCircle>& circles,
                                   float size) {
    EXPECT_TRUE(display->BeginFrame());
    Log().Clear();
    fog.Update(circles, size);
    std::vector<D3D9Rec::Call> calls = Log().calls;
    display->EndFrame();
    return calls;
  }
  static std::vector<std::vector<float>> Constants(const std::vector<D3D9Rec::Call>& calls, D3D9Rec::Op op,
                                                   DWORD reg) {
    std::vector<std::vector<float>> out;
    for (const D3D9Rec::Call& c : calls)
      if (c.op == op && c.args[0] == reg) out.push_back(c.data);
    return out;
  }
  static size_t Count(const std::vector<D3D9Rec::Call>& calls, D3D9Rec::Op op) {
    size_t n = 0;
    for (const D3D9Rec::Call& c : calls) n += c.op == op;
    return n;
  }
  // The last value the calls gave the render state.
  static DWORD Last(const std::vector<D3D9Rec::Call>& calls, D3DRENDERSTATETYPE state) {
    DWORD v = ~0u;
    for (const D3D9Rec::Call& c : calls)
      if (c.op == D3D9Rec::Op::SetRenderState && c.args[0] == DWORD(state)) v = c.args[1];
    return v;
  }
};

std::vector<float> V(float a, float b, float c, float d) { return {a, b, c, d}; }

}  // namespace

TEST_F(StrategicFog, TheFirstUpdateFogsTheMapThenEveryUpdateRegrowsAndRevealsEachCircle) {
  CStrategicFogOfWar fog;
  ASSERT_NE(fog.GetMask(), nullptr);
  EXPECT_EQ(fog.GetMask()->GetDescription().width, 1024u);
  EXPECT_EQ(fog.GetMask()->GetDescription().height, 1024u);
  EXPECT_TRUE(fog.IsClearPending());

  const std::vector<CRevealCircle> circles = {{256, 256, 64}, {900, 100, 30}};
  const std::vector<D3D9Rec::Call> first = Frame(fog, circles, 1024.0f);
  EXPECT_FALSE(fog.IsClearPending());
  ASSERT_EQ(Count(first, D3D9Rec::Op::Clear), 1u);
  for (const D3D9Rec::Call& c : first)
    if (c.op == D3D9Rec::Op::Clear) {
      EXPECT_EQ(c.args[0], DWORD(D3DCLEAR_TARGET)) << "colour only";
      EXPECT_EQ(c.args[1], 0xFF000000u);
    }
  // The regrowth's colour, then the reveal's; the whole target, then each circle's square.
  EXPECT_EQ(Constants(first, D3D9Rec::Op::SetPixelShaderConstantF, 0),
            (std::vector<std::vector<float>>{V(0, 0, 0, 1.0f / 60.0f), V(0, 0, 0, 0.25f)}));
  EXPECT_EQ(Constants(first, D3D9Rec::Op::SetVertexShaderConstantF, 11),
            (std::vector<std::vector<float>>{
                V(2, 2, 0, 0), V(0.125f, 0.125f, -0.5f, 0.5f),
                V(60.0f / 1024.0f, 60.0f / 1024.0f, 1800.0f / 1024.0f - 1.0f, 1.0f - 200.0f / 1024.0f)}));
  ASSERT_EQ(Log().draws.size(), 3u);
  // The regrowth adds; the reveal takes away the source times its alpha; only alpha is written.
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_BLENDOP], DWORD(D3DBLENDOP_ADD));
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE));
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(Log().draws[i].renderStates[D3DRS_BLENDOP], DWORD(D3DBLENDOP_REVSUBTRACT));
    EXPECT_EQ(Log().draws[i].renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(Log().draws[i].renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
    EXPECT_NE(Log().draws[i].textures[0], nullptr) << "the circle";
  }
  for (const D3D9Rec::DrawRecord& d : Log().draws) {
    EXPECT_EQ(d.renderStates[D3DRS_COLORWRITEENABLE], DWORD(D3DCOLORWRITEENABLE_ALPHA));
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    EXPECT_EQ(d.renderStates[D3DRS_ZWRITEENABLE], 0u);
  }
  EXPECT_EQ(Last(first, D3DRS_COLORWRITEENABLE), 0xFu) << "every channel again afterwards";
  // The quad's stream is bound once for the regrowth and once for the first circle.
  size_t bound = 0;
  for (const D3D9Rec::Call& c : first) bound += c.op == D3D9Rec::Op::SetStreamSource && c.object != nullptr;
  EXPECT_EQ(bound, 2u);

  const std::vector<D3D9Rec::Call> second = Frame(fog, {}, 1024.0f);
  EXPECT_EQ(Count(second, D3D9Rec::Op::Clear), 0u) << "the fog is cleared once";
  EXPECT_EQ(Log().draws.size(), 1u) << "without circles only the regrowth";
}

// A map of no size, or of no number, reveals nothing; a circle that gives no numbers is skipped; the fog
// still grows back.
TEST_F(StrategicFog, UnusableMapsAndCirclesRevealNothing) {
  CStrategicFogOfWar fog;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float size : {0.0f, -5.0f, nan, inf}) {
    Frame(fog, {{10, 10, 5}}, size);
    EXPECT_EQ(Log().draws.size(), 1u) << size;
  }
  Frame(fog, {{nan, 10, 5}, {10, inf, 5}, {10, 10, nan}, {10, 10, 5}}, 100.0f);
  EXPECT_EQ(Log().draws.size(), 2u);
}

// Without video memory for the mask there is nothing to draw into: updates change nothing.
TEST(StrategicFogWithoutMemory, UpdatesDoNothing) {
  D3D9Rec::ResetScript();
  Win32::SetMessageEcho(false);
  D3D9Rec::CurrentScript().failingCalls["CreateTexture"] = D3DERR_OUTOFVIDEOMEMORY;
  ASSERT_TRUE(CDspMain::Create(nullptr, nullptr, false));
  ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
  {
    CStrategicFogOfWar fog;
    ASSERT_TRUE(CDspMain::Get()->BeginFrame());
    D3D9Rec::CurrentLog()->Clear();
    fog.Update({{256, 256, 64}}, 1024.0f);
    EXPECT_TRUE(D3D9Rec::CurrentLog()->draws.empty());
    EXPECT_EQ(D3D9Rec::CurrentLog()->Count(D3D9Rec::Op::Clear), 0u);
    CDspMain::Get()->EndFrame();
  }
  CDspMain::Get()->Release();
  Win32::SetMessageEcho(true);
}
