// The bake of visible patches on the recording device: texture sizes, the colour and normal passes with
// their states, samplers and vertex constants, the dilation copy, decals in each pass, the rectangles the
// instances keep or give back, and the registers and programs against their processor references.
#include <cmath>
#include <cstring>

#include "code_shared/base/CMatMatrix22.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CBakeColorPass.h"
#include "game/visual/terrain/CBakeEdgeDilation.h"
#include "game/visual/terrain/CBakeNormalPass.h"
#include "game/visual/terrain/CBakeOverlay.h"
#include "game/visual/terrain/CBakeOverlayShaders.h"
#include "game/visual/terrain/CBakeRecord.h"
#include "game/visual/terrain/CBuffer.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CTextureBake.h"
#include "game/visual/terrain/tests/TerrainFixture.h"
#include "game/visual/terrain/tests/TerrainShaderReference.h"

namespace {

using PatchGround::CBakeAtlas;
using PatchGround::CBakeOverlay;
using PatchGround::CBakeOverlayShaders;
using PatchGround::CPatchInstance;
using PatchGround::CTextureBake;
namespace ref = terrain_reference;

int16_t Slope(int c, int r) { return int16_t(100 * c + 37 * r - 50 * (c * r % 3)); }

// The device state a draw saw, replayed from the log.
struct Replay {
  float vertex[256][4] = {};
  float pixel[224][4] = {};
  DWORD samplers[16][14] = {};
  struct {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  } scissor;
};

Replay ReplayTo(const D3D9Rec::Log& log, int draw) {
  Replay r;
  for (const D3D9Rec::Call& c : log.calls) {
    if (c.drawIndex == draw) break;
    if (c.op == D3D9Rec::Op::SetVertexShaderConstantF && !c.data.empty())
      std::memcpy(r.vertex[c.args[0]], c.data.data(), c.data.size() * 4);
    if (c.op == D3D9Rec::Op::SetPixelShaderConstantF && !c.data.empty())
      std::memcpy(r.pixel[c.args[0]], c.data.data(), c.data.size() * 4);
    if (c.op == D3D9Rec::Op::SetSamplerState && c.args[0] < 16 && c.args[1] < 14)
      r.samplers[c.args[0]][c.args[1]] = c.args[2];
    if (c.op == D3D9Rec::Op::SetScissorRect) {
      r.scissor.left = int32_t(c.args[0]);
      r.scissor.top = int32_t(c.args[1]);
      r.scissor.right = int32_t(c.args[2]);
      r.scissor.bottom = int32_t(c.args[3]);
    }
  }
  return r;
}

void ExpectRegister(const float actual[4], const ref::V4& expected, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " component " << i;
}

class TerrainBake : public TerrainTest {
 protected:
  // One 4 x 3 patch at (10, 20) on a slope, pattern 0 turned and scaled, and a camera above it.
  void LoadOnePatch(std::vector<CFmtTerrainDecals::Decal> decals = {}, uint8_t textureDetail = 3) {
    CFmtTerrainWorld w;
    CFmtTerrainPattern p;
    p.colour = 0;
    p.normal = 1;
    p.mask = 2;
    p.angle = 0.3f;
    p.scaleU = 0.5f;
    p.scaleV = 0.25f;
    p.offsetU = 0.125f;
    p.offsetV = 0.0625f;
    w.patterns.patterns.push_back(p);
    w.textures.names = {"bake_colour", "bake_normal", "bake_mask"};
    CFmtTerrainLayerMasks::Record mask;
    mask.rect[0] = 0.5f;
    mask.rect[1] = 0.25f;
    mask.rect[2] = 0.125f;
    mask.rect[3] = 0.75f;
    w.masks.records.push_back(mask);
    CFmtTerrainPatch patch = Patch(1, 4, 3, 10.0f, 20.0f, Slope);
    patch.layerOffsets[0] = 0.5f;
    patch.layerOffsets[1] = 0.25f;
    patch.layerOffsets[2] = 3.0f;  // a layer without pattern has no placement of its own
    // Layers 1 to 3 name a pattern that does not exist: scale 1, offset 0, default textures.
    patch.patterns[1] = patch.patterns[2] = patch.patterns[3] = 7;
    patch.textureDetail = textureDetail;
    w.patches.push_back(patch);
    if (!decals.empty()) {
      w.decals.materials.push_back({1, "decal_colour", ""});
      w.decals.materials.push_back({2, "decal_colour", "decal_normal"});
      CFmtTerrainDecals::Template t;
      t.id = 1;
      t.material = 1;
      t.width = 4;
      t.depth = 2;
      w.decals.templates.push_back(t);
      t.id = 2;
      t.material = 2;
      t.normalMap = true;
      w.decals.templates.push_back(t);
      t.id = 3;
      t.kind = true;
      t.material = 1;
      t.normalMap = false;
      w.decals.templates.push_back(t);
      w.decals.decals = decals;
    }
    ASSERT_TRUE(Load(w));
  }
  CDspViewFrustum Above() { return Camera({20, 200, 27.5f}, {20, 0, 27.5f}); }
  // A frame inside the device's frame, the log cleared first.
  void BakeFrame(const CDspViewFrustum& camera) {
    ASSERT_TRUE(display->BeginFrame());
    Log().Clear();
    main->PrepareFrame(camera, 255);
    display->EndFrame();
  }
  CPatchInstance* Instance(size_t i = 0) { return World().GetInstance(i); }
  // The draws of the log into the grid, and of the dilation's corner mesh.
  std::vector<int> GridDraws(uint32_t vertices) const {
    std::vector<int> out;
    for (size_t i = 0; i < D3D9Rec::CurrentLog()->draws.size(); ++i)
      if (D3D9Rec::CurrentLog()->draws[i].indexed && D3D9Rec::CurrentLog()->draws[i].vertexCount == vertices)
        out.push_back(int(i));
    return out;
  }
  std::vector<int> QuadDraws() const {
    std::vector<int> out;
    for (size_t i = 0; i < D3D9Rec::CurrentLog()->draws.size(); ++i)
      if (!D3D9Rec::CurrentLog()->draws[i].indexed && D3D9Rec::CurrentLog()->draws[i].primitiveCount == 2)
        out.push_back(int(i));
    return out;
  }
};

using terrain_bake = TerrainBake;

TEST_F(terrain_bake, SizesFollowTheDetailTheFactorAndTheClamp) {
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches.push_back(Patch(1, 10, 10, 0, 0));
  w.patches.back().textureDetail = 1;
  w.patches.push_back(Patch(2, 20, 20, 100, 0));
  ASSERT_TRUE(Load(w));
  const PatchGround::CPatch& small = *World().GetPatches()[0];
  const PatchGround::CPatch& large = *World().GetPatches()[1];
  struct Case {
    const PatchGround::CPatch* patch;
    uint16_t texels;
    float factor;
    uint32_t pixels, cells;
  };
  const Case cases[] = {
      {&small, 25, 1.0f, 83, 6},     // 250 / 3
      {&large, 64, 1.0f, 1024, 64},  // 1280 clamped: a whole page
      {&large, 25, 1.0f, 500, 32},  {&large, 25, 0.08f, 40, 3}, {&large, 25, 0.01f, 16, 2},  // below 16
  };
  for (const Case& c : cases) {
    uint32_t width = 0, height = 0;
    CTextureBake::TextureSize(*c.patch, c.texels, c.factor, width, height);
    EXPECT_EQ(width, c.pixels) << c.texels << " " << c.factor;
    EXPECT_EQ(height, c.pixels);
    EXPECT_EQ(CBakeAtlas::CellsFor(width), c.cells);
  }
}

TEST_F(terrain_bake, AColourRecordDrawsWithItsStatesSamplersAndConstantsThenIsCopied) {
  LoadOnePatch();
  BakeFrame(Above());
  CPatchInstance* instance = Instance();
  ASSERT_NE(instance, nullptr);
  ASSERT_GE(instance->GetAtlasHandle(), 0);
  const std::vector<int> grids = GridDraws(20);
  ASSERT_EQ(grids.size(), 2u);  // colour, then normal
  const D3D9Rec::DrawRecord& d = Log().draws[size_t(grids[0])];
  EXPECT_EQ(d.primitiveCount, 24u);
  EXPECT_EQ(d.renderStates[D3DRS_COLORWRITEENABLE], 15u);
  EXPECT_EQ(d.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_EQ(d.renderStates[D3DRS_ZWRITEENABLE], 0u);
  EXPECT_EQ(d.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_ALWAYS));
  EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(d.renderStates[D3DRS_ALPHATESTENABLE], 0u);
  EXPECT_EQ(d.streams[1].buffer, nullptr);  // the grid alone
  const Replay r = ReplayTo(Log(), grids[0]);
  for (int stage : {0, 1, 2, 3, 4, 5, 6}) {
    EXPECT_EQ(r.samplers[stage][D3DSAMP_MAGFILTER], DWORD(D3DTEXF_POINT)) << stage;
    EXPECT_EQ(r.samplers[stage][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_WRAP)) << stage;
  }
  EXPECT_EQ(r.samplers[7][D3DSAMP_MAGFILTER], DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(r.samplers[7][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_CLAMP));

  // The constants from their definitions: the layer placement widened by a texel on every side.
  float rect[4];
  main->GetAtlas().GetRectEx(instance->GetAtlasHandle(), false, false, rect);
  const float tu = 1.0f / (rect[2] * 1024.0f), tv = 1.0f / (rect[3] * 1024.0f);
  const float s = 5.0f, C = 4, R = 3;
  const float su = 0.5f, sv = 0.25f, ou = 0.125f + 0.5f, ov = 0.25f + 0.0625f;
  ExpectRegister(r.vertex[4],
                 {su * (1 + 2 * tu), sv * (1 + 2 * tv), (10.0f / s) * su - su * tu + ou,
                  (-(s * R + 20.0f) / s) * sv - sv * tv + ov},
                 "placement 0");
  ExpectRegister(r.vertex[5], {1 + 2 * tu, 1 + 2 * tv, (10.0f / s) - tu, (-(s * R + 20.0f) / s) - tv},
                 "placement 1");
  const CMatMatrix22 turn = CMatMatrix22::FromRotation(0.3f);
  ExpectRegister(r.vertex[0], {turn.m00, turn.m01, turn.m10, turn.m11}, "rotation 0");
  ExpectRegister(r.vertex[1], {1, 0, 0, 1}, "rotation 1");
  ExpectRegister(r.vertex[10], {s, 0, -s, C + 1}, "grid");
  ExpectRegister(r.vertex[8], {0.5f / C, 0.25f / R, 0.125f, 0.75f}, "mask");
  ExpectRegister(r.vertex[9],
                 {rect[0] * 2 - 1, 1 - (rect[1] + rect[3]) * 2, rect[2] * 2 / C, rect[3] * 2 / R},
                 "placement");

  // Then the copy into the colour page: scissor over the rectangle and its border, the corners, 18
  // triangles of 16 vertices.
  ASSERT_LT(size_t(grids[0] + 1), Log().draws.size());
  const int copy = grids[0] + 1;
  const D3D9Rec::DrawRecord& c = Log().draws[size_t(copy)];
  EXPECT_TRUE(c.indexed);
  EXPECT_EQ(c.vertexCount, 16u);
  EXPECT_EQ(c.primitiveCount, 18u);
  EXPECT_NE(c.renderTarget, d.renderTarget);
  const Replay rc = ReplayTo(Log(), copy);
  float source[4], target[4];
  main->GetAtlas().GetRectEx(instance->GetAtlasHandle(), true, false, source);
  main->GetAtlas().GetRectEx(instance->GetAtlasHandle(), true, true, target);
  EXPECT_EQ(rc.scissor.left, int32_t(target[0] * 1024));
  EXPECT_EQ(rc.scissor.top, int32_t(target[1] * 1024));
  EXPECT_EQ(rc.scissor.right, int32_t(target[0] * 1024) + int32_t(target[2] * 1024));
  EXPECT_EQ(rc.scissor.bottom, int32_t(target[1] * 1024) + int32_t(target[3] * 1024));
  float corners[16][4];
  ref::DilationCorners(source, target, 0.5f / 1024.0f, corners);
  for (int i = 0; i < 16; ++i)
    ExpectRegister(rc.vertex[i], {corners[i][0], corners[i][1], corners[i][2], corners[i][3]}, "corner");
  EXPECT_EQ(rc.samplers[0][D3DSAMP_MAGFILTER], DWORD(D3DTEXF_POINT));
  EXPECT_EQ(rc.samplers[0][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_CLAMP));

  // Last the states of the draws that follow.
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  EXPECT_EQ(rs->GetCullMode(), 2);
  EXPECT_EQ(rs->GetDepthMode(), 3);
  EXPECT_EQ(rs->GetBlendMode(), 0);
  EXPECT_EQ(rs->GetColorWriteMask(), 14u);
  // The instance's mapping leaves half a texel inside the rectangle; it is clean now.
  float full[4];
  main->GetAtlas().GetRect(instance->GetAtlasHandle(), full);
  const float* a = instance->GetAtlasRect();
  EXPECT_FLOAT_EQ(a[0], full[0] + 1.0f / 2048);
  EXPECT_FLOAT_EQ(a[1], full[1] + 1.0f / 2048);
  EXPECT_FLOAT_EQ(a[2], full[2] - 1.0f / 1024);
  EXPECT_FLOAT_EQ(a[3], full[3] - 1.0f / 1024);
  EXPECT_FALSE(instance->IsTextureDirty());
}

TEST_F(terrain_bake, TheNormalPassClipsToTheRectangleAndBindsTheFrameOfTheHeights) {
  LoadOnePatch();
  BakeFrame(Above());
  CPatchInstance* instance = Instance();
  ASSERT_NE(instance, nullptr);
  const std::vector<int> grids = GridDraws(20);
  ASSERT_EQ(grids.size(), 2u);
  const D3D9Rec::DrawRecord& d = Log().draws[size_t(grids[1])];
  ASSERT_NE(d.streams[1].buffer, nullptr);
  EXPECT_EQ(d.streams[1].stride, 36u);
  EXPECT_EQ(d.renderStates[D3DRS_SCISSORTESTENABLE], 1u);
  const Replay r = ReplayTo(Log(), grids[1]);
  float rect[4];
  main->GetAtlas().GetRectEx(instance->GetAtlasHandle(), false, false, rect);
  EXPECT_EQ(r.scissor.left, int32_t(rect[0] * 1024));
  EXPECT_EQ(r.scissor.top, int32_t(rect[1] * 1024));
  EXPECT_EQ(r.scissor.right, int32_t(rect[0] * 1024) + int32_t(rect[2] * 1024));
  EXPECT_EQ(r.scissor.bottom, int32_t(rect[1] * 1024) + int32_t(rect[3] * 1024));
  // The bake vertices: normal (gx, s, gz), tangent (s, gx, 0), binormal (0, gz, s) from the neighbours.
  PatchGround::CBakeVertices& v = main->GetBuffer().GetBakeVertices();
  void* bytes = nullptr;
  ASSERT_TRUE(v.Lock(&bytes));
  const float* data = static_cast<const float*>(bytes);
  const int at[3] = {DspVertexElementOffset(0x3001, 0x1) / 4, DspVertexElementOffset(0x3001, 0x2000) / 4,
                     DspVertexElementOffset(0x3001, 0x1000) / 4};
  const PatchGround::CPatch& p = *instance->GetPatch();
  const float k = 819.175f * (1.0f / 32767.0f) * 0.5f;
  for (int row = 0; row <= 3; ++row)
    for (int c = 0; c <= 4; ++c) {
      const float gx = float(p.GetHeight(c - 1, row) - p.GetHeight(c + 1, row)) * k;
      const float gz = float(p.GetHeight(c, row + 1) - p.GetHeight(c, row - 1)) * k;
      const float expected[3][3] = {{gx, 5.0f, gz}, {5.0f, gx, 0.0f}, {0.0f, gz, 5.0f}};
      const float* vertex = data + (row * 5 + c) * 9;
      for (int e = 0; e < 3; ++e)
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(vertex[at[e] + i], expected[e][i], 1e-4f) << c << "," << row << " " << e;
    }
  v.Unlock();
}

TEST_F(terrain_bake, DecalsPaintInTheirPassesOnly) {
  // Kind 0 without normal: colour only; kind 0 with normal: colour and normal; kind 1: the alpha loop.
  CFmtTerrainDecals::Decal plain, normal, scale;
  plain.templateId = 1;
  plain.x = 20;
  plain.z = 27;
  normal = plain;
  normal.templateId = 2;
  scale = plain;
  scale.templateId = 3;
  scale.threshold = 0.5f;
  scale.thresholdWidth = 0.0f;
  LoadOnePatch({plain, normal, scale});
  BakeFrame(Above());
  const std::vector<int> grids = GridDraws(20);
  const std::vector<int> quads = QuadDraws();
  ASSERT_EQ(grids.size(), 2u);
  std::vector<int> colour, normalLoop, alphaLoop;
  for (int q : quads) {
    const D3D9Rec::DrawRecord& d = Log().draws[size_t(q)];
    EXPECT_EQ(d.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(d.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    if (q < grids[1])
      colour.push_back(q);
    else if (d.renderStates[D3DRS_COLORWRITEENABLE] == DWORD(D3DCOLORWRITEENABLE_ALPHA))
      alphaLoop.push_back(q);
    else
      normalLoop.push_back(q);
  }
  EXPECT_EQ(colour.size(), 2u);      // both kind-0 decals
  EXPECT_EQ(normalLoop.size(), 1u);  // the one with a normal texture
  EXPECT_EQ(alphaLoop.size(), 1u);   // kind 1
  for (int q : normalLoop)
    EXPECT_EQ(Log().draws[size_t(q)].renderStates[D3DRS_COLORWRITEENABLE],
              DWORD(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE));
  // The alpha loop's threshold register: a width of 0 is a step, finite.
  ASSERT_FALSE(alphaLoop.empty());
  const Replay r = ReplayTo(Log(), alphaLoop[0]);
  EXPECT_FLOAT_EQ(r.pixel[1][0], 0.5f);
  EXPECT_FLOAT_EQ(r.pixel[1][1], 4096.0f);
  // After the decals the copy draws unblended.
  const std::vector<int> copies = GridDraws(16);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_GT(copies[1], alphaLoop[0]);
  EXPECT_EQ(Log().draws[size_t(copies[1])].renderStates[D3DRS_ALPHABLENDENABLE], 0u);
}

TEST_F(terrain_bake, ARecordWithoutDecalsChangesNoBlendOrWriteMask) {
  LoadOnePatch();
  BakeFrame(Above());
  EXPECT_TRUE(QuadDraws().empty());
  EXPECT_EQ(Log().CountRenderState(D3DRS_ALPHABLENDENABLE, 1), 0u);
  EXPECT_EQ(Log().CountRenderState(D3DRS_COLORWRITEENABLE, DWORD(D3DCOLORWRITEENABLE_ALPHA)), 0u);
}

TEST_F(terrain_bake, OverlayRegistersFollowTheirDefinitions) {
  CBakeOverlay o;
  o.centreU = 5;
  o.centreV = 3;
  o.halfSizeU = 2;
  o.halfSizeV = 1.5f;
  const float rect[4] = {0.25f, 0.5f, 0.125f, 0.0625f};
  const float ex = 1.0f / 20, ez = 1.0f / 15;
  float p[4];
  CBakeOverlayShaders::PositionRegister(o, rect, ex, ez, p);
  const float a = 5 * ex, b = 3 * ez, hu = ex * 2, hv = 1.5f * ez;
  ExpectRegister(
      p,
      {0.125f * hu * 2, 0.0625f * hv * 2, (0.125f * a + 0.25f) * 2 - 1, 1 - ((1 - b) * 0.0625f + 0.5f) * 2},
      "position");
  // Threshold (t - w / 2, 1 / w); a width of 0 divides by the narrowest width instead of by zero.
  const float widths[][3] = {{0.6f, 0.2f, 5.0f}, {0.6f, 0.0f, 4096.0f}, {0.6f, -1.0f, 4096.0f}};
  for (const auto& w : widths) {
    o.threshold = w[0];
    o.thresholdWidth = w[1];
    CBakeOverlayShaders::ThresholdRegister(o, p);
    EXPECT_FLOAT_EQ(p[0], w[0] - w[1] * 0.5f);
    EXPECT_FLOAT_EQ(p[1], w[2]);
    EXPECT_TRUE(std::isfinite(p[1]));
  }
}

TEST_F(terrain_bake, TheProgramsReferencesGiveTheirDefinedValues) {
  const ref::V4 layers[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  const float maskRed[3] = {1, 1, 1};
  const ref::V4 zero = ref::BakeColor(layers, maskRed, {0, 0, 0});
  EXPECT_EQ(zero, (ref::V4{1, 0, 0, 1}));  // all channels 0: layer 0
  EXPECT_EQ(ref::BakeColor(layers, maskRed, {0.6f, 0, 0.6f}), (ref::V4{1, 1, 0, 1}));  // the highest wins
  EXPECT_EQ(ref::BakeSingleLayerColor(layers, maskRed, {1, 1, 1}, 0),
            (ref::V4{0, 0, 1, 1}));  // selection 0: blue
  EXPECT_EQ(ref::BakeSingleLayerColor(layers, maskRed, {1, 0, 0}, 1), (ref::V4{1, 0, 0, 1}));
  const ref::V4 up = ref::OverlayNormal({0, 0.5f, 0, 0.5f}, 1.0f, 0.5f);
  EXPECT_NEAR(up[0], 0.5f, 1e-6f);
  EXPECT_NEAR(up[1], 1.0f, 1e-6f);
  EXPECT_NEAR(up[2], 0.5f, 1e-6f);
  EXPECT_NEAR(up[3], 0.5f, 1e-6f);
  // A texel beyond the unit circle stays finite.
  const ref::V4 edge = ref::BakeNormal({0, 1, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1});
  for (float c : edge) EXPECT_TRUE(std::isfinite(c));
  // Direct-light scale: nothing below the threshold start; a zero width is a step.
  const float threshold[2] = {0.5f, 4096.0f};
  EXPECT_EQ(ref::DirectLightScaleAlpha(0.2f, 0.3f, threshold, 1.0f), 0.0f);
  EXPECT_EQ(ref::DirectLightScaleAlpha(0.2f, 0.5f, threshold, 1.0f), 0.0f);
  EXPECT_NEAR(ref::DirectLightScaleAlpha(0.2f, 0.51f, threshold, 1.0f), 0.8f, 1e-6f);
}

TEST_F(terrain_bake, ADirtyInstanceRebakesIntoItsRectangleAndAHiddenOneGivesItBackFirst) {
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches.push_back(Patch(1, 4, 3, 0, 0));
  w.patches.push_back(Patch(2, 4, 3, 500, 0));
  ASSERT_TRUE(Load(w));
  BakeFrame(Camera({10, 200, 7.5f}, {10, 0, 7.5f}, 300));
  CPatchInstance* first = Instance(0);
  ASSERT_NE(first, nullptr);
  const int32_t handle = first->GetAtlasHandle();
  ASSERT_GE(handle, 0);
  first->SetTextureDirty(true);
  BakeFrame(Camera({10, 200, 7.5f}, {10, 0, 7.5f}, 300));
  EXPECT_EQ(first->GetAtlasHandle(), handle);
  EXPECT_EQ(GridDraws(20).size(), 2u);
  // The first leaves the view as the second enters it: its rectangle is free before the second's
  // allocation, which takes the same place.
  BakeFrame(Camera({510, 200, 7.5f}, {510, 0, 7.5f}, 300));
  EXPECT_EQ(first->GetAtlasHandle(), -1);
  ASSERT_NE(Instance(1), nullptr);
  EXPECT_EQ(Instance(1)->GetAtlasHandle(), handle);
}

TEST_F(terrain_bake, OutsideADeviceFrameBothPassesFailAndTheFramesRectanglesAreFreed) {
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches.push_back(Patch(1, 4, 3, 0, 0));
  ASSERT_TRUE(Load(w));
  Log().Clear();
  main->PrepareFrame(Camera({10, 200, 7.5f}, {10, 0, 7.5f}, 300), 255);
  ASSERT_NE(Instance(0), nullptr);
  EXPECT_EQ(Instance(0)->GetAtlasHandle(), -1);
  EXPECT_EQ(main->GetAtlas().GetUsedCellCount(), 0u);
  EXPECT_TRUE(GridDraws(20).empty());
  // The next frame inside the device's frame bakes it.
  BakeFrame(Camera({10, 200, 7.5f}, {10, 0, 7.5f}, 300));
  EXPECT_GE(Instance(0)->GetAtlasHandle(), 0);
}

// The recording device with a face that draws only when told to, as a scripted run's face leaves most
// frames undrawn.
bool g_faceDraws = true;
class CSwitchedFace : public D3D9Rec::Renderer {
 public:
  bool Start(D3DWINDOW, const D3DPRESENT_PARAMETERS&, D3D9Rec::Image*, D3D9Rec::Image*) override {
    return true;
  }
  void Resize(const D3DPRESENT_PARAMETERS&, D3D9Rec::Image*, D3D9Rec::Image*) override {}
  void Clear(D3D9Rec::DeviceState&, DWORD, D3DCOLOR, float, DWORD) override {}
  void Draw(D3D9Rec::DeviceState&, const D3D9Rec::DrawRecord&) override {}
  void Present() override {}
  void StretchRect(D3D9Rec::Image*, UINT, const RECT&, D3D9Rec::Image*, UINT, const RECT&, bool) override {}
  void Download(D3D9Rec::Image*) override {}
  void ForgetImage(D3D9Rec::Image*) override {}
  void ForgetObject(const void*) override {}
  bool GetWindowClientSize(D3DWINDOW, int*, int*) override { return false; }
  bool IsDrawing() const override { return g_faceDraws; }
};

class TerrainBakeSwitchedFace : public TerrainBake {
 protected:
  void SetUp() override {
    g_faceDraws = true;
    D3D9SetFace([] {
      return D3D9Rec::CreateDirect3D(
          []() -> std::unique_ptr<D3D9Rec::Renderer> { return std::make_unique<CSwitchedFace>(); });
    });
    TerrainBake::SetUp();
  }
  void TearDown() override {
    TerrainBake::TearDown();
    D3D9SetFace(nullptr);
  }
};

// A patch baked anew every frame (under a fading decal) waits through the frames nobody sees, and the
// next frame that is drawn bakes it. It takes its rectangle when it comes into view, drawn or not, so that
// the atlas is laid out as in a run that draws every frame.
TEST_F(TerrainBakeSwitchedFace, AFrameThatIsNotDrawnBakesNothingAndTheNextDrawnOneBakes) {
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches.push_back(Patch(1, 4, 3, 0, 0));
  ASSERT_TRUE(Load(w));
  const CDspViewFrustum camera = Camera({10, 200, 7.5f}, {10, 0, 7.5f}, 300);
  g_faceDraws = false;
  BakeFrame(camera);
  ASSERT_NE(Instance(0), nullptr);
  const int32_t handle = Instance(0)->GetAtlasHandle();
  EXPECT_GE(handle, 0);
  EXPECT_TRUE(Instance(0)->IsTextureDirty());
  EXPECT_TRUE(GridDraws(20).empty());
  g_faceDraws = true;
  BakeFrame(camera);
  EXPECT_EQ(Instance(0)->GetAtlasHandle(), handle);
  EXPECT_FALSE(Instance(0)->IsTextureDirty());
  EXPECT_EQ(GridDraws(20).size(), 2u);
  // Dirty again on a frame that is not drawn: the patch keeps its place and bakes when drawn.
  Instance(0)->SetTextureDirty(true);
  g_faceDraws = false;
  BakeFrame(camera);
  EXPECT_TRUE(GridDraws(20).empty());
  EXPECT_TRUE(Instance(0)->IsTextureDirty());
  g_faceDraws = true;
  BakeFrame(camera);
  EXPECT_EQ(GridDraws(20).size(), 2u);
  EXPECT_EQ(Instance(0)->GetAtlasHandle(), handle);
  EXPECT_FALSE(Instance(0)->IsTextureDirty());
}

TEST_F(terrain_bake, TheDilationQueuesNothingWhileInactive) {
  PatchGround::CBakeEdgeDilation& dilation = Main().GetTextureBake().GetEdgeDilation();
  const float r[4] = {0, 0, 0.1f, 0.1f};
  EXPECT_FALSE(dilation.QueueAndFlush(dilation.GetScratchView(), r, r));
  EXPECT_EQ(dilation.GetQueuedCount(), 0u);
  // Outside a frame the scratch view cannot begin: it stays inactive.
  dilation.SetActive(true);
  EXPECT_FALSE(dilation.IsActive());
  EXPECT_EQ(std::vector<uint16_t>(PatchGround::CBakeEdgeDilation::kCornerIndices,
                                  PatchGround::CBakeEdgeDilation::kCornerIndices + 6),
            (std::vector<uint16_t>{4, 5, 15, 5, 0, 15}));
}

TEST_F(terrain_bake, RecordsBakeInTheOrderOfTheirRectangles) {
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches.push_back(Patch(1, 4, 3, 0, 0));    // 20 vertices
  w.patches.push_back(Patch(2, 2, 2, 300, 0));  // 9 vertices
  ASSERT_TRUE(Load(w));
  // The second alone first: it takes the page's first slot; then the first is allocated after it, and
  // when both bake again, listed first then second, the second bakes first.
  BakeFrame(Camera({305, 100, 5}, {305, 0, 5}, 150));
  ASSERT_NE(Instance(1), nullptr);
  ASSERT_EQ(Instance(0), nullptr);
  BakeFrame(Camera({160, 400, 7.5f}, {160, 0, 7.5f}, 800));
  ASSERT_NE(Instance(0), nullptr);
  Instance(0)->SetTextureDirty(true);
  Instance(1)->SetTextureDirty(true);
  BakeFrame(Camera({160, 400, 7.5f}, {160, 0, 7.5f}, 800));
  EXPECT_LT(Instance(1)->GetAtlasHandle(), Instance(0)->GetAtlasHandle());
  const std::vector<int> small = GridDraws(9), large = GridDraws(20);
  ASSERT_EQ(small.size(), 2u);
  ASSERT_EQ(large.size(), 2u);
  EXPECT_LT(small[0], large[0]);
}

}  // namespace
