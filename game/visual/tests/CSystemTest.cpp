// The visual system end to end on the recording device, the physics back end and the scripted effects
// library, over loose fixture files in a scratch folder: the configuration's three files, a whole visual
// section with one light-map set, its groups, and what the game does with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/display/CDspTextures.h"
#include "engine/display/CDspView.h"
#include "engine/physics/CPskActor.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CGroups.h"
#include "game/visual/CLevel.h"
#include "game/visual/CLightScene.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CTemplateInstance.h"
#include "game/visual/CTemplateManager.h"
#include "game/visual/CTemplateSet.h"
#include "game/visual/CWaterTemplates.h"
#include "game/visual/bk/CSystem.h"
#include "game/visual/terrain/CBakeAtlas.h"
#include "game/visual/terrain/CDecalManager.h"
#include "game/visual/terrain/CMain.h"
#include "game/visual/terrain/CPatchInstance.h"
#include "game/visual/terrain/CTextureBake.h"
#include "game/visual/terrain/CWorld.h"
#include "game/visual/terrain/tests/TerrainFixture.h"
#include "game/visual/tests/VisualFixture.h"
#include "game/visual/volumefx/CScene.h"
#include "glowcraft/fake/GcxFake.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "tools/formats/CFmtAmbientSectionWriter.h"
#include "tools/visualwriter/CFmtGroupsWriter.h"
#include "tools/visualwriter/CFmtTerrainWriter.h"
#include "tools/visualwriter/CFmtVolumeFXWriter.h"
#include "tools/visualwriter/CVisualLevelBuild.h"

namespace {

using Visual::CGroup;
using Visual::CGroups;
using Visual::CStaticEntity;

// The first three parts: a 40 x 40 heightfield, variant 3 with one lamp and one light-map page, one water
// grid in front of the quay.
const char kFirstParts[] = R"(heightfield 5 5 0 0 40 40 0
variant 0 1 0.5 -0.5 0.5
variant 3 1 0.5 -0.5 0.5
lampkind post 1 1 8 1 0  1 1 1 1 1 1  1 1 1 1 1 1  1 1 1 1 1 1
lamp post_a post 1 0 10 6 10 20 1
lightmaps 3 3
page 7 0 -5 0 40 10 40 0 0
size 4 4
fill 200 190 170 255
endpage
water 3
instance 1 1 2 2 10 5 10 -1 -30
)";

struct GroupSpec {
  std::string name;
  std::vector<uint32_t> entities, patches;
};

CFmtGroups Groups(const std::vector<GroupSpec>& specs, uint32_t version = 3) {
  CFmtGroups g;
  g.version = version;
  for (const GroupSpec& s : specs) {
    CFmtGroup group;
    group.name = s.name;
    group.entityIds = s.entities;
    group.patchIds = s.patches;
    g.groups.push_back(group);
  }
  return g;
}

// One haze box in front of the camera, in every variant.
CFmtVolumeFXSection Volumes() {
  CFmtVolumeFXSection s;
  CFmtVolumeFXTemplate t;
  t.name = "haze";
  t.slices = 3;
  t.vectors = {{1, 0, 0}};
  t.scalars = {0.1f};
  s.templates.push_back(t);
  CFmtVolumeFXInstance i;
  i.templateName = "haze";
  i.id = 1;
  i.name = "haze_1";
  i.translation[0] = 15, i.translation[1] = 0, i.translation[2] = 15;
  i.size[0] = i.size[1] = i.size[2] = 10;
  s.instances.push_back(i);
  return s;
}

// The whole section: the first parts, no ambient sounds, two 20 x 20 ground patches (ids 1 and 2) with a
// decal of variant 3 and one of variant 0, the haze and the groups.
std::vector<uint8_t> Section(const CFmtGroups& groups) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(BuildVisualLevel(kFirstParts, bytes, error)) << error;
  CFmtTerrainWorld world;
  world.patterns.patterns.resize(1);
  world.patches = {TerrainTest::Patch(1, 4, 4, 0, 0), TerrainTest::Patch(2, 4, 4, 20, 0)};
  world.decals.materials = {{1, "stain", "stain_n"}};
  CFmtTerrainDecals::Template stain;
  stain.id = 5;
  stain.material = 1;
  world.decals.templates = {stain};
  for (uint32_t variant : {3u, 0u}) {
    CFmtTerrainDecals::Decal d;
    d.templateId = 5;
    d.variantMask = 1u << variant;
    d.id = variant + 1;
    d.x = 10.0f + 20.0f * float(variant == 0);
    d.z = 10.0f;
    world.decals.decals.push_back(d);
  }
  for (const std::vector<uint8_t>& part :
       {CFmtAmbientSectionWriter::Write(CFmtAmbientSection()), CFmtTerrainWriter::WriteWorld(world),
        CFmtVolumeFXWriter::Write(Volumes()), CFmtGroupsWriter::Write(groups)})
    bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// What the file system reports, in order.
std::vector<std::pair<std::string, uint32_t>> g_reports;
void RecordReport(void*, uint32_t, uint32_t severity, const std::string& path) {
  g_reports.push_back({path, severity});
}

class VisualSystem : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    GcxFake::Reset();
    ASSERT_TRUE(MakeDisplay());
    WriteFile("tetra.crf", TetrahedronFile(2.0f));
    CFmtTemplateRecord body = Record(2, "body", {{"default", 0, {}}});
    body.shapes = {CFmtTemplateShape{0, "stone", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}}};
    CFmtTemplatePackage package;
    package.groups = {CFmtTemplateGroup{0, {Record(1, "block", {{"default", 0, {"tetra.crf"}}})}},
                      CFmtTemplateGroup{3, {body}}};
    WriteBytes("test.vtp", CFmtTemplatePackageWriter::Write(package));
    CFmtGroundMaterial ground;
    ground.name = "stone";
    WriteBytes("configs/test.deg", CFmtTerrainWriter::WriteGroundMaterials({ground}));
    WriteFile("configs/water/test.txt", "1 'sea' 'sea.txt'\n");
    WriteFile("configs/water/sea.txt", "YOffset 0.2\nFlags 0\n");
    g_reports.clear();
    CFsFileSystem::Instance().SetErrorCallback(nullptr, RecordReport);
  }
  void TearDown() override {
    for (CDspView*& v : views)
      if (v) v->Release();
    system.reset();
    CFsFileSystem::Instance().SetErrorCallback(nullptr, nullptr);
    VisualTest::TearDown();
  }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
  }
  Visual::BK::CSystem& System(bool keepAll = false) {
    system.reset();
    system = std::make_unique<Visual::BK::CSystem>("", keepAll, physics);
    return *system;
  }
  // The configuration read and a level made; the section read into it for the variant.
  Visual::CLevel& Loaded(const std::vector<uint8_t>& section, uint32_t variant = 3) {
    Visual::BK::CSystem& s = System();
    EXPECT_TRUE(s.LoadGameConfig("test", &progress));
    Visual::CLevel* level = s.CreateLevel(&progress);
    CBaseMemoryStreamIn in(section.data(), uint32_t(section.size()), false, false);
    EXPECT_TRUE(level->Read(in, CMatVector3(20, 0, 20), 100.0f, variant, &progress));
    consumed = in.Tell();
    return *level;
  }
  // A set of the block's resource and, when asked, the body.
  Visual::CTemplateSet Set(bool body) {
    CBaseMemoryStreamOut out;
    for (uint32_t id : {1u, kNone, kNone, body ? 2u : kNone, kNone}) out << id;
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
    Visual::CTemplateSet set;
    EXPECT_TRUE(set.Read(system->GetTemplateManager(), in));
    return set;
  }
  CStaticEntity* Add(Visual::CLevel& level, const Visual::CTemplateSet& set, uint32_t id, CMatVector3 at,
                     bool body) {
    CMatMatrix43 m;
    m.translation = at;
    auto* e = new CStaticEntity(set, m, id, 0, !body);
    e->SetFlag(CStaticEntity::kInTrie, true);
    e->SetRenderFlags(CStaticEntity::kRenderWithContext | CStaticEntity::kRenderReflection);
    level.GetEntityScene().AddStaticEntity(e);
    e->Release();
    return e;
  }
  // The frustum of view 0 (the main one) or 1 looking from eye at target.
  CDspViewFrustum Camera(const CMatVector3& eye, const CMatVector3& target, int which = 0) {
    if (!views[which]) views[which] = display->CreateScreenView(0, 0xFFFFFFFF);
    return TerrainCameraFrustum(*views[which], eye, target, 1000.0f);
  }
  // Frames until the entities' templates resolve and their bodies stand.
  void Frames(Visual::CLevel&, const std::vector<CDspViewFrustum>& cameras, uint32_t count = 4) {
    for (uint32_t i = 0; i < count; ++i) system->Update(0.016f, ++stamp, cameras, true);
  }

  static constexpr uint32_t kNone = 0xFFFFFFFF;
  std::unique_ptr<Visual::BK::CSystem> system;
  CDspView* views[2] = {};
  uint32_t stamp = 100;  // grows from frame to frame
};

// An instance that only holds its template.
class Holder : public Visual::CTemplateInstance {
 public:
  explicit Holder(Visual::CTemplate* t) : CTemplateInstance(t) {}
  void SetPartVisible(const std::string&, bool) override {}
  void ShowOnlyPart(const std::string&) override {}
};

// Reads a groups part on its own.
std::unique_ptr<CGroups> ReadGroups(const std::vector<uint8_t>& bytes, bool* failed = nullptr,
                                    uint32_t* used = nullptr) {
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  auto groups = std::make_unique<CGroups>(in);
  if (failed) *failed = in.HasFailed();
  if (used) *used = in.Tell();
  return groups;
}

}  // namespace

TEST(visual_groups, EachVersionReadsItsIdListsAndACutPartLeavesNone) {
  const struct {
    uint32_t version;
    size_t lists;  // of the three further ones
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {7, 3}};
  for (const auto& c : cases) {
    CFmtGroups g = Groups({{"a", {1, 2}, {3}}, {"b", {}, {4, 5}}}, c.version);
    for (CFmtGroup& group : g.groups)
      group.lists[0] = {10}, group.lists[1] = {11, 12}, group.lists[2] = {13, 14, 15};
    g.groups[1].value = 99;
    const std::vector<uint8_t> bytes = CFmtGroupsWriter::Write(g);
    bool failed = true;
    uint32_t used = 0;
    std::unique_ptr<CGroups> groups = ReadGroups(bytes, &failed, &used);
    EXPECT_FALSE(failed) << c.version;
    EXPECT_EQ(used, bytes.size()) << c.version;
    ASSERT_EQ(groups->GetRecords().size(), 2u);
    const CGroups::Record& r = groups->GetRecords()[1];
    EXPECT_EQ(r.name, "b");
    EXPECT_EQ(r.value, 99u);
    EXPECT_EQ(r.patchIds, (std::vector<uint32_t>{4, 5}));
    for (size_t l = 0; l < 3; ++l)
      EXPECT_EQ(r.lists[l].size(), l < c.lists ? l + 1 : 0u) << c.version << " " << l;
    // Every cut of the part: no groups, the stream failed.
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::unique_ptr<CGroups> cut =
          ReadGroups(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), &failed);
      EXPECT_TRUE(failed) << n;
      EXPECT_TRUE(cut->GetRecords().empty()) << n;
    }
  }
  // Counts beyond the bytes left are refused before anything is reserved for them.
  for (size_t at : {size_t(4), size_t(8 + 4 + 4 + 1)}) {
    std::vector<uint8_t> bytes = CFmtGroupsWriter::Write(Groups({{"a", {1}, {2}}}));
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = 0xFF;
    bool failed = false;
    EXPECT_TRUE(ReadGroups(bytes, &failed)->GetRecords().empty());
    EXPECT_TRUE(failed);
  }
}

TEST_F(VisualSystem, visual_groups_ResolveOnceFindHideAndCollide) {
  Visual::CLevel& level = Loaded(Section(Groups({{"Building_Customs", {5, 6, 404}, {1}},
                                                 {"roof", {5}, {}},
                                                 {"nothing", {77}, {88}},
                                                 {"building_shed", {}, {2}}})));
  const Visual::CTemplateSet solid = Set(true), loose = Set(false);
  CStaticEntity* five = Add(level, solid, 5, {10, 0, 10}, true);
  CStaticEntity* six = Add(level, loose, 6, {30, 0, 10}, false);
  CGroups* groups = level.GetGroups();
  ASSERT_NE(groups, nullptr);
  EXPECT_FALSE(groups->IsResolved());
  Frames(level, {Camera({20, 40, -40}, {20, 0, 20})}, 1);
  ASSERT_TRUE(groups->IsResolved());
  ASSERT_EQ(groups->GetGroups().size(), 4u);
  // Resolved once: an entity that comes later with a listed id stays out.
  Add(level, loose, 404, {20, 0, 30}, false);
  Frames(level, {Camera({20, 40, -40}, {20, 0, 20})}, 3);
  CGroup& customs = *groups->GetGroups()[0];
  EXPECT_EQ(customs.GetEntities(), (std::vector<CStaticEntity*>{five, six}));
  ASSERT_EQ(customs.GetPatches().size(), 1u);
  PatchGround::CPatch* patch = customs.GetPatches()[0];
  EXPECT_EQ(customs.FindPatch(1), patch);
  EXPECT_EQ(customs.FindPatch(2), nullptr);
  EXPECT_EQ(customs.FindEntity(404), nullptr);

  std::vector<CGroup*> found;
  groups->FindGroupsByPrefix("BUILDING", found);
  EXPECT_EQ(found, (std::vector<CGroup*>{&customs, groups->GetGroups()[3].get()}));
  found.clear();
  groups->FindGroups({"building_customs", "roof", "roof", "nothing"}, found);
  EXPECT_EQ(found, (std::vector<CGroup*>{groups->GetGroups()[1].get(), groups->GetGroups()[2].get()}));
  // A group that matched nothing is there, empty, and hiding it changes nothing.
  CGroup& nothing = *groups->GetGroups()[2];
  EXPECT_TRUE(nothing.GetEntities().empty() && nothing.GetPatches().empty());
  nothing.SetHidden(true);

  customs.SetHidden(true);
  EXPECT_TRUE(five->GetFlags() & CGroup::kEntityHidden);
  EXPECT_TRUE(six->GetFlags() & CGroup::kEntityHidden);
  EXPECT_FALSE(patch->GetFlags() & CGroup::kPatchShown);
  customs.SetHidden(false);
  EXPECT_FALSE(five->GetFlags() & CGroup::kEntityHidden);
  EXPECT_TRUE(patch->GetFlags() & CGroup::kPatchShown);

  // The entity without physics is passed over.
  ASSERT_NE(five->GetPhysic(), nullptr);
  ASSERT_FALSE(five->GetPhysic()->GetActors().empty());
  EXPECT_EQ(six->GetPhysic(), nullptr);
  customs.SetCollisionGroup(5);
  for (const auto& [part, actor] : five->GetPhysic()->GetActors()) EXPECT_EQ(actor->GetGroup(), 5) << part;
  ASSERT_NE(patch->GetActor(), nullptr);
  EXPECT_EQ(patch->GetActor()->GetGroup(), 5);
}

TEST(visual_groups, FindEntityAnswersTheFirstOfOneId) {
  Visual::CTemplateSet none;
  CMatMatrix43 at;
  auto* a = new CStaticEntity(none, at, 3, 0, true);
  auto* b = new CStaticEntity(none, at, 3, 0, true);
  {
    CGroup group("twins");
    group.AddEntity(a);
    group.AddEntity(b);
    EXPECT_EQ(group.FindEntity(3), a);
    // The group's references keep both alive once their makers let go.
    a->Release();
    b->Release();
    EXPECT_EQ(group.GetEntities()[1]->GetId(), 3u);
  }
}

TEST_F(VisualSystem, visual_system_e2e_ConstructionAndConfiguration) {
  Visual::BK::CSystem& s = System();
  CDspTextures* textures = CDspTextures::Get();
  ASSERT_NE(textures, nullptr);
  EXPECT_EQ(textures->GetSearchDirectory(0), "textures\\");
  EXPECT_EQ(textures->GetSearchDirectory(1), "textures\\characters\\");
  EXPECT_EQ(textures->GetSearchDirectory(2), "textures\\items\\");
  EXPECT_EQ(textures->GetSearchDirectory(15), "textures\\interface\\");
  ASSERT_NE(CEftManager::Get(), nullptr);
  EXPECT_FALSE(CEftManager::Get()->GetOption());
  EXPECT_FLOAT_EQ(CEftManager::Get()->GetScale(), 10.0f);
  EXPECT_EQ(GcxFake::Manager().fade[0], 2500.0f);
  EXPECT_EQ(GcxFake::Manager().fade[1], 6000.0f);
  EXPECT_EQ(GcxFake::Manager().fade[2], 1.0f);
  EXPECT_EQ(s.GetAssetManager().GetEffectCache().GetBridge(), CEftManager::Get());
  ASSERT_NE(s.GetMeshGrids(), nullptr);
  EXPECT_EQ(s.GetMeshGrids()->GetSharedVertexCount(), 4096u);
  EXPECT_EQ(s.GetMeshGrids()->RoundedRows(1), 8u);
  EXPECT_EQ(s.GetWaterTemplates().GetFolder(), "configs\\water\\");
  EXPECT_FLOAT_EQ(s.GetWaterTemplates().GetMaterialFactor(), 50.0f);
  EXPECT_TRUE(s.LoadGameConfig("test", &progress));
  EXPECT_EQ(s.GetTerrain().GetGroundMaterials().GetCount(), 1u);
  EXPECT_NE(s.GetTemplateManager().GetResourceTemplate(1), nullptr);
  EXPECT_TRUE(g_reports.empty());
  // The bridge goes with the system that made it.
  system.reset();
  EXPECT_EQ(CEftManager::Get(), nullptr);
  // A configuration without its files: the three are opened in order, and the missing ".deg" and ".vtp"
  // reach the fatal path.
  Visual::BK::CSystem& bare = System();
  EXPECT_FALSE(bare.LoadGameConfig("gone", nullptr));
  ASSERT_EQ(g_reports.size(), 3u);
  EXPECT_EQ(g_reports[0], (std::pair<std::string, uint32_t>{"configs\\gone.deg", 0}));
  EXPECT_EQ(g_reports[1].first, "configs\\water\\gone.txt");
  EXPECT_EQ(g_reports[2], (std::pair<std::string, uint32_t>{"gone.vtp", 0}));
}

TEST_F(VisualSystem, visual_system_e2e_TheSectionReadsInItsOrderForTheVariant) {
  const std::vector<uint8_t> section = Section(Groups({{"g", {1}, {1}}}));
  Visual::CLevel& level = Loaded(section, 3);
  // The groups end where the section ends.
  EXPECT_EQ(consumed, section.size());
  const std::vector<std::pair<std::string, float>> steps = {
      {"Heightfield", 0.1f}, {"Light Scene", 0.3f}, {"Water Scene", 0.1f}, {"Ambient sounds", 0.1f},
      {"Terrain", 0.5f},     {"VolumeFX", 0.05f},   {"Groups", 0.01f}};
  std::vector<std::pair<std::string, float>> seen;
  for (const VisualRecordingProgress::Event& e : progress.events)
    for (const auto& step : steps)
      if (e.label == step.first && (seen.empty() || seen.back().first != e.label))
        seen.push_back({e.label, e.weight});
  ASSERT_EQ(seen.size(), steps.size());
  float sum = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(seen[i].first, steps[i].first);
    EXPECT_FLOAT_EQ(seen[i].second, steps[i].second) << steps[i].first;
    sum += seen[i].second;
  }
  EXPECT_NEAR(sum, 1.16f, 1e-5f);
  // The variant reaches the light scene (its lamp and light maps), the terrain (its decals) and the volume
  // effects.
  ASSERT_NE(level.GetLightScene(), nullptr);
  EXPECT_EQ(level.GetLightScene()->GetVariant(), 3u);
  EXPECT_EQ(level.GetLightScene()->GetCurrentLightMaps().GetPages().size(), 1u);
  ASSERT_NE(level.GetVolumeScene(), nullptr);
  EXPECT_EQ(level.GetVolumeScene()->GetVariant(), 3u);
  ASSERT_NE(level.GetWaterScene(), nullptr);
  EXPECT_EQ(level.GetWaterScene()->GetInstances().size(), 1u);
  ASSERT_NE(level.GetTerrain()->GetWorld(), nullptr);
  EXPECT_EQ(level.GetTerrain()->GetWorld()->GetPatches().size(), 2u);
  ASSERT_EQ(level.GetTerrain()->GetWorld()->GetDecals()->GetDecals().size(), 1u);
  EXPECT_EQ(level.GetHeightfield()->columns, 5u);
  EXPECT_EQ(level.GetGroups()->GetRecords().size(), 1u);

  // Main pass: lamps, water, volumes and entities; reflection pass: lamps and the reflection camera's
  // entities only, whatever the main camera sees.
  const Visual::CTemplateSet set = Set(false);
  Add(level, set, 1, {20, 0, 0}, false);
  const CDspViewFrustum main = Camera({20, 40, -120}, {20, 0, 0});
  for (const bool reflectionSeesIt : {true, false}) {
    const CDspViewFrustum reflection =
        reflectionSeesIt ? Camera({20, 40, -120}, {20, 0, 0}, 1) : Camera({20, 40, -120}, {20, 40, -300}, 1);
    Frames(level, {main, reflection});
    CScnList mainList(256), reflectionList(256);
    mainList.BeginFrame(*views[0], 0, 0);
    level.AddToRenderList(main, false, mainList, nullptr);
    reflectionList.BeginFrame(*views[1], 0, 0);
    level.AddToRenderList(reflection, true, reflectionList, nullptr);
    EXPECT_EQ(mainList.GetLights().size(), 1u);
    EXPECT_EQ(reflectionList.GetLights().size(), reflectionSeesIt ? 1u : 0u);
    // The block is one record; the water and the haze come on top of it in the main pass only.
    ASSERT_EQ(level.GetWaterScene()->GetVisibleWater().size(), 1u);
    EXPECT_EQ(reflectionList.GetRecordCount(), reflectionSeesIt ? 1 : 0);
    EXPECT_EQ(mainList.GetRecordCount(), 3);
  }
}

TEST_F(VisualSystem, visual_system_e2e_BuildingGroupsGetSolidBasesAndGroupEight) {
  Visual::CLevel& level = Loaded(Section(Groups({{"BUILDING_x", {5}, {1}}, {"old_building", {6}, {2}}})));
  const Visual::CTemplateSet solid = Set(true);
  CStaticEntity* inside = Add(level, solid, 5, {10, 0, 10}, true);
  CStaticEntity* outside = Add(level, solid, 6, {30, 0, 10}, true);
  Frames(level, {Camera({20, 40, -40}, {20, 0, 20})});
  system->PrepareBuildingGroups();
  PatchGround::CWorld& world = *level.GetTerrain()->GetWorld();
  const PatchGround::CPatch& building = *world.FindPatchById(1);
  const PatchGround::CPatch& other = *world.FindPatchById(2);
  EXPECT_FLOAT_EQ(building.GetCollisionThickness(), 6.15f);
  EXPECT_TRUE(building.GetFlags() & PatchGround::CPatch::kSolidBase);
  EXPECT_EQ(building.GetActor()->GetGroup(), 8);
  EXPECT_FLOAT_EQ(other.GetCollisionThickness(), PatchGround::CPatch::kDefaultThickness);
  EXPECT_NE(other.GetActor()->GetGroup(), 8);
  ASSERT_FALSE(inside->GetPhysic()->GetActors().empty());
  for (const auto& [part, actor] : inside->GetPhysic()->GetActors()) EXPECT_EQ(actor->GetGroup(), 8);
  for (const auto& [part, actor] : outside->GetPhysic()->GetActors()) EXPECT_NE(actor->GetGroup(), 8);
  // A level without groups: nothing to do.
  system->CreateLevel();
  system->PrepareBuildingGroups();
}

TEST_F(VisualSystem, visual_system_e2e_LevelsComeAndGoWithTheirTemplates) {
  for (const bool keepAll : {false, true}) {
    Visual::BK::CSystem& s = System(keepAll);
    ASSERT_TRUE(s.LoadGameConfig("test", nullptr));
    // Without a level, Update still loads what an instance asks for, and the template resolves in the
    // next one; without a level the release still gives its assets back.
    {
      Holder holder(s.GetTemplateManager().GetResourceTemplate(1));
      s.Update(0, 1, {}, false);
      s.Update(0, 2, {}, false);
      EXPECT_EQ(s.GetTemplateManager().GetResolved().size(), 1u);
    }
    s.ReleaseLevel();
    EXPECT_EQ(s.GetTemplateManager().GetResolved().size(), keepAll ? 1u : 0u);
    // Draw distances given before a level reach it.
    Visual::CSystem::DrawDistances d;
    d.enabled = 1;
    d.farDistance = 77.0f;
    s.SetDrawDistances(d);
    Visual::CLevel* first = s.CreateLevel();
    Visual::VolumeFX::CMaterialFactory* factory = s.GetMaterialFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(first->GetEntityScene().GetDrawDistances().farDistance, 77.0f);
    Add(*first, Set(false), 1, {0, 0, 0}, false);
    for (int i = 0; i < 3; ++i) s.Update(0, 1 + i, {}, false);
    EXPECT_EQ(s.GetTemplateManager().GetResolved().size(), 1u);
    // A new level replaces the old one first; the factory is made once.
    Visual::CLevel* second = s.CreateLevel();
    EXPECT_EQ(s.GetLevel(), second);
    EXPECT_EQ(s.GetMaterialFactory(), factory);
    EXPECT_EQ(s.GetTemplateManager().GetResolved().size(), keepAll ? 1u : 0u);
    s.ReleaseLevel();
    EXPECT_EQ(s.GetLevel(), nullptr);
    s.ReleaseLevel();
    s.Update();
  }
  // The savegame byte.
  Visual::BK::CSystem& s = System();
  CBaseMemoryStreamOut out;
  s.SaveState(out);
  ASSERT_EQ(out.GetPosition(), 1u);
  EXPECT_EQ(out.GetBuffer()[0], 1);
  for (uint8_t value : {uint8_t(0), uint8_t(1), uint8_t(200)}) {
    const uint8_t bytes[2] = {value, 9};
    CBaseMemoryStreamIn in(bytes, 2, false, false);
    s.LoadState(in);
    EXPECT_EQ(in.Tell(), 1u);
  }
  s.ResumeHook();
}

TEST_F(VisualSystem, visual_system_e2e_TextureQualityProbesVideoMemory) {
  Visual::CLevel& level = Loaded(Section(Groups({})));
  PatchGround::CMain& terrain = *level.GetTerrain();
  level.PrepareTerrainFrame(Camera({20, 60, -20}, {20, 0, 20}));
  ASSERT_NE(terrain.GetWorld()->GetInstance(0), nullptr);
  D3D9Rec::Log* log = D3D9Rec::CurrentLog();
  D3D9Rec::Script* script = D3D9Rec::CurrentDeviceScript();
  ASSERT_TRUE(log && script);
  auto textureCreations = [&] {
    size_t n = 0;
    for (const D3D9Rec::Call& c : log->calls)
      n += c.op == D3D9Rec::Op::CreateResource && c.args[0] == D3DRTYPE_TEXTURE;
    return n;
  };
  // Eight pages are sixteen targets, colours first: after twelve the device refuses, so the fifth page
  // has no normal target. No probe is tried.
  log->Clear();
  script->successesBeforeFailing["CreateTexture"] = 12;
  EXPECT_FALSE(system->SetTerrainTextureQuality(PatchGround::CBakeSettings(8, 30)));
  EXPECT_EQ(terrain.GetAtlas().GetPageCount(), 4u);
  EXPECT_EQ(textureCreations(), 16u);
  EXPECT_FALSE(CDspTextures::Get()->GetQuietOutOfMemory());
  // Two pages and the 32 probes fit; the probes are gone again and every patch bakes anew.
  script->successesBeforeFailing.clear();
  level.PrepareTerrainFrame(Camera({20, 60, -20}, {20, 0, 20}));
  ASSERT_NE(terrain.GetWorld()->GetInstance(0), nullptr);
  log->Clear();
  const int live = D3D9Rec::LiveDefaultPoolResources();
  EXPECT_TRUE(system->SetTerrainTextureQuality(PatchGround::CBakeSettings(2, 30)));
  EXPECT_EQ(terrain.GetAtlas().GetPageCount(), 2u);
  EXPECT_EQ(textureCreations(), 4u + 32u);
  EXPECT_EQ(D3D9Rec::LiveDefaultPoolResources(), live - 2 * 4 + 2 * 2);
  EXPECT_EQ(terrain.GetTextureBake().GetTexelsPerCell(), 30);
  for (size_t i = 0; i < terrain.GetWorld()->GetPatches().size(); ++i)
    EXPECT_EQ(terrain.GetWorld()->GetInstance(i), nullptr) << i;
  // A device reset bakes every patch again too.
  level.PrepareTerrainFrame(Camera({20, 60, -20}, {20, 0, 20}));
  ASSERT_NE(terrain.GetWorld()->GetInstance(0), nullptr);
  system->OnDeviceReset();
  EXPECT_EQ(terrain.GetWorld()->GetInstance(0), nullptr);
}

TEST_F(VisualSystem, visual_system_e2e_ASectionThatDoesNotReadWholeIsRefused) {
  const std::vector<uint8_t> section = Section(Groups({{"g", {1, 2}, {1}}}));
  System();
  ASSERT_TRUE(system->LoadGameConfig("test", nullptr));
  // Every cut, in steps small enough to land in every part.
  for (size_t n = 0; n < section.size(); n += 1 + n / 64) {
    Visual::CLevel* level = system->CreateLevel();
    const std::vector<uint8_t> cut(section.begin(), section.begin() + n);
    CBaseMemoryStreamIn in(cut.data(), uint32_t(cut.size()), false, false);
    EXPECT_FALSE(level->Read(in, CMatVector3(), 10.0f, 3, nullptr)) << n;
    EXPECT_LE(in.Tell(), n);
  }
  // A heightfield value that is not finite, and a count far beyond the section.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (size_t at : {size_t(8), size_t(16), size_t(28)}) {
    for (float bad : {nan, inf}) {
      std::vector<uint8_t> broken = section;
      std::memcpy(broken.data() + at, &bad, 4);
      CBaseMemoryStreamIn in(broken.data(), uint32_t(broken.size()), false, false);
      EXPECT_FALSE(system->CreateLevel()->Read(in, CMatVector3(), 10.0f, 3, nullptr)) << at;
    }
  }
  std::vector<uint8_t> huge = section;
  const uint32_t many = 0x7FFFFFFF;
  std::memcpy(huge.data() + 24, &many, 4);  // the heightfield's sample count
  CBaseMemoryStreamIn in(huge.data(), uint32_t(huge.size()), false, false);
  EXPECT_FALSE(system->CreateLevel()->Read(in, CMatVector3(), 10.0f, 3, nullptr));
}
