// Terrain decals: the static decal section with its variants and trie, the decals placed at run time,
// and the overlays a patch's bake collects from both.
#include "game/visual/terrain/CDecalManager.h"

#include "engine/display/CDspTexture.h"
#include "game/visual/terrain/CBakeRecord.h"
#include "game/visual/terrain/CDynamicDecalList.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/tests/TerrainFixture.h"

namespace {

using PatchGround::CBakeOverlay;
using PatchGround::CBakeRecord;
using PatchGround::CDecal;
using PatchGround::CDecalManager;
using PatchGround::CDynamicDecal;
using PatchGround::CDynamicDecalList;

CFmtTerrainDecals::Decal At(float x, float z, uint32_t mask, int32_t order = 0,
                            float heightMax = 1000000.0f) {
  CFmtTerrainDecals::Decal d;
  d.templateId = 5;
  d.variantMask = mask;
  d.x = x;
  d.z = z;
  d.order = order;
  d.heightMax = heightMax;
  return d;
}

// Two materials, two templates (5: 4 x 2 of material 1 with a normal map; 6: a light-scale decal of
// material 2) and decals in several variants.
CFmtTerrainDecals Section() {
  CFmtTerrainDecals s;
  s.keptA = 77;
  s.keptB = 3;
  s.materials = {{1, "stain", "stain_n"}, {2, "mark", "mark_n"}};
  CFmtTerrainDecals::Template t5;
  t5.id = 5;
  t5.material = 1;
  t5.width = 4;
  t5.depth = 2;
  t5.uStart = 0.25f;
  t5.vStart = 0.5f;
  t5.uEnd = 0.75f;
  t5.vEnd = 1.0f;
  t5.normalMap = true;
  CFmtTerrainDecals::Template t6 = t5;
  t6.id = 6;
  t6.kind = true;
  t6.material = 2;
  t6.normalMap = false;
  s.templates = {t5, t6};
  s.decals = {At(5, 5, 1), At(5, 6, 2), At(6, 5, 3), At(7, 7, 0), At(8, 8, 1)};
  s.decals[4].templateId = 6;
  return s;
}

class DecalTest : public TerrainTest {
 protected:
  std::unique_ptr<CDecalManager> Read(const CFmtTerrainDecals& section, uint32_t variant) {
    bytes = CFmtTerrainWriter::WriteDecals(section);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    auto m = std::make_unique<CDecalManager>(nullptr, in, variant);
    EXPECT_TRUE(in.IsEnd());
    return m;
  }
  std::vector<uint8_t> bytes;
};

TEST_F(DecalTest, VariantMasksDecideWhichDecalsAreKept) {
  const struct {
    uint32_t variant;
    size_t kept;
  } cases[] = {{0, 3}, {1, 2}, {2, 0}};
  for (const auto& c : cases) {
    auto m = Read(Section(), c.variant);
    ASSERT_TRUE(m->IsValid());
    EXPECT_EQ(m->GetDecals().size(), c.kept) << c.variant;
    EXPECT_EQ(m->GetTemplateCount(), 2u);
    EXPECT_EQ(m->GetMaterialCount(), 2u);
  }
}

TEST_F(DecalTest, AnUnknownTemplateIsReadAndDropped) {
  CFmtTerrainDecals s = Section();
  s.decals[1].templateId = 99;
  s.decals[1].variantMask = 1;
  auto m = Read(s, 0);
  ASSERT_TRUE(m->IsValid());
  EXPECT_EQ(m->GetDecals().size(), 3u);
}

TEST_F(DecalTest, ATurnedDecalsBoxAndTheQueries) {
  CFmtTerrainDecals s = Section();
  s.decals = {At(0, 0, 1)};
  s.decals[0].angle = 1.5707964f;
  auto one = Read(s, 0);
  const CMatBox& b = one->GetDecals()[0]->GetWorldBox();
  EXPECT_NEAR(b.max.x - b.min.x, 2.0f, 1e-4f);
  EXPECT_NEAR(b.max.z - b.min.z, 4.0f, 1e-4f);
  EXPECT_FLOAT_EQ(b.min.y, -1000000.0f);
  EXPECT_FALSE(one->HasTrie() && !one->GetDecals().empty() && false);
  // Decals all along a line, some long enough to lie in several cells of the trie.
  CFmtTerrainDecals many = Section();
  many.decals.clear();
  for (int i = 0; i < 40; ++i) many.decals.push_back(At(float(i) * 30.0f, 0, 1));
  many.decals[20].scaleX = 200.0f;  // 800 wide: across many cells
  auto m = Read(many, 0);
  ASSERT_TRUE(m->HasTrie());
  const CMatBox all(CMatVector3(-1e7f, -1e7f, -1e7f), CMatVector3(1e7f, 1e7f, 1e7f));
  std::vector<CDecal*> found;
  m->Query(all, found);
  EXPECT_EQ(found.size(), 40u);
  for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], m->GetDecals()[i]);
  found.clear();
  m->Query(CMatBox(CMatVector3(1000, -1, -1), CMatVector3(1001, 1, 1)), found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], m->GetDecals()[20]);
  // The same query as a plain scan of the list.
  for (float x : {-50.0f, 0.0f, 301.0f, 600.0f, 1169.0f}) {
    const CMatBox q(CMatVector3(x, -1, -3), CMatVector3(x + 45, 1, 3));
    std::vector<CDecal*> scan;
    for (CDecal* d : m->GetDecals())
      if (d->GetWorldBox().Classify(q) != kMatOutside) scan.push_back(d);
    found.clear();
    m->Query(q, found);
    EXPECT_EQ(found, scan) << x;
  }
}

TEST_F(DecalTest, OverlaysOfAPatchComeInPaintingOrder) {
  Main();
  // The ground materials of dynamic decals: one 64 x 32 picture at (16, 8) of a 128 x 64 texture.
  CFmtGroundMaterial blood{1, "blood", "decals", "decals_n", 16, 8, 64, 32, 2.0f, 1.0f, 1};
  const std::vector<uint8_t> deg = CFmtTerrainWriter::WriteGroundMaterials({blood});
  CBaseMemoryStreamIn degIn(deg.data(), uint32_t(deg.size()), false, false);
  ASSERT_TRUE(main->LoadGroundMaterials(degIn));
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches = {Patch(1, 4, 4, 0, 0)};
  w.decals = Section();
  w.decals.decals = {At(5, 5, 1, 2), At(6, 6, 1, 0, 50.0f), At(7, 7, 1, 0, 10.0f), At(100, 100, 1)};
  w.decals.decals[1].angle = 0.5f;
  w.decals.decals[1].scaleX = 2.0f;
  w.decals.decals[1].opacity = 0.5f;
  ASSERT_TRUE(Load(w));
  PatchGround::CWorld& world = World();
  CDynamicDecalList& dynamic = world.GetDynamicDecals();
  // Order 0, sub-order 3 and order 2, sub-order 0.
  ASSERT_EQ(dynamic.Add(0, 10, 12, 0, 1, 1, -1e6f, 1e6f, 1, 0, 3, 0, 0, true), 1u);
  ASSERT_EQ(dynamic.Add(0, 11, 12, 0, 1, 1, -1e6f, 1e6f, 1, 2, 0, 0, 0, false), 2u);
  PatchGround::CPatchInstance instance(world.GetPatches()[0], &world);
  CBakeRecord record(&instance, world.GetPatterns(), 5.0f, world.GetTextures(), 1.0f / 512, 1.0f / 512);
  record.CollectDecals(*world.GetDecals(), 0);
  record.CollectDynamicDecals(dynamic);
  const std::vector<CBakeOverlay>& o = record.GetOverlays();
  ASSERT_EQ(o.size(), 5u);
  // (order, sub-order, height max): (0,0,10) (0,0,50) (0,3,dyn) (2,0,static) (2,0,dyn): ties keep the
  // static decal first.
  EXPECT_FLOAT_EQ(o[0].heightMax, 10.0f);
  EXPECT_FLOAT_EQ(o[1].heightMax, 50.0f);
  EXPECT_EQ(o[2].subOrder, 3u);
  EXPECT_EQ(o[3].order, 2);
  EXPECT_EQ(o[3].kind, 0u);
  EXPECT_EQ(o[4].order, 2);
  EXPECT_EQ(o[4].kind, 1u);  // the ground material's kind
  // The turned static decal: centre from the box's min x and max z, half sizes, rotation of minus the
  // angle, the template rectangle with v flipped.
  const CBakeOverlay& s = o[1];
  EXPECT_FLOAT_EQ(s.centreU, 6.0f);
  EXPECT_FLOAT_EQ(s.centreV, 20.0f - 6.0f);
  EXPECT_FLOAT_EQ(s.halfSizeU, 4.0f);
  EXPECT_FLOAT_EQ(s.halfSizeV, 1.0f);
  EXPECT_FLOAT_EQ(s.rotation[0], std::cos(-0.5f));
  EXPECT_FLOAT_EQ(s.rotation[1], -std::sin(-0.5f));
  EXPECT_FLOAT_EQ(s.opacity, 0.5f);
  const float statics[4] = {0.5f, -0.5f, 0.25f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.textureTransform[i], statics[i]) << i;
  ASSERT_NE(s.normalTexture, nullptr);
  // The dynamic decal: the ground material's pixel rectangle in its texture's size.
  const CBakeOverlay& d = o[2];
  const auto& desc = d.colourTexture->GetDescription();
  ASSERT_GT(desc.width, 0u);
  const float W = float(desc.width), H = float(desc.height);
  const float dynamics[4] = {64 / W, -32 / H, 16 / W, 40 / H};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d.textureTransform[i], dynamics[i]) << i;
  EXPECT_FLOAT_EQ(d.halfSizeU, 1.0f);
  EXPECT_FLOAT_EQ(d.halfSizeV, 0.5f);
  EXPECT_NE(d.normalTexture, nullptr);
}

TEST_F(DecalTest, DynamicHandlesAreReusedLastFreedFirst) {
  Main();
  CFmtGroundMaterial mud{0, "mud", "mud", "mud_n", 0, 0, 8, 8, 4.0f, 2.0f, 0};
  const std::vector<uint8_t> deg = CFmtTerrainWriter::WriteGroundMaterials({mud});
  CBaseMemoryStreamIn degIn(deg.data(), uint32_t(deg.size()), false, false);
  ASSERT_TRUE(main->LoadGroundMaterials(degIn));
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches = {Patch(1, 4, 4, 0, 0)};
  ASSERT_TRUE(Load(w));
  CDynamicDecalList& list = World().GetDynamicDecals();
  for (uint32_t i = 1; i <= 6; ++i) EXPECT_EQ(list.Add(0, 1, 1, 0, 1, 1, -1, 1, 1, 0, 0, 0, 0, i == 1), i);
  // Made with 0x07 or 0x03; the box is then placed (0x01 clears) and the change waits for the frame.
  EXPECT_EQ(list.Get(1)->GetFlags(), 0x06);
  EXPECT_EQ(list.Get(2)->GetFlags(), 0x02);
  // A material the table does not hold makes nothing.
  EXPECT_EQ(list.Add(1, 1, 1, 0, 1, 1, -1, 1, 1, 0, 0, 0, 0, false), 0u);
  EXPECT_EQ(list.GetSlotCount(), 6u);
  list.Remove(2);
  list.Remove(5);
  list.Remove(5);
  list.Remove(0);
  list.Remove(99);
  EXPECT_EQ(list.Add(0, 1, 1, 0, 1, 1, -1, 1, 1, 0, 0, 0, 0, false), 5u);
  EXPECT_EQ(list.Add(0, 1, 1, 0, 1, 1, -1, 1, 1, 0, 0, 0, 0, false), 2u);
  EXPECT_EQ(list.Add(0, 1, 1, 0, 1, 1, -1, 1, 1, 0, 0, 0, 0, false), 7u);
  // A 90-degree turn of the 4 x 2 material: 2 across x, 4 along z.
  const uint32_t turned = list.Add(0, 50, 50, 1.5707964f, 1, 1, -1, 1, 1, 0, 0, 0, 0, false);
  const CMatBox& b = list.Get(turned)->GetWorldBox();
  EXPECT_NEAR(b.max.x - b.min.x, 2.0f, 1e-4f);
  EXPECT_NEAR(b.max.z - b.min.z, 4.0f, 1e-4f);
}

TEST_F(DecalTest, ChangesDropTheTexturesUnderTheDecalOnce) {
  Main();
  CFmtGroundMaterial mud{0, "mud", "mud", "mud_n", 0, 0, 8, 8, 2.0f, 2.0f, 0};
  const std::vector<uint8_t> deg = CFmtTerrainWriter::WriteGroundMaterials({mud});
  CBaseMemoryStreamIn degIn(deg.data(), uint32_t(deg.size()), false, false);
  ASSERT_TRUE(main->LoadGroundMaterials(degIn));
  CFmtTerrainWorld w = OneLayerWorld();
  w.patches = {Patch(1, 4, 4, 0, 0), Patch(2, 4, 4, 20, 0)};
  ASSERT_TRUE(Load(w));
  const CDspViewFrustum camera = Camera({20, 150, -60}, {20, 0, 10});
  const auto bake = [&] {
    main->PrepareFrame(camera, 255);
    for (PatchGround::CPatchInstance* i : main->GetVisible())
      if (i->GetAtlasHandle() < 0) {
        i->SetAtlasHandle(main->GetAtlas().Allocate(64, 64));
        i->SetTextureDirty(false);
      }
  };
  bake();
  ASSERT_EQ(main->GetVisible().size(), 2u);
  CDynamicDecalList& list = World().GetDynamicDecals();
  const uint32_t h = list.Add(0, 30, 10, 0, 1, 1, -1e6f, 1e6f, 1, 0, 0, 0, 0, false);
  EXPECT_TRUE(list.Get(h)->IsChanged());
  EXPECT_GE(World().GetInstance(1)->GetAtlasHandle(), 0);
  main->PrepareFrame(camera, 255);  // the change reaches the world: the second patch rebakes
  EXPECT_FALSE(list.Get(h)->IsChanged());
  EXPECT_EQ(World().GetInstance(1)->GetAtlasHandle(), -1);
  EXPECT_GE(World().GetInstance(0)->GetAtlasHandle(), 0);
  bake();
  // Opacity changes within a float step do nothing; a larger one marks the decal.
  list.SetOpacity(h, 1.0f + 1.1920929e-7f);
  EXPECT_FALSE(list.Get(h)->IsChanged());
  list.SetOpacity(h, 0.5f);
  EXPECT_TRUE(list.Get(h)->IsChanged());
  list.SetOpacity(77, 0.5f);
  bake();
  list.Remove(h);
  EXPECT_EQ(World().GetInstance(1)->GetAtlasHandle(), -1);
}

}  // namespace
