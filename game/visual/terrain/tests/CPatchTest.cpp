// Terrain patches: their record versions, border numbering and neighbour heights, the level-of-detail
// table and choice, and their height-field bodies in the physics.
#include "game/visual/terrain/CPatch.h"

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/tests/TerrainFixture.h"

namespace {

using PatchGround::CPatch;

int16_t Sloped(int c, int r) { return int16_t(100 * c + 7 * r); }
int16_t Flat(int, int) { return 40; }

class PatchTest : public TerrainTest {
 protected:
  // One record read alone in a world of no other patches.
  std::unique_ptr<CPatch> ReadPatch(const CFmtTerrainPatch& record, uint32_t* left = nullptr) {
    if (!main) Main();
    if (!world) {
      world.reset(main->CreateWorld());
      Load(OneLayerWorld());
    }
    bytes = CFmtTerrainWriter::WritePatch(record);
    bytes.push_back(0x77);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    auto p = std::make_unique<CPatch>(main->GetWorld(), in, main->GetPhysicsMaterial(), 5.0f, 819.175f);
    if (left) *left = uint32_t(in.Remaining());
    return p;
  }
  CPskRaycastHit Down(float x, float z, uint32_t mask = 849) {
    return physics->Raycast(CMatVector3(x, 500, z), CMatVector3(0, -1, 0), mask, 1000, false);
  }
  std::unique_ptr<PatchGround::CWorld> world;
  std::vector<uint8_t> bytes;
};

TEST_F(PatchTest, RecordVersionsDecideWhatIsRead) {
  const struct {
    uint8_t version;
    bool versionByte;
    uint32_t id;
    uint8_t detail;
    size_t neighbours;
    size_t cellLayers;
    float offset;
  } cases[] = {
      {2, true, 0, 3, 0, 0, 0.0f},   {3, true, 0, 1, 0, 0, 0.0f},   {5, true, 9, 1, 0, 0, 0.0f},
      {7, true, 9, 1, 1, 0, 0.0f},   {8, false, 9, 1, 1, 12, 0.0f}, {8, true, 9, 1, 1, 12, 0.0f},
      {9, true, 9, 1, 1, 12, 0.25f},
  };
  for (const auto& c : cases) {
    CFmtTerrainPatch r = Patch(9, 4, 3, 10, 20, Sloped);
    r.version = c.version;
    r.versionByte = c.versionByte;
    r.textureDetail = 1;
    r.neighbours = {5};
    r.links.assign(14, {0, 1, 255, 0});
    r.lightMaps = {6, 7};
    r.layerOffsets[2] = 0.25f;
    r.patterns[1] = 3;
    uint32_t left = 0;
    auto p = ReadPatch(r, &left);
    ASSERT_TRUE(p->IsValid()) << int(c.version);
    EXPECT_EQ(left, 1u) << "read exactly, version " << int(c.version);
    EXPECT_EQ(p->GetVersion(), c.version);
    EXPECT_EQ(p->GetId(), c.id) << int(c.version);
    EXPECT_EQ(p->GetTextureDetail(), c.detail) << int(c.version);
    EXPECT_EQ(p->GetNeighbourIds().size(), c.neighbours) << int(c.version);
    EXPECT_EQ(p->GetCellLayers().size(), c.cellLayers) << int(c.version);
    EXPECT_EQ(p->GetBorderLinks().size(), 14u);
    EXPECT_FLOAT_EQ(p->GetLayerOffset(1)[0], c.offset) << int(c.version);
    EXPECT_EQ(p->GetLightMapIndex(), 6);
    EXPECT_EQ(p->GetLayerPattern(1), 3u);
    EXPECT_EQ(p->GetSample(2, 1), 207);
    if (c.version < 7) {
      const PatchGround::CBorderLink l = p->GetBorderLink(13);
      EXPECT_EQ(l.xSlot, 255);
      EXPECT_EQ(l.zSlot, 255);
    }
  }
}

TEST_F(PatchTest, MissingAndBadCellLayersTakeLayerZero) {
  CFmtTerrainPatch r = Patch(1, 3, 2, 0, 0);
  r.cellLayers = {1, 2, 3, 4, 200};  // one cell short, two values out of range
  auto p = ReadPatch(r);
  ASSERT_TRUE(p->IsValid());
  const uint8_t expected[] = {1, 2, 3, 0, 0, 0};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(p->GetCellLayer(i % 3, i / 3), expected[i]) << i;
  EXPECT_EQ(p->GetCellLayer(3, 0), 0);
  r.version = 2;
  EXPECT_EQ(ReadPatch(r)->GetCellLayer(1, 1), 0);
}

TEST_F(PatchTest, NoLightMapIndexKeepsNone) {
  CFmtTerrainPatch r = Patch(1, 1, 1, 0, 0);
  r.lightMaps = {};
  EXPECT_EQ(ReadPatch(r)->GetLightMapIndex(), -1);
}

TEST_F(PatchTest, BorderSamplesAreNumberedAroundThePatch) {
  auto p = ReadPatch(Patch(1, 4, 3, 0, 0));
  const struct {
    int c, r, index;
  } cases[] = {{0, 0, 0},  {4, 0, 4},  {0, 1, 5},  {4, 1, 6},  {0, 2, 7},   {4, 2, 8}, {0, 3, 9},
               {4, 3, 13}, {2, 1, -1}, {2, 3, 11}, {5, 0, -1}, {-1, 0, -1}, {0, 4, -1}};
  for (const auto& c : cases) EXPECT_EQ(p->BorderIndex(c.c, c.r), c.index) << c.c << "," << c.r;
  auto line = ReadPatch(Patch(2, 3, 0, 0, 0));
  EXPECT_EQ(line->BorderIndex(3, 0), 3);
  EXPECT_EQ(line->GetBorderLinks().size(), 6u);
}

TEST_F(PatchTest, HeightsFollowTheLinkedNeighboursOneBorderFar) {
  // A centre patch 1 with a left neighbour 2 and a lower neighbour 3 (rows beyond its last row).
  CFmtTerrainWorld w = OneLayerWorld();
  CFmtTerrainPatch centre = Patch(1, 2, 2, 10, 0, Sloped);
  centre.baseHeight = 1000;
  centre.neighbours = {2, 3, 77};
  // Links: column 0 samples to patch 2 (slot 0) at the same row; row 2 samples to patch 3 (slot 1) at
  // the same column; sample (2, 0) names slot 2 (an id no patch has), sample (2, 1) a slot past the list.
  centre.links[0] = {0, 0, 255, 0};  // (0, 0)
  centre.links[3] = {0, 1, 255, 0};  // (0, 1)
  centre.links[5] = {0, 9, 1, 0};    // (0, 2): row 9 is outside the neighbour, clamped
  centre.links[6] = {255, 0, 1, 1};  // (1, 2)
  centre.links[7] = {2, 0, 1, 2};    // (2, 2)
  centre.links[2] = {2, 0, 255, 0};  // (2, 0)
  centre.links[4] = {5, 0, 255, 0};  // (2, 1)
  CFmtTerrainPatch left = Patch(2, 2, 2, 0, 0, Flat);
  left.baseHeight = 1500;
  CFmtTerrainPatch lower = Patch(3, 2, 2, 10, 10, Sloped);
  lower.baseHeight = 900;
  w.patches = {centre, left, lower};
  ASSERT_TRUE(Load(w));
  const CPatch& p = *World().FindPatchById(1);
  const struct {
    int c, r, height;
  } cases[] = {
      {1, 1, 107},        // inside
      {-1, 1, 40 + 500},  // left neighbour's column 1, its base 500 higher
      {-5, 0, 40 + 500},  // far past it: clamped inside the neighbour, no second border
      {-1, 2, 40 + 500},  // a row outside the neighbour is clamped into it
      {1, 3, 107 - 100},  // lower neighbour's row 1
      {2, 4, 214 - 100},  // its row 2
      {3, 0, 200},        // a neighbour id no patch has: the clamped own sample
      {3, 1, 207},        // a slot past the neighbour list: the same
      {-1, -1, 0},        // outside both ways: clamped
      {1, -1, 100},       // a link without neighbour across z: row 0
  };
  for (const auto& c : cases) EXPECT_EQ(p.GetHeight(c.c, c.r), c.height) << c.c << "," << c.r;
}

TEST_F(PatchTest, LodTablesAndTheViewWeightedDistance) {
  std::vector<PatchGround::CLodLevel> table = PatchGround::CreateDefaultLodTable();
  PatchGround::AddLod(table, 360, 25, 0.9f);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].start, 0.0f);
  EXPECT_EQ(table[0].hysteresisStart, 0.0f);
  EXPECT_EQ(table[0].end, 129600.0f);
  EXPECT_EQ(table[0].factor, 1.0f);
  EXPECT_EQ(table[1].start, 129600.0f);
  EXPECT_EQ(table[1].hysteresisStart, 112225.0f);
  EXPECT_EQ(table[1].end, 3.4028235e38f);
  EXPECT_FLOAT_EQ(table[1].factor, 0.9f);

  const CMatBox box(CMatVector3(0, 0, 0), CMatVector3(100, 10, 100));
  using PatchGround::CPatchInstance;
  // Straight above: the plain squared distance.
  EXPECT_FLOAT_EQ(CPatchInstance::WeightedDistance(box, CMatVector3(50, 110, 50)), 10000.0f);
  // On the floor's level over the area: no angle, no weight (and no NaN).
  EXPECT_FLOAT_EQ(CPatchInstance::WeightedDistance(box, CMatVector3(50, 0, 50)), 0.0f);
  // Level with the floor, beside the box: the full weight 1 + 1.1^2.
  EXPECT_NEAR(CPatchInstance::WeightedDistance(box, CMatVector3(300, 0, 50)), 40000.0f * 2.21f, 1.0f);
}

TEST_F(PatchTest, TheInstanceChoosesItsLevelWithHysteresis) {
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches = {Patch(1, 4, 4, 0, 0)};
  ASSERT_TRUE(Load(w));
  std::vector<PatchGround::CLodLevel> table = PatchGround::CreateDefaultLodTable();
  PatchGround::AddLod(table, 360, 25, 0.9f);
  PatchGround::CPatchInstance instance(World().GetPatches()[0], &World());
  uint32_t level = 9;
  EXPECT_FALSE(instance.SelectLod(table, Camera({10, 100, 10}, {10, 0, 10}), level));
  EXPECT_EQ(level, 0u);
  EXPECT_TRUE(instance.SelectLod(table, Camera({10, 500, 10}, {10, 0, 10}), level));
  EXPECT_EQ(level, 1u);
  instance.SetLod(1);
  EXPECT_TRUE(instance.IsTextureDirty());
  // 350 above: inside level 1's hysteresis (335..), so it stays.
  EXPECT_FALSE(instance.SelectLod(table, Camera({10, 350, 10}, {10, 0, 10}), level));
  EXPECT_EQ(level, 1u);
  EXPECT_TRUE(instance.SelectLod(table, Camera({10, 300, 10}, {10, 0, 10}), level));
  EXPECT_EQ(level, 0u);
}

TEST_F(PatchTest, RaysMeetTheHeightFieldAtItsSamples) {
  // A 4 x 3 patch whose every sample differs: a transposed or mirrored grid hits other heights.
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches = {Patch(42, 4, 3, 100, 200, Sloped, 3.0f)};
  ASSERT_TRUE(Load(w));
  const CPatch& p = *World().GetPatches()[0];
  ASSERT_NE(p.GetActor(), nullptr);
  for (int r = 0; r <= 3; ++r) {
    for (int c = 0; c <= 4; ++c) {
      // The field's far edges are open: rays there go a thousandth inside.
      const float x = 100 + c * 5.0f - (c == 4 ? 1e-3f : 0.0f),
                  z = 200 + (3 - r) * 5.0f - (r == 0 ? 1e-3f : 0.0f);
      const CPskRaycastHit hit = Down(x, z);
      ASSERT_TRUE(hit.m_hit) << c << "," << r;
      EXPECT_NEAR(hit.m_position.y, 3.0f + Sloped(c, r) * 0.025f, 1e-3f) << c << "," << r;
      EXPECT_EQ(hit.m_materialId, 1);  // "ground"
      EXPECT_EQ(hit.m_userObject, p.GetActor());
    }
  }
  // Ground projection sees group 9 too; a mask without it does not.
  EXPECT_TRUE(Down(110, 205, 0x301).m_hit);
  EXPECT_FALSE(Down(110, 205, 0x1).m_hit);
  EXPECT_EQ(p.GetActor()->m_tag, 255);
  EXPECT_EQ(p.GetActor()->m_userId, 0);
  World().SetActorTags(1);
  EXPECT_EQ(p.GetActor()->m_tag, 1);
  EXPECT_EQ(p.GetActor()->m_userId, 42);
  EXPECT_NEAR(p.GetMaxSlopeAngle(), std::atan(100 * 0.025f / 5.0f), 1e-4f);
}

TEST_F(PatchTest, TheSolidBaseTopsAtTheLowestSampleAndThicknessRebuildsOnChange) {
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches = {Patch(7, 4, 3, 0, 0, Sloped)};
  ASSERT_TRUE(Load(w));
  CPatch& p = *World().GetPatches()[0];
  World().SetActorTags(1);
  const uint32_t builds = p.GetBuildCount();
  p.SetCollisionThickness(3.0f, false);
  EXPECT_EQ(p.GetBuildCount(), builds);
  p.SetCollisionThickness(6.15f, true);
  EXPECT_EQ(p.GetBuildCount(), builds + 1);
  // Tag and user value survive the rebuild.
  EXPECT_EQ(p.GetActor()->m_tag, 1);
  EXPECT_EQ(p.GetActor()->m_userId, 7);
  // A ray up from below meets the base box's floor: its top at the lowest sample (0), 6.25 deep.
  const CPskRaycastHit up = physics->Raycast(CMatVector3(12, -50, 7), CMatVector3(0, 1, 0), 849, 1000, false);
  ASSERT_TRUE(up.m_hit);
  EXPECT_NEAR(up.m_position.y, -6.25f, 1e-3f);
  p.SetCollisionThickness(6.15f, true);
  EXPECT_EQ(p.GetBuildCount(), builds + 1);
}

TEST_F(PatchTest, EmptyPatchesReadWithoutBodyAndAreNeverDrawable) {
  for (auto [c, r] : {std::pair{0, 3}, std::pair{4, 0}, std::pair{0, 0}}) {
    auto p = ReadPatch(Patch(3, uint8_t(c), uint8_t(r), 0, 0));
    ASSERT_TRUE(p->IsValid()) << c << "x" << r;
    EXPECT_EQ(p->GetActor(), nullptr);
    EXPECT_FALSE(p->IsDrawable());
    EXPECT_EQ(p->GetHeight(-1, 5), 0);
  }
}

TEST_F(PatchTest, BadRecordsAreRefused) {
  const CFmtTerrainPatch good = Patch(1, 4, 3, 0, 0, Sloped);
  const std::vector<uint8_t> whole = CFmtTerrainWriter::WritePatch(good);
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    bytes.assign(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    if (!main) Main();
    if (!main->GetWorld()) Load(OneLayerWorld());
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    EXPECT_FALSE(CPatch(main->GetWorld(), in, nullptr, 5, 819.175f).IsValid()) << cut;
  }
  const auto lie = [&](auto change) {
    CFmtTerrainPatch r = good;
    change(r);
    return ReadPatch(r)->IsValid();
  };
  EXPECT_FALSE(lie([](CFmtTerrainPatch& r) { r.neighbourCount = 0x40000000; }));
  EXPECT_FALSE(lie([](CFmtTerrainPatch& r) { r.linkCount = 0x7FFFFFFF; }));
  EXPECT_FALSE(lie([](CFmtTerrainPatch& r) { r.cellLayerCount = 0xFFFFFFF0; }));
  EXPECT_FALSE(lie([](CFmtTerrainPatch& r) { r.lightMapCount = 250; }));
  EXPECT_FALSE(lie([](CFmtTerrainPatch& r) { r.origin[0] = std::nanf(""); }));
  EXPECT_FALSE(lie([](CFmtTerrainPatch& r) { r.boxMax[1] = INFINITY; }));
  EXPECT_FALSE(lie([](CFmtTerrainPatch& r) { r.layerOffsets[3] = -INFINITY; }));
  EXPECT_TRUE(lie([](CFmtTerrainPatch&) {}));
}

}  // namespace
