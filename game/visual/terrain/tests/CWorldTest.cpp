// The terrain world: its reader's stages, bounds and id lookup, the per-frame visibility, the box
// queries, the invalidations and what the game's ground effects read of it.
#include "game/visual/terrain/CWorld.h"

#include "engine/physics/CPskMaterial.h"

#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CDecalManager.h"
#include "game/visual/terrain/CDynamicDecalList.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CRender.h"
#include "game/visual/terrain/tests/TerrainFixture.h"

namespace {

using PatchGround::CPatch;
using PatchGround::CPatchInstance;

// Over the 4 x 4 cells used here the samples run from -40 at (0, 4) to 160 at (4, 0), so a patch
// is neither flat nor symmetric in c and r.
int16_t Hill(int c, int r) { return int16_t(40 * c - 10 * r); }

// A row of patches 20 units wide along x, ids 10, 11, ...
CFmtTerrainWorld Row(int count) {
  // Four cells over 20 units make cells 5 units wide. Patch i covers x from 20 * i to 20 * i + 20,
  // and the tests choose their boxes and cameras from these spans.
  CFmtTerrainWorld w;
  w.patterns.patterns.resize(3);
  w.patterns.patterns[1].physicsMaterial = "sand";
  for (int i = 0; i < count; ++i) {
    CFmtTerrainPatch p = TerrainTest::Patch(uint32_t(10 + i), 4, 4, 20.0f * i, 0, Hill);
    // Layer 0 cycles through the patterns: patches 0, 1, 2, 3 get 0, 1, 2, 0. With three patches,
    // a change to pattern 0 or 1 therefore touches exactly one patch, while pattern 2 is in all of
    // them through layer 1.
    p.patterns[0] = uint16_t(i % 3);
    p.patterns[1] = 2;
    p.cellLayers = std::vector<uint8_t>(16, 0);
    // Cells are stored row by row, index = row * 4 + column, so cell (0, 3) is 3 * 4 + 0 = 12.
    p.cellLayers[0] = 1;   // cell (0, 0)
    p.cellLayers[12] = 2;  // cell (0, 3)
    w.patches.push_back(p);
  }
  return w;
}

class WorldTest : public TerrainTest {
 protected:
  // The frame as the terrain main runs it, with an atlas rectangle for every visible instance that has none
  // (the bake passes come later).
  void Frame(const CDspViewFrustum& camera) {
    main->PrepareFrame(camera, 255);
    // Only instances with a negative handle get a rectangle. Overwriting a valid handle would lose
    // the old rectangle and leave its cells counted as used.
    for (CPatchInstance* i : main->GetVisible())
      if (i->GetAtlasHandle() < 0) i->SetAtlasHandle(main->GetAtlas().Allocate(100, 100));
  }
  size_t Handles() const {
    size_t n = 0;
    // A patch that has not been visible has no instance, hence the null check before the handle is
    // read.
    for (size_t i = 0; i < main->GetWorld()->GetPatches().size(); ++i) {
      const CPatchInstance* instance = main->GetWorld()->GetInstance(i);
      n += instance != nullptr && instance->GetAtlasHandle() >= 0;
    }
    return n;
  }
};

TEST_F(WorldTest, TheSectionReadsInItsStages) {
  CFmtTerrainWorld w = Row(12);
  w.textures.names.assign(7, "grass");
  w.masks.records.resize(2);
  w.lightMaps.sets = {{CFmtTerrainLightMaps::Record{}}};
  std::vector<uint8_t> bytes = CFmtTerrainWriter::WriteWorld(w);
  // A stray byte after the section shows that the reader stops at the section's own end and does
  // not run to the end of the stream.
  bytes.push_back(0xEE);
  ASSERT_TRUE(Load(bytes));
  EXPECT_EQ(consumed, bytes.size() - 1);
  // Each stage opens with its label and weight, in order; the weights sum to 1.1 as written.
  const std::vector<std::pair<std::string, float>> stages = {
      {"Pattern", 0.02f},  {"Pattern Textures", 0.3f}, {"Layer Mask Textures", 0.1f},
      {"Lightmaps", 0.3f}, {"Patches", 0.28f},         {"Decals", 0.1f}};
  // Consecutive events with one label collapse into one entry that keeps the weight of the first.
  std::vector<std::pair<std::string, float>> opened;
  for (const auto& e : progress.events)
    if (opened.empty() || opened.back().first != e.label) opened.emplace_back(e.label, e.weight);
  ASSERT_GE(opened.size(), stages.size());
  // The expected stages are matched as an ordered subsequence, so other labels may stand between
  // them without failing the test.
  size_t next = 0;
  for (const auto& o : opened)
    if (next < stages.size() && o.first == stages[next].first) {
      EXPECT_FLOAT_EQ(o.second, stages[next].second) << o.first;
      ++next;
    }
  EXPECT_EQ(next, stages.size());
  EXPECT_NEAR(progress.GetTotal(), 1.1f, 1e-5f);
  // Redraws: the start, the counted-down ones (patches 1 and 12, texture entry 1), the end.
  EXPECT_EQ(progress.Count("Patches"), 1u + 2u + 1u);
  EXPECT_EQ(progress.Count("Pattern Textures"), 1u + 1u + 1u);
}

TEST_F(WorldTest, BoundsAndIdsComeFromThePatches) {
  ASSERT_TRUE(Load(OneLayerWorld()));
  // A world without patches still has a valid box, one unit wide around the origin.
  EXPECT_EQ(World().GetBounds(), CMatBox(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)));
  CFmtTerrainWorld w = Row(3);
  w.patches[2].id = 10;  // the same id as the first: the later one wins
  w.patches[1].origin[1] = 0;
  // Only the stored box is lowered, not the height samples, so the -4 expected below can come only
  // from the patch's box.
  w.patches[1].boxMin[1] = -4;
  ASSERT_TRUE(Load(w));
  EXPECT_EQ(World().FindPatchById(10), World().GetPatches()[2]);
  EXPECT_EQ(World().FindPatchById(11), World().GetPatches()[1]);
  EXPECT_EQ(World().FindPatchById(12), nullptr);
  const CMatBox& b = World().GetBounds();
  EXPECT_FLOAT_EQ(b.min.x, 0);
  EXPECT_FLOAT_EQ(b.max.x, 60);
  EXPECT_FLOAT_EQ(b.min.y, -4);
  EXPECT_FLOAT_EQ(b.max.z, 20);
  EXPECT_FLOAT_EQ(World().GetCellSize(), 5.0f);
}

TEST_F(WorldTest, VisibilitySkipsHiddenPatchesAndTakesRectanglesFromThoseThatLeave) {
  ASSERT_TRUE(Load(Row(4)));
  CPatch& hidden = *World().GetPatches()[1];
  hidden.SetFlag(CPatch::kShown, false);
  Frame(Camera({40, 150, -60}, {40, 0, 10}));
  ASSERT_EQ(main->GetVisible().size(), 3u);
  // The visible list keeps patch order: with patch 1 hidden, its second entry is patch 2.
  EXPECT_EQ(main->GetVisible()[1]->GetPatch(), World().GetPatches()[2]);
  EXPECT_EQ(World().GetInstance(1), nullptr);
  EXPECT_EQ(main->GetRender().GetList().size(), 3u);
  // Box queries and invalidation skip the hidden patch.
  std::vector<CPatch*> found;
  World().QueryPatches(CMatBox(CMatVector3(-100, -100, -100), CMatVector3(100, 100, 100)), found);
  EXPECT_EQ(found.size(), 3u);
  EXPECT_EQ(Handles(), 3u);
  // In x the box spans 21 to 59, which meets patch 1 (20 to 40, hidden) and patch 2 (40 to 60) but
  // stops short of patches 0 and 3.
  World().InvalidateTexturesInBox(CMatBox(CMatVector3(21, -1, 1), CMatVector3(59, 1, 2)));
  EXPECT_EQ(World().GetInstance(2)->GetAtlasHandle(), -1);
  EXPECT_TRUE(World().GetInstance(2)->IsTextureDirty());
  EXPECT_GE(World().GetInstance(0)->GetAtlasHandle(), 0);
  // Patch 2 gets a rectangle again here, so three are held when the camera turns away.
  Frame(Camera({40, 150, -60}, {40, 0, 10}));
  // Looking away: the instances stay, their rectangles go in the same frame.
  main->PrepareFrame(Camera({40, 150, -60}, {40, 150, -200}), 255);
  EXPECT_TRUE(main->GetVisible().empty());
  EXPECT_NE(World().GetInstance(0), nullptr);
  EXPECT_EQ(Handles(), 0u);
  // The atlas is asked as well as the instances: a handle reset without freeing its rectangle
  // would pass the handle count but leave cells in use.
  EXPECT_EQ(main->GetAtlas().GetUsedCellCount(), 0u);
}

TEST_F(WorldTest, ALayerSelectionChangeRebakesEverythingOnce) {
  ASSERT_TRUE(Load(Row(2)));
  const CDspViewFrustum camera = Camera({20, 150, -60}, {20, 0, 10});
  Frame(camera);
  CPatchInstance* first = World().GetInstance(0);
  Frame(camera);
  EXPECT_EQ(World().GetInstance(0), first);
  // PrepareFrame is called directly because Frame would allocate new rectangles at once and hide
  // that the old ones were given back.
  main->PrepareFrame(camera, 3);
  EXPECT_EQ(main->GetLayerSelection(), 3);
  EXPECT_EQ(main->GetAtlas().GetUsedCellCount(), 0u);
  EXPECT_EQ(Handles(), 0u);
}

TEST_F(WorldTest, LoadingAgainOrReleasingLeavesNoRectangle) {
  ASSERT_TRUE(Load(Row(2)));
  Frame(Camera({20, 150, -60}, {20, 0, 10}));
  EXPECT_GT(main->GetAtlas().GetUsedCellCount(), 0u);
  // Load keeps an existing terrain main, so this replaces the world over the same atlas and the
  // first world's rectangles must be returned to it.
  ASSERT_TRUE(Load(Row(3)));
  EXPECT_EQ(main->GetAtlas().GetUsedCellCount(), 0u);
  EXPECT_EQ(World().GetPatches().size(), 3u);
  EXPECT_TRUE(main->GetRender().GetList().empty());
  main->ReleaseWorld();
  EXPECT_EQ(main->GetWorld(), nullptr);
}

TEST_F(WorldTest, GroundEffectsReadLayersAndBlendThem) {
  CPskMaterial* sand = physics->CreateMaterial("sand");
  ASSERT_TRUE(Load(Row(3)));
  const CPatch& p = *World().GetPatches()[0];
  std::vector<uint8_t> map;
  // The map flips the rows, index = (3 - row) * 4 + column: cell (0, 3) lands at 0 and cell (0, 0)
  // at 12.
  World().GetLayerMap(p, map);
  ASSERT_EQ(map.size(), 16u);
  // Rows from the last: cell (0, 3) first, cell (0, 0) opens the last row.
  EXPECT_EQ(map[0], 2);
  EXPECT_EQ(map[12], 1);
  EXPECT_EQ(World().GetLayerPhysicsMaterial(1), sand);
  // Pattern 0 names no material and 9 is past the three patterns; both fall back to the terrain's
  // own material.
  EXPECT_EQ(World().GetLayerPhysicsMaterial(0), main->GetPhysicsMaterial());
  EXPECT_EQ(World().GetLayerPhysicsMaterial(9), main->GetPhysicsMaterial());
  const auto& layers = World().GetBlendableLayers();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[1].first, 1u);
  EXPECT_EQ(layers[1].second, 1.0f);

  Frame(Camera({30, 150, -60}, {30, 0, 10}));
  ASSERT_EQ(Handles(), 3u);
  // Pattern 1 is layer 0 of the second patch only.
  World().SetLayerBlend(1, 1.5f);
  // The blend is clamped to 0..1, so 1.5 leaves the value at 1. The patch using the pattern still
  // loses its rectangle, even though the stored value is the same as before.
  EXPECT_EQ(World().GetBlendableLayers()[1].second, 1.0f);
  EXPECT_GE(World().GetInstance(0)->GetAtlasHandle(), 0);
  EXPECT_EQ(World().GetInstance(1)->GetAtlasHandle(), -1);
  EXPECT_GE(World().GetInstance(2)->GetAtlasHandle(), 0);
  World().SetLayerBlend(0, -2.0f);
  EXPECT_EQ(World().GetBlendableLayers()[0].second, 0.0f);
  EXPECT_EQ(World().GetInstance(0)->GetAtlasHandle(), -1);
  World().SetLayerBlend(2, 0.25f);  // layer 1 of every patch
  EXPECT_EQ(Handles(), 0u);
  EXPECT_FLOAT_EQ(World().GetBlendableLayers()[2].second, 0.25f);
  Frame(Camera({30, 150, -60}, {30, 0, 10}));
  // There is no pattern 7, so the call must change nothing and all three rectangles stay.
  World().SetLayerBlend(7, 0.5f);
  EXPECT_EQ(Handles(), 3u);
  sand->Release();
}

TEST_F(WorldTest, BadSectionsLeaveNoWorld) {
  const CFmtTerrainWorld good = Row(2);
  const std::vector<uint8_t> whole = CFmtTerrainWriter::WriteWorld(good);
  // Cuts start at the empty stream and advance by 13 bytes, and the complete section is never
  // among them, so each load must fail.
  for (size_t cut = 0; cut < whole.size(); cut += 13) {
    progress = TerrainProgress();
    EXPECT_FALSE(Load(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)))) << cut;
    EXPECT_EQ(main->GetWorld(), nullptr);
    // A depth of zero means that every progress step begun before the failure was also ended.
    EXPECT_EQ(progress.GetDepth(), 0u) << cut;
  }
  // Each case changes a fresh copy of the good world, and counts as refused only if the load fails
  // and no world remains.
  const auto refused = [&](auto change) {
    CFmtTerrainWorld w = good;
    change(w);
    return !Load(w) && main->GetWorld() == nullptr;
  };
  // The count claims 268435456 patches while the section holds two.
  EXPECT_TRUE(refused([](CFmtTerrainWorld& w) { w.patchCount = 0x10000000; }));
  EXPECT_TRUE(refused([](CFmtTerrainWorld& w) { w.patches[1].origin[2] = INFINITY; }));
  EXPECT_TRUE(refused([](CFmtTerrainWorld& w) { w.patterns.patterns[0].angle = std::nanf(""); }));
  EXPECT_TRUE(refused([](CFmtTerrainWorld& w) { w.decals.decalCount = 4000; }));
  EXPECT_TRUE(refused([](CFmtTerrainWorld& w) {
    w.decals.templates.push_back({});
    w.decals.decals.push_back({});
    w.decals.decals[0].x = std::nanf("");
  }));
  // The unchanged world must load; otherwise the refusals above would prove nothing about their
  // changes.
  EXPECT_FALSE(refused([](CFmtTerrainWorld&) {}));
}

}  // namespace
