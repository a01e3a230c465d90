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

TEST_F(StrategicFog, TheFirstUpdateFogsTheMapThenEachRegrowsWhereCirclesThinnedItAndRevealsEachCircle) {
  CStrategicFogOfWar fog;
  ASSERT_NE(fog.GetMask(), nullptr);
  EXPECT_EQ(fog.GetMask()->GetDescription().width, 1024u);
  EXPECT_EQ(fog.GetMask()->GetDescription().height, 1024u);
  EXPECT_TRUE(fog.IsClearPending());

  // The fog is full after the clear: nothing to grow back, each circle's square.
  const std::vector<CRevealCircle> circles = {{256, 256, 64}, {900, 100, 30}};
  const std::vector<D3D9Rec::Call> first = Frame(fog, circles, 1024.0f);
  EXPECT_FALSE(fog.IsClearPending());
  ASSERT_EQ(Count(first, D3D9Rec::Op::Clear), 1u);
  for (const D3D9Rec::Call& c : first)
    if (c.op == D3D9Rec::Op::Clear) {
      EXPECT_EQ(c.args[0], DWORD(D3DCLEAR_TARGET)) << "colour only";
      EXPECT_EQ(c.args[1], 0xFF000000u);
    }
  EXPECT_EQ(Constants(first, D3D9Rec::Op::SetPixelShaderConstantF, 0),
            (std::vector<std::vector<float>>{V(0, 0, 0, 0.25f)}));
  const std::vector<float> near = V(0.125f, 0.125f, -0.5f, 0.5f),
                           far = V(60.0f / 1024.0f, 60.0f / 1024.0f, 1800.0f / 1024.0f - 1.0f,
                                   1.0f - 200.0f / 1024.0f);
  EXPECT_EQ(Constants(first, D3D9Rec::Op::SetVertexShaderConstantF, 11),
            (std::vector<std::vector<float>>{near, far}));
  ASSERT_EQ(Log().draws.size(), 2u);
  // The reveal takes away the source times its alpha; only alpha is written.
  for (const D3D9Rec::DrawRecord& d : Log().draws) {
    EXPECT_EQ(d.renderStates[D3DRS_BLENDOP], DWORD(D3DBLENDOP_REVSUBTRACT));
    EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
    EXPECT_NE(d.textures[0], nullptr) << "the circle";
  }

  // Then the regrowth's colour and the reveal's: the box round both squares, two texels wider each way,
  // then each circle's square.
  const std::vector<D3D9Rec::Call> second = Frame(fog, circles, 1024.0f);
  EXPECT_EQ(Count(second, D3D9Rec::Op::Clear), 0u) << "the fog is cleared once";
  EXPECT_EQ(Constants(second, D3D9Rec::Op::SetPixelShaderConstantF, 0),
            (std::vector<std::vector<float>>{V(0, 0, 0, 1.0f / 60.0f), V(0, 0, 0, 0.25f)}));
  const std::vector<float> box = V(0.724609375f, 0.248046875f, 0.095703125f, 0.619140625f);
  EXPECT_EQ(Constants(second, D3D9Rec::Op::SetVertexShaderConstantF, 11),
            (std::vector<std::vector<float>>{box, near, far}));
  ASSERT_EQ(Log().draws.size(), 3u);
  // The regrowth adds.
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_BLENDOP], DWORD(D3DBLENDOP_ADD));
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE));
  EXPECT_EQ(Log().draws[0].renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
  for (const D3D9Rec::DrawRecord& d : Log().draws) {
    EXPECT_EQ(d.renderStates[D3DRS_COLORWRITEENABLE], DWORD(D3DCOLORWRITEENABLE_ALPHA));
    EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    EXPECT_EQ(d.renderStates[D3DRS_ZWRITEENABLE], 0u);
  }
  EXPECT_EQ(Last(second, D3DRS_COLORWRITEENABLE), 0xFu) << "every channel again afterwards";
  // The quad's stream is bound once for the regrowth and once for the first circle.
  size_t bound = 0;
  for (const D3D9Rec::Call& c : second) bound += c.op == D3D9Rec::Op::SetStreamSource && c.object != nullptr;
  EXPECT_EQ(bound, 2u);

  // Without circles the regrowth alone, over the same box until the squares are 64 updates old; then the
  // fog is full and nothing is drawn.
  for (int update = 1; update < CStrategicFogOfWar::kRegrowthUpdates; ++update) {
    const std::vector<D3D9Rec::Call> regrowing = Frame(fog, {}, 1024.0f);
    ASSERT_EQ(Log().draws.size(), 1u) << update;
    EXPECT_EQ(Constants(regrowing, D3D9Rec::Op::SetVertexShaderConstantF, 11),
              (std::vector<std::vector<float>>{box}));
  }
  Frame(fog, {}, 1024.0f);
  EXPECT_EQ(Log().draws.size(), 1u) << "the last update with the second's squares";
  Frame(fog, {}, 1024.0f);
  EXPECT_TRUE(Log().draws.empty());
}

// An update with the circles and map of the last 256 changes nothing the mask holds by then and draws
// nothing; another circle, a moved one or another map draws again, and settles again.
TEST_F(StrategicFog, ASettledMaskIsLeftAloneUntilTheCirclesOrTheMapChange) {
  CStrategicFogOfWar fog;
  const std::vector<CRevealCircle> circles = {{256, 256, 64}, {900, 100, 30}};
  for (int update = 1; update <= CStrategicFogOfWar::kSettlingUpdates; ++update) {
    Frame(fog, circles, 1024.0f);
    ASSERT_EQ(Log().draws.size(), update == 1 ? 2u : 3u) << update;
  }
  const std::vector<D3D9Rec::Call> settled = Frame(fog, circles, 1024.0f);
  EXPECT_TRUE(Log().draws.empty());
  EXPECT_EQ(Count(settled, D3D9Rec::Op::SetRenderState), 0u) << "nor touches the render state";
  Frame(fog, circles, 1024.0f);
  EXPECT_TRUE(Log().draws.empty());

  const std::vector<CRevealCircle> moved = {{256, 256, 64}, {901, 100, 30}};
  const std::vector<CRevealCircle> more = {{256, 256, 64}, {900, 100, 30}, {10, 10, 5}};
  const std::vector<std::pair<std::vector<CRevealCircle>, float>> changes = {
      {moved, 1024.0f}, {more, 1024.0f}, {more, 2048.0f}, {{}, 2048.0f}, {more, 2048.0f}};
  for (const auto& [next, size] : changes) {
    Frame(fog, next, size);
    EXPECT_EQ(Log().draws.size(), 1 + next.size()) << next.size() << " circles on " << size;
  }
  for (int update = 2; update <= CStrategicFogOfWar::kSettlingUpdates; ++update) Frame(fog, more, 2048.0f);
  EXPECT_EQ(Log().draws.size(), 4u);
  Frame(fog, more, 2048.0f);
  EXPECT_TRUE(Log().draws.empty());
}

// A map of no size, or of no number, reveals nothing; a circle that gives no numbers is skipped; the fog
// still grows back where an earlier circle thinned it.
TEST_F(StrategicFog, UnusableMapsAndCirclesRevealNothing) {
  CStrategicFogOfWar fog;
  Frame(fog, {{10, 10, 5}}, 100.0f);
  ASSERT_EQ(Log().draws.size(), 1u);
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
