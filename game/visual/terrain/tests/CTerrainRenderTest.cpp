// The terrain's final draw on the recording device: one draw per patch with its transform, mappings,
// grid, light-map constants and textures, the variant with or without light maps, the lights a patch
// takes, what a patch without a rectangle shows, and the bake vertex set growing for large patches.
#include <cmath>
#include <cstring>

#include "engine/display/CDspContext.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnRenderTextures.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CBuffer.h"
#include "game/visual/terrain/CLightMapManager.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CRender.h"
#include "game/visual/terrain/tests/TerrainFixture.h"

namespace {

using PatchGround::CPatchInstance;

// Shader constants as they stand at one draw, indexed by register and component. A register that
// the log never wrote reads as zero.
struct RenderConstants {
  float vertex[256][4] = {};
  float pixel[224][4] = {};
  IDirect3DBaseTexture9* textures[16] = {};
};

// Replays the logged constant writes in order and stops at the first call tagged with the wanted
// draw, so a later write to a register replaces an earlier one. The first argument is the start
// register and the rows are contiguous, so an upload of 12 floats at register 0 fills c0 to c2.
// Writes made before the log was last cleared are not seen.
RenderConstants RenderConstantsAt(const D3D9Rec::Log& log, int draw) {
  RenderConstants k;
  for (const D3D9Rec::Call& c : log.calls) {
    if (c.drawIndex == draw) break;
    if (c.op == D3D9Rec::Op::SetVertexShaderConstantF && !c.data.empty())
      std::memcpy(k.vertex[c.args[0]], c.data.data(), c.data.size() * 4);
    if (c.op == D3D9Rec::Op::SetPixelShaderConstantF && !c.data.empty())
      std::memcpy(k.pixel[c.args[0]], c.data.data(), c.data.size() * 4);
  }
  return k;
}

// Compares with a small absolute tolerance because many expected values are quotients such as 1 /
// 3; the label and component number identify a mismatch.
void ExpectRenderRegister(const float actual[4], const std::array<float, 4>& expected, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " component " << i;
}

class TerrainRender : public TerrainTest {
 protected:
  // The texture set was handed grey and lightA as raw pointers, so it goes before they are
  // deleted, and the base fixture is torn down last. In tests that never call DrawFrame both
  // pointers are still null, which delete accepts.
  void TearDown() override {
    list.reset();
    textures.reset();
    delete grey;
    delete lightA;
    TerrainTest::TearDown();
  }
  // Two 4 x 3 patches, the first with light-map record 0 (images 7 and 9), the second without.
  void LoadPatches(bool lightMaps = true) {
    // With four columns, three rows and a spacing of 5, the patches cover x 10 to 30 and x 30 to
    // 50, both over z 20 to 35. The default camera of DrawFrame looks down on the middle of that
    // area, (30, 27.5).
    CFmtTerrainWorld w = OneLayerWorld();
    CFmtTerrainLightMaps::Record record;
    // When false, the first patch still names record 0, but the world reports no light maps.
    record.present = lightMaps;
    record.imageA = 7;
    record.imageB = 9;
    const float ra[4] = {0.5f, 0.25f, 0.125f, 0.0625f}, rb[4] = {2, 3, 0.5f, 0.75f};
    std::memcpy(record.rectA, ra, sizeof(ra));
    std::memcpy(record.rectB, rb, sizeof(rb));
    // One set with one record, so 0 is the only valid index and each patch below carries a single
    // entry.
    w.lightMaps.sets = {{record}};
    w.patches.push_back(Patch(1, 4, 3, 10, 20));
    w.patches.back().lightMaps = {0};
    w.patches.push_back(Patch(2, 4, 3, 30, 20));
    w.patches.back().lightMaps = {-1};
    ASSERT_TRUE(Load(w));
  }
  // The frame: bakes for a camera above both patches, then the terrain drawn into the screen view.
  void DrawFrame(const CMatVector3& eye = {30, 200, 27.5f}, const CMatVector3& target = {30, 0, 27.5f},
                 float farDistance = 2000.0f) {
    // The ASSERT macros return from the function they stand in, which must therefore return void;
    // a failure here ends this helper and not the calling test.
    ASSERT_TRUE(display->BeginFrame());
    const CDspViewFrustum camera = Camera(eye, target, farDistance);
    // The bakes run before the screen view begins, so the view has to set its own registers again
    // afterwards.
    main->PrepareFrame(camera, 255);
    ASSERT_TRUE(view->Begin(1, true, true));
    // Made on the first frame and reused by later ones in the same test. Image 7 is registered but
    // image 9 is not, which makes the second light map of the first patch fall back to slot 1.
    if (!textures) {
      textures = std::make_unique<CScnRenderTextures>();
      grey = new CDspStdTexture(4, 4, 0, 0);
      lightA = new CDspStdTexture(4, 4, 0, 0);
      textures->SetTexture(1, grey, CMatMatrix44());
      textures->SetId(7, lightA);
    }
    context.SetEnvironmentSet(textures.get());
    if (!list) list = std::make_unique<CScnList>(100);
    list->BeginFrame(*view, 0.0f, 0.0f);
    // Lights can be added only in the span between BeginFrame and EndCollect, and the list is
    // complete before the terrain reads it.
    for (const CDspSpotLight& l : lights) list->AddSpotLight(l);
    list->EndCollect();
    // Cleared after the bakes, so the tests see only the calls of the final draw.
    Log().Clear();
    main->Render(view, &context, list.get());
    view->End(nullptr, true);
    display->EndFrame();
  }
  // Centres the camera over the two large patches, which at a spacing of 5 span x 0 to 700 and z 0
  // to 500.
  void DrawFrameWide() { DrawFrame({350, 900, 250}, {350, 0, 250}, 2000.0f); }
  // Returns positions in the log's draw list, usable with RenderConstantsAt. Patches are the
  // indexed draws; others are passed over.
  std::vector<int> PatchDraws() const {
    std::vector<int> out;
    for (size_t i = 0; i < D3D9Rec::CurrentLog()->draws.size(); ++i)
      if (D3D9Rec::CurrentLog()->draws[i].indexed) out.push_back(int(i));
    return out;
  }
  // Everything but the position is fixed, so tests can tell lights apart by where they stand.
  static CDspSpotLight Light(const CMatVector3& at) {
    CDspSpotLight l;
    const float white[3] = {1, 1, 1};
    l.Set(white, at, CMatVector3(0, -1, 0), 50.0f, 1.0f, 6.2831855f, 0.0f, 1.0f);
    return l;
  }

  CDspContext context;
  std::unique_ptr<CScnRenderTextures> textures;
  std::unique_ptr<CScnList> list;
  // DrawFrame adds these to the list on each frame; empty means a frame without spot lights.
  std::vector<CDspSpotLight> lights;
  CDspStdTexture* grey = nullptr;
  CDspStdTexture* lightA = nullptr;
};

using terrain_render = TerrainRender;

TEST_F(terrain_render, APatchDrawsItsGridWithItsMappingsAndLightMaps) {
  LoadPatches();
  ASSERT_TRUE(main->GetWorld()->GetLightMaps()->HasLightMaps());
  DrawFrame();
  const std::vector<int> draws = PatchDraws();
  ASSERT_EQ(draws.size(), 2u);
  for (int d : draws) {
    // A 4 x 3 grid has (4 + 1) x (3 + 1) = 20 vertices and 4 x 3 x 2 = 24 triangles.
    EXPECT_EQ(Log().draws[size_t(d)].vertexCount, 20u);
    EXPECT_EQ(Log().draws[size_t(d)].primitiveCount, 24u);
    EXPECT_NE(Log().draws[size_t(d)].streams[1].buffer, nullptr);
    EXPECT_EQ(Log().draws[size_t(d)].streams[1].stride, 4u);
  }
  const D3D9Rec::DrawRecord& first = Log().draws[size_t(draws[0])];
  EXPECT_EQ(first.renderStates[D3DRS_COLORWRITEENABLE],
            DWORD(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE));
  EXPECT_EQ(first.renderStates[D3DRS_ZWRITEENABLE], 1u);
  EXPECT_EQ(first.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_LESS));
  EXPECT_EQ(first.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
  const RenderConstants k = RenderConstantsAt(Log(), draws[0]);
  // The view's own registers are current again after the bakes: the eye and the neutral fog.
  ExpectRenderRegister(k.vertex[7], {30, 200, 27.5f, 0}, "eye");
  ExpectRenderRegister(k.vertex[8], {-1, 100000, -1, 100000}, "fog factors");
  // World transform c0..c2 (transposed): translation (ox, 0, oz + rows x spacing).
  EXPECT_FLOAT_EQ(k.vertex[0][3], 10.0f);
  EXPECT_FLOAT_EQ(k.vertex[1][3], 0.0f);
  // The patch starts at z 20 and has three rows of 5, so 20 + 15 = 35.
  EXPECT_FLOAT_EQ(k.vertex[2][3], 35.0f);
  const CPatchInstance* instance = World().GetInstance(0);
  ASSERT_NE(instance, nullptr);
  ASSERT_GE(instance->GetAtlasHandle(), 0);
  const float* a = instance->GetAtlasRect();
  // Scale first, then offset, applied to grid coordinates. Column 4 lands on a[0] + a[2], the far
  // edge of the rectangle. Rows run the other way: row 0 lands on a[1] + a[3] and row 3 on a[1].
  ExpectRenderRegister(k.vertex[11], {a[2] / 4, -a[3] / 3, a[0], a[1] + a[3]}, "atlas mapping");
  // The record's scale is divided by the columns and rows while its offset passes unchanged, so
  // 0.5 becomes 0.125 per column.
  ExpectRenderRegister(k.vertex[12], {0.5f / 4, 0.25f / 3, 0.125f, 0.0625f}, "light map A");
  ExpectRenderRegister(k.vertex[13], {2.0f / 4, 3.0f / 3, 0.5f, 0.75f}, "light map B");
  ExpectRenderRegister(k.vertex[14], {5.0f, 819.175f, -5.0f, 5.0f}, "grid");
  ExpectRenderRegister(k.pixel[10], {0.15f, 0.15f, 0.15f, 0.15f}, "specular");
  // The registered page for A; B's id is not registered: the set's slot 1.
  CDspTextureLock unused;
  (void)unused;
  EXPECT_NE(first.textures[2], nullptr);
  EXPECT_NE(first.textures[3], nullptr);
  EXPECT_NE(first.textures[2], first.textures[3]);
  // The second patch has no light map: the variant without it, light-map constants (1 / C, 1 / R, 0, 0).
  const D3D9Rec::DrawRecord& second = Log().draws[size_t(draws[1])];
  EXPECT_NE(second.pixelShader, first.pixelShader);
  // The replay includes the first patch's writes, so light-map constants left over from it would
  // show up here.
  const RenderConstants k2 = RenderConstantsAt(Log(), draws[1]);
  ExpectRenderRegister(k2.vertex[12], {0.25f, 1.0f / 3, 0, 0}, "no light map A");
  ExpectRenderRegister(k2.vertex[13], {0.25f, 1.0f / 3, 0, 0}, "no light map B");
}

TEST_F(terrain_render, TheSpecularRegisterStartsAtZeroAndTheLightMapVariantFollowsThePatch) {
  CShdPS_PGRFinal shader;
  CDspContext plain;
  ASSERT_TRUE(display != nullptr);
  // In these rows the registers follow the slot count: spot lights start at 2 x slots, sky colours
  // at 4 x slots and specular sits at 4 x slots + 2. With 8 slots that gives 16, 32 and 34. A -1
  // means the variant has no such entry: 0x10 drops the spot lights, and 0x40 drops the sky
  // colours and gains light maps at 2 and 3.
  const struct {
    uint32_t bits;
    int32_t spot, specular, light, sky, mapA, mapB, slots;
  } rows[] = {{0, 4, 10, 0, 8, -1, -1, 2},
              {15, 16, 34, 0, 32, -1, -1, 8},
              {0x10, -1, 10, 0, 8, -1, -1, 2},
              {0x40, 4, 10, 0, -1, 2, 3, 2},
              {0x47, 12, 26, 0, -1, 2, 3, 6}};
  for (const auto& r : rows) {
    ASSERT_TRUE(shader.Apply(r.bits, nullptr)) << r.bits;
    const int32_t* row = shader.GetCurrentRow();
    ASSERT_NE(row, nullptr);
    const int32_t expected[9] = {r.spot, r.specular, r.light, r.sky, 0, 1, r.mapA, r.mapB, r.slots};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(row[i], expected[i]) << r.bits << " column " << i;
    EXPECT_EQ(shader.GetColorsRegister(), r.sky);
    EXPECT_EQ(shader.GetLightsRegister(), r.light);
    EXPECT_EQ(shader.GetSpotLightsRegister(), r.spot);
    EXPECT_EQ(shader.GetLightSlotCount(), r.slots);
  }
  CShdVS_PGRFinal vertex;
  ASSERT_TRUE(vertex.Select(0));
  EXPECT_EQ(vertex.GetFogVolumeRegister(), -1);
  EXPECT_EQ(vertex.GetCurrentRow()[1], 11);
  EXPECT_EQ(vertex.GetCurrentRow()[2], 14);
  // The fog volume takes register 11 and pushes the two following entries up by three, from 11 to
  // 14 and from 14 to 17.
  ASSERT_TRUE(vertex.Select(8));
  EXPECT_EQ(vertex.GetFogVolumeRegister(), 11);
  EXPECT_EQ(vertex.GetCurrentRow()[1], 14);
  EXPECT_EQ(vertex.GetCurrentRow()[2], 17);
  EXPECT_EQ(vertex.GetDescriptorCount(), 8);
  EXPECT_EQ(shader.GetDescriptorCount(), 40);

  // In a frame: the specular colour is cleared before the first patch.
  LoadPatches();
  DrawFrame();
  bool cleared = false;
  // Only the earliest write starting at register 10 decides, since the specular value is set again
  // before the first draw.
  for (const D3D9Rec::Call& c : Log().calls) {
    if (c.op == D3D9Rec::Op::SetPixelShaderConstantF && c.args[0] == 10 && !c.data.empty()) {
      cleared = c.data[0] == 0.0f;
      break;
    }
  }
  EXPECT_TRUE(cleared);
}

TEST_F(terrain_render, WithoutLightMapStagesNothingIsBoundThere) {
  LoadPatches(false);
  ASSERT_FALSE(main->GetWorld()->GetLightMaps()->HasLightMaps());
  DrawFrame();
  const std::vector<int> draws = PatchDraws();
  ASSERT_EQ(draws.size(), 2u);
  size_t bound = 0;
  // Counts every SetTexture call on stages 2 and 3 before the second draw, whatever texture it
  // passes.
  for (const D3D9Rec::Call& c : Log().calls) {
    if (c.drawIndex == draws[1]) break;
    bound += c.op == D3D9Rec::Op::SetTexture && (c.args[0] == 2 || c.args[0] == 3);
  }
  EXPECT_EQ(bound, 0u);
  // The first patch names record 0 and the second none, yet without light maps both take the same
  // variant.
  EXPECT_EQ(Log().draws[size_t(draws[0])].pixelShader, Log().draws[size_t(draws[1])].pixelShader);
}

TEST_F(terrain_render, APatchWithoutRectangleShowsGreyWithAnUpNormalOverTheWholeTexture) {
  LoadPatches();
  // No page at all: no rectangle can be had.
  main->GetAtlas().Recreate(0);
  DrawFrame();
  const std::vector<int> draws = PatchDraws();
  ASSERT_EQ(draws.size(), 2u);
  const RenderConstants k = RenderConstantsAt(Log(), draws[0]);
  // The same formula as for an atlas rectangle, with the rectangle {0, 0, 1, 1}.
  ExpectRenderRegister(k.vertex[11], {1.0f / 4, -1.0f / 3, 0, 1}, "whole texture");
  const D3D9Rec::DrawRecord& d = Log().draws[size_t(draws[0])];
  EXPECT_NE(d.textures[0], nullptr);
  EXPECT_NE(d.textures[1], nullptr);
  EXPECT_NE(d.textures[0], d.textures[1]);
  CDspTexture* up = main->GetRender().GetUpNormalTexture();
  ASSERT_NE(up, nullptr);
  CDspTextureLock lock;
  ASSERT_TRUE(up->Lock(&lock, true));
  // Bytes lie in the order blue, green, red, alpha. With 0 to 255 standing for -1 to 1, 128 is
  // about 0 and 255 is 1, which leaves only the upward component.
  EXPECT_EQ(lock.bits[0], 128);  // blue
  EXPECT_EQ(lock.bits[1], 255);  // green: up
  EXPECT_EQ(lock.bits[2], 128);
  EXPECT_EQ(lock.bits[3], 0);  // no direct-light scaling
  up->Unlock();
}

TEST_F(terrain_render, LightsBelowAPatchCountOnlyWhereItsSlopeReachesUp) {
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches.push_back(Patch(1, 4, 4, 0, 0));  // flat: the box's floor at y 0
  // Heights rise by 2000 raw units per column and ignore the row, so the slope runs along x only.
  w.patches.push_back(Patch(2, 4, 4, 100, 0, [](int c, int) { return int16_t(c * 2000); }));
  ASSERT_TRUE(Load(w));
  const PatchGround::CPatch& flat = *World().GetPatches()[0];
  const PatchGround::CPatch& sloped = *World().GetPatches()[1];
  ASSERT_LE(flat.GetMaxSlopeAngle(), 0.01f);
  ASSERT_GT(sloped.GetMaxSlopeAngle(), 0.01f);
  view = display->CreateScreenView(0, 0xFFFFFFFF);
  Camera({50, 300, 10}, {50, 0, 10}, 1000);
  CScnList l(100);
  l.BeginFrame(*view, 0, 0);
  const float floorFlat = flat.GetBox().min.y;
  l.AddSpotLight(Light({10, floorFlat - 1.0f, 10}));  // below the flat patch: skipped
  l.AddSpotLight(Light({10, floorFlat, 10}));         // level with its floor: added
  l.EndCollect();
  CDspContext c;
  // Called directly with its own list and context, without drawing a frame, so the light count
  // shows this one selection.
  main->GetRender().SelectLights(c, l, flat);
  ASSERT_EQ(c.GetLightCount(), 1);
  EXPECT_FLOAT_EQ(c.GetLightsA()[0].y, floorFlat);
  // Below a sloped patch: added when the elevation from the light to the box is within the slope.
  const CMatBox& box = sloped.GetBox();
  const float slope = sloped.GetMaxSlopeAngle();
  const float beside = 10.0f;
  // Seen from a light 10 units beside the box, these depths give elevations of half and one and a
  // half times the slope. For a slope of 0.8 the angles are 0.4 and 1.2, so the lights lie about
  // 4.2 and 25.7 below. The cap of 1.5 keeps the angle under a quarter turn, where the tangent
  // would turn negative.
  const float within = beside * std::tan(slope * 0.5f),
              beyond = beside * std::tan(std::min(1.5f, slope * 1.5f));
  CScnList m(100);
  m.BeginFrame(*view, 0, 0);
  // z 10 lies within the patch's 0 to 20, so the horizontal distance to the box is along x alone.
  m.AddSpotLight(Light({box.min.x - beside, box.min.y - within, 10}));
  m.AddSpotLight(Light({box.min.x - beside, box.min.y - beyond, 10}));
  m.EndCollect();
  CDspContext d;
  main->GetRender().SelectLights(d, m, sloped);
  ASSERT_EQ(d.GetLightCount(), 1);
  EXPECT_NEAR(d.GetLightsA()[0].y, box.min.y - within, 1e-4f);
}

TEST_F(terrain_render, AnEmptyListOnlySetsTheStates) {
  LoadPatches();
  view = display->CreateScreenView(0, 0xFFFFFFFF);
  ASSERT_TRUE(display->BeginFrame());
  ASSERT_TRUE(view->Begin(1, true, true));
  Log().Clear();
  CDspContext c;
  main->GetRender().Render(view, &c, nullptr, nullptr);
  EXPECT_TRUE(Log().draws.empty());
  // With no draw recorded there is no draw record to inspect, so the states are read from the
  // render-state object.
  EXPECT_EQ(CDspRenderStateDX9::Get()->GetDepthMode(), 3);
  EXPECT_EQ(CDspRenderStateDX9::Get()->GetCullMode(), 2);
  EXPECT_EQ(CDspRenderStateDX9::Get()->GetColorWriteMask(), 14u);
  view->End(nullptr, true);
  display->EndFrame();
}

TEST_F(terrain_render, ALargePatchGrowsTheBakeVerticesAndARefusedGridIsNeitherBakedNorDrawn) {
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches.push_back(Patch(1, 30, 30, 0, 0));      // 961 vertices: more than the 441 made at first
  w.patches.push_back(Patch(2, 100, 100, 200, 0));  // 10201 vertices: more than the grids number
  ASSERT_TRUE(Load(w));
  // 441 is 21 x 21. The set still has its first size after loading; it grows during the frame.
  EXPECT_EQ(main->GetBuffer().GetBakeVertices().GetCount(), 441u);
  DrawFrameWide();
  // Grown to 31 x 31 for the first patch and no further: the refused patch of 101 x 101 does not
  // enlarge it.
  EXPECT_EQ(main->GetBuffer().GetBakeVertices().GetCount(), 961u);
  ASSERT_NE(World().GetInstance(0), nullptr);
  EXPECT_GE(World().GetInstance(0)->GetAtlasHandle(), 0);
  ASSERT_NE(World().GetInstance(1), nullptr);
  // The refused patch still gets an instance, but with handle -1 it holds no atlas rectangle.
  EXPECT_EQ(World().GetInstance(1)->GetAtlasHandle(), -1);
  size_t large = 0, huge = 0;
  for (const D3D9Rec::DrawRecord& d : Log().draws) {
    // Exactly one, because the log was cleared after the bakes and holds only the final draw of
    // this patch.
    large += d.vertexCount == 961;
    huge += d.vertexCount == 10201;
  }
  EXPECT_EQ(large, 1u);
  EXPECT_EQ(huge, 0u);
}

}  // namespace
