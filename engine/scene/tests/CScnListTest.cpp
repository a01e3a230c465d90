// The render list on the recording device: culling and records, the five lists and their order, what each
// pass draws, fog switching, light ranking and reach, fog-volume choice, and the record capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnNode.h"
#include "engine/scene/tests/SceneViewFixture.h"

namespace {

std::vector<std::string> g_listDraws;

// Draws log their name, and "name/nofog" when the view's fog registers are neutral at that time.
class ListTestMaterial : public CDspMaterial {
 public:
  ListTestMaterial(std::string name, uint32_t blend, uint16_t type, bool noFog = false)
      : CDspMaterial(blend), m_name(std::move(name)), m_type(type) {
    if (noFog) m_stateFlags |= kNoFog;
  }
  uint16_t GetTypeCode() const override { return m_type; }
  uint32_t GetRenderLayers() const override { return 0xFFFFFFFF; }
  uint32_t Apply(CDspView* view, const CDspContext*, const CDspMaterialDynamicData*) override {
    const bool fogOff = view->GetConstants()[8][1] == 100000.0f;
    g_listDraws.push_back(fogOff ? m_name + "/nofog" : m_name);
    return 0x1;
  }

 private:
  std::string m_name;
  uint16_t m_type;
};

class ListTestNode : public CScnNode {
 public:
  ListTestNode(const CMatVector3& at, float distance, std::vector<CDspMaterial*> materials, CDspMesh* mesh,
               uint32_t extraFlags = 0, uint32_t clearFlags = 0)
      : m_distance(distance), m_materials(std::move(materials)), m_mesh(mesh) {
    m_transform.translation = at;
    m_localBox = CMatBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    UpdateWorldBox();
    m_flags = (m_flags | kScnNodeDrawable | extraFlags) & ~clearFlags;
  }
  bool GetDistance(const CMatVector3&, float, float& d) override {
    d = m_distance;
    return true;
  }
  void UpdateBounds() override {}
  void AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) override {
    ++calls;
    lastRecord = record;
    // Through the base's forwarding helper, as volume-effect instances add their items.
    for (CDspMaterial* m : m_materials) CScnNode::AddRenderItem(list, record, m_mesh, m, nullptr, nullptr);
    for (const CDspLight& l : lights) list.AddPointLight(l);
  }
  int calls = 0;
  CScnObjectRecord* lastRecord = nullptr;
  std::vector<CDspLight> lights;

 private:
  float m_distance;
  std::vector<CDspMaterial*> m_materials;
  CDspMesh* m_mesh;
};

CDspLight ListTestLight(const CMatVector3& at, float range, float intensity, float grey = 1.0f) {
  CDspLight l;
  const float c[3] = {grey, grey, grey};
  l.Set(c, 2, at, range, intensity, 0);
  return l;
}

class ListTest : public SceneViewTest {
 protected:
  void SetUp() override {
    SceneViewTest::SetUp();
    if (HasFatalFailure()) return;
    view->SetFog(10, 110, 0, 50, 0xFF808080, 0.5f);
    mesh = std::make_unique<CDspStaticMesh>(3, CMatBox(), new CDspStdIndices(3, 0),
                                            new CDspSimpleVertices(3, 0), 3, true);
    g_listDraws.clear();
  }
  std::vector<std::string> Pass(CScnList& list, int pass) {
    g_listDraws.clear();
    EXPECT_TRUE(view->Begin(pass, false, true));
    list.RenderPass(*view);
    view->End(nullptr, true);
    return g_listDraws;
  }

  std::unique_ptr<CDspStaticMesh> mesh;
};

using Names = std::vector<std::string>;

TEST_F(ListTest, ListsAndPassesDrawInTheirOrder) {
  ListTestMaterial opaqueB("opaqueB", 0, 20), opaqueA("opaqueA", 0, 10), second("second", 1, 5),
      translucent("translucent", 2, 7), blended3("blended3", 3, 9), blended4("blended4", 4, 3),
      glow("glow", 5, 1);
  struct Row {
    const char* name;
    float distance;
    CDspMaterial* material;
    uint32_t extra, clear;
  } rows[] = {
      {"n1", 30, &opaqueB, 0, 0},
      {"n2", 20, &opaqueB, 0, 0},
      {"n3", 50, &opaqueA, 0, 0},
      {"u1", 40, &opaqueB, kScnNodeNotShadowed, 0},
      {"u2", 10, &opaqueA, kScnNodeNotShadowed, 0},
      {"s1", 5, &second, 0, 0},
      {"t1", 15, &translucent, 0, 0},
      {"b3near", 10, &blended3, 0, 0},
      {"b3far", 60, &blended3, 0, 0},
      // Unlit without bit 0x100: not in pass 4; without 0x200: not in pass 7.
      {"b4unlit", 25, &blended4, kScnNodeUnlit, 0},
      {"b4noblend", 25, &blended4, 0, kScnNodeBlended},
      {"g1", 5, &glow, 0, 0},
      {"g2", 50, &glow, 0, 0},
  };
  CScnList list(100);
  list.BeginFrame(*view, 1.0f, 2.0f);
  std::vector<std::unique_ptr<ListTestNode>> nodes;
  for (const Row& r : rows) {
    nodes.push_back(std::make_unique<ListTestNode>(CMatVector3(0, 0, 0), r.distance,
                                                   std::vector<CDspMaterial*>{r.material}, mesh.get(),
                                                   r.extra, r.clear));
    ASSERT_TRUE(list.AddNode(nodes.back().get(), nullptr)) << r.name;
  }
  list.EndCollect();
  auto materialsOf = [&](int l) {
    Names out;
    for (const CScnRenderItem& i : list.GetList(l)) out.push_back(std::to_string(i.record->distance));
    return out;
  };
  // List 0 by (type code, distance); list 1 in insertion order.
  EXPECT_EQ(materialsOf(0), (Names{"50.000000", "20.000000", "30.000000"}));
  EXPECT_EQ(materialsOf(1), (Names{"40.000000", "10.000000"}));
  EXPECT_EQ(Pass(list, 1), (Names{"opaqueA", "opaqueB", "opaqueB", "opaqueB", "opaqueA"}));
  EXPECT_EQ(Pass(list, 2), (Names{"second"}));
  for (int p : {3, 5, 6}) EXPECT_EQ(Pass(list, p), (Names{"translucent"})) << p;
  // List 3: blend 2 first (key 0, lowest depth), then key 0 by -distance, then by type code.
  EXPECT_EQ(Pass(list, 4), (Names{"blended3", "blended3", "blended4"}));
  EXPECT_EQ(Pass(list, 7), (Names{"blended3", "blended3", "blended4"}));
  EXPECT_EQ(list.GetList(3)[1].record->distance, 60.0f);  // far one first
  EXPECT_EQ(list.GetList(3)[3].record->node, nodes[9].get());
  EXPECT_EQ(Pass(list, 8), (Names{"glow", "glow"}));
  EXPECT_EQ(list.GetList(4)[0].record->distance, 50.0f);
  EXPECT_EQ(Pass(list, 9), Names{});
}

TEST_F(ListTest, KeysDepthsAndRecordFlags) {
  struct Row {
    uint32_t blend;
    uint32_t extra, clear;
    bool withContext;
    int list;
    uint32_t key;
    float depth;
    uint32_t recordFlags;
  } rows[] = {
      {0, 0, 0, false, 0, 0x1234, 7.0f, 5 | 8},
      {0, kScnNodeNotShadowed, 0, false, 1, 0x1234, 7.0f, 5 | 2 | 8},
      {1, 0, kScnNodeBlended, true, 2, 0x1234, 7.0f, 4},
      {2, kScnNodeUnlit, 0, false, 3, 0, -3.4028235e38f, 8},
      {3, kScnNodeUnlit | kScnNodeBehindTranslucent, 0, false, 3, 0, -7.0f, 4 | 8},
      {4, 0, 0, false, 3, 0x1234, 7.0f, 5 | 8},
      {5, 0, 0, false, 4, 0, -7.0f, 5 | 8},
      {9, 0, kScnNodeBlended, false, 3, 0x1234, 7.0f, 5},
  };
  for (const Row& r : rows) {
    ListTestMaterial m("m", r.blend, 0x1234);
    CScnList list(4);
    list.BeginFrame(*view, 0, 0);
    ListTestNode node({0, 0, 0}, 7.0f, {&m}, mesh.get(), r.extra, r.clear);
    CDspContext given;
    ASSERT_TRUE(list.AddNode(&node, r.withContext ? &given : nullptr));
    SCOPED_TRACE(testing::Message() << "blend " << r.blend);
    ASSERT_EQ(list.GetList(r.list).size(), 1u);
    const CScnRenderItem& item = list.GetList(r.list)[0];
    EXPECT_EQ(item.key, r.key);
    EXPECT_EQ(item.depth, r.depth);
    EXPECT_EQ(item.record->flags, r.recordFlags);
    EXPECT_EQ(item.record, node.lastRecord);
  }
}

TEST_F(ListTest, NodesThatAreNotRecorded) {
  ListTestMaterial m("m", 0, 1);
  CScnList list(2);
  list.BeginFrame(*view, 0, 0);
  struct Row {
    const char* what;
    CMatVector3 at;
    float distance;
    uint32_t extra;
    bool recorded;
    int calls;
  } rows[] = {
      {"at the maximum distance", {0, 0, 0}, 10000.0f, 0, false, 0},
      {"just below it", {0, 0, 0}, 9999.0f, 0, true, 1},
      {"behind the camera", {0, 0, -100}, 5.0f, 0, false, 0},
      {"hidden", {0, 0, 0}, 5.0f, kScnNodeHidden, false, 0},
      {"past the capacity of 2", {0, 0, 0}, 5.0f, 0, true, 1},
      {"third", {0, 0, 0}, 5.0f, 0, false, 0},
  };
  for (const Row& r : rows) {
    ListTestNode node(r.at, r.distance, {&m}, mesh.get(), r.extra);
    EXPECT_EQ(list.AddNode(&node, nullptr), r.recorded) << r.what;
    EXPECT_EQ(node.calls, r.calls) << r.what;
  }
  EXPECT_EQ(list.GetRecordCount(), 2);
  EXPECT_EQ(list.GetList(0).size(), 2u);

  CScnList water(4);
  water.BeginFrame(*view, 0, 0);
  water.SetModeFlag(CScnList::kModeNoWater, true);
  ListTestNode surface({0, 0, 0}, 5.0f, {&m}, mesh.get(), kScnNodeWater);
  EXPECT_FALSE(water.AddNode(&surface, nullptr));
  water.SetModeFlag(CScnList::kModeNoWater, false);
  EXPECT_TRUE(water.AddNode(&surface, nullptr));

  // A participant without geometry adds lights but gets no record.
  ListTestNode lamp({0, 0, 0}, 5.0f, {}, mesh.get(), kScnNodeListParticipant, kScnNodeDrawable);
  lamp.lights.push_back(ListTestLight({0, 0, 0}, 5, 1));
  EXPECT_FALSE(water.AddNode(&lamp, nullptr));
  EXPECT_EQ(lamp.calls, 1);
  EXPECT_EQ(lamp.lastRecord, nullptr);
  EXPECT_EQ(water.GetLights().size(), 1u);
}

TEST_F(ListTest, FogIsSwitchedAroundNoFogMaterials) {
  ListTestMaterial a("a", 0, 1), noFog("plain", 0, 2, true), b("b", 0, 3);
  CScnList list(4);
  list.BeginFrame(*view, 0, 0);
  ListTestNode node({0, 0, 0}, 5.0f, {&a, &noFog, &b}, mesh.get());
  ASSERT_TRUE(list.AddNode(&node, nullptr));
  list.EndCollect();
  ASSERT_TRUE(view->Begin(1, false, true));
  view->ApplyFog(true);
  g_listDraws.clear();
  list.RenderPass(*view);
  EXPECT_EQ(g_listDraws, (Names{"a", "plain/nofog", "b"}));
  EXPECT_NE(view->GetConstants()[8][1], 100000.0f);  // back on after the pass
  view->End(nullptr, true);
}

TEST_F(ListTest, TheEightBestLightsReachTheRecord) {
  CScnList list(4);
  list.BeginFrame(*view, 0, 0);
  // Ten reaching lights of distinct intensities (brighter first) and one out of range.
  std::vector<CDspLight> lights;
  for (int i = 0; i < 10; ++i)
    list.AddPointLight(ListTestLight({float(i), 0, 0}, 20, 1.0f - 0.1f * float(i)));
  list.AddPointLight(ListTestLight({0, 0, 40}, 2, 0.0f));
  ASSERT_EQ(list.GetLights().size(), 11u);
  ListTestMaterial m("m", 0, 1);
  ListTestNode node({0, 0, 0}, 5.0f, {&m}, mesh.get());
  ASSERT_TRUE(list.AddNode(&node, nullptr));
  list.EndCollect();
  const CDspContext& c = list.GetRecord(0).context;
  ASSERT_EQ(c.GetLightCount(), 8);
  // The brightest first: lights 0, 1, ... 7.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(c.GetLightsA()[k * 2].x, float(k)) << k;

  std::vector<CDspSpotLight> out;
  list.GetLights(out, node.GetWorldBox(), 3);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].position.x, 0.0f);
}

// Nine lights reach a box: the nearest is the brightest, eight dim ones lie further out. The eight kept are
// the bright one and the seven nearest dim ones; the furthest dim light is the one dropped.
TEST_F(ListTest, OfNineLightsTheBrightNearestIsKept) {
  CScnList list(4);
  list.BeginFrame(*view, 0, 0);
  for (int i = 0; i < 8; ++i) list.AddPointLight(ListTestLight({2.0f + float(i), 0, 0}, 30, 0.2f));
  list.AddPointLight(ListTestLight({1, 0, 0}, 30, 1.0f));
  ListTestMaterial m("m", 0, 1);
  ListTestNode node({0, 0, 0}, 5.0f, {&m}, mesh.get());
  ASSERT_TRUE(list.AddNode(&node, nullptr));
  list.EndCollect();
  const CDspContext& c = list.GetRecord(0).context;
  ASSERT_EQ(c.GetLightCount(), 8);
  EXPECT_EQ(c.GetLightsA()[0].x, 1.0f);
  EXPECT_EQ(c.GetLightsA()[1].w, 1.0f);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(c.GetLightsA()[k * 2].x, float(k + 1)) << k;
}

TEST_F(ListTest, RankingBandAndKey) {
  const CMatBox box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  struct Row {
    float intensityNear, intensityFar;
    float firstX;
  } rows[] = {
      {0.54f, 0.50f, 1.0f},  // 0.04 apart: the nearer (lower key) first
      {0.46f, 0.50f, 1.0f},
      {0.50f, 0.56f, 4.0f},  // 0.06 apart: the brighter first, though further away
      {0.56f, 0.50f, 1.0f},
  };
  for (const Row& r : rows) {
    CScnList list(1);
    list.BeginFrame(*view, 0, 0);
    list.AddPointLight(ListTestLight({4, 0, 0}, 20, r.intensityFar));
    list.AddPointLight(ListTestLight({1, 0, 0}, 20, r.intensityNear));
    std::vector<CDspSpotLight> out;
    list.GetLights(out, box, 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].position.x, r.firstX) << r.intensityNear;
  }
  // The key weighs the distance by 2 - mean grey: a white light at 2 (4 x 1) beats a black one at 1.5
  // (2.25 x 2).
  CScnList list(1);
  list.BeginFrame(*view, 0, 0);
  list.AddPointLight(ListTestLight({1.5f, 0, 0}, 20, 0.5f, 0.0f));
  list.AddPointLight(ListTestLight({2, 0, 0}, 20, 0.5f, 1.0f));
  std::vector<CDspSpotLight> out;
  list.GetLights(out, box, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].position.x, 2.0f);
}

TEST_F(ListTest, ManyLightsAFewHundredthsApartRankSafely) {
  CScnList list(1);
  list.BeginFrame(*view, 0, 0);
  for (int i = 0; i < 200; ++i)
    list.AddPointLight(ListTestLight({float(i % 17) * 0.1f, 0, 0}, 50, 0.3f + 0.02f * float((i * 37) % 23)));
  const CMatBox box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  std::vector<CDspSpotLight> top, all;
  list.GetLights(top, box, 8);
  list.GetLights(all, box, 200);
  ASSERT_EQ(top.size(), 8u);
  ASSERT_EQ(all.size(), 200u);
  // Keeping only eight places gives the first eight of the whole ranking.
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(top[k].position.x, all[k].position.x) << k;
    EXPECT_EQ(top[k].intensity, all[k].intensity) << k;
  }
}

TEST_F(ListTest, SpotLightReach) {
  // A light at the origin pointing down +x; the box lies behind it, at -x.
  const CMatBox behind({-6, -0.5f, -0.5f}, {-5, 0.5f, 0.5f});
  const CMatBox ahead({5, -0.5f, -0.5f}, {6, 0.5f, 0.5f});
  const CMatBox aside({-0.5f, 5, -0.5f}, {0.5f, 6, 0.5f});
  struct Row {
    float cone, soft;
    bool behindReached, aheadReached, asideReached;
  } rows[] = {
      {6.2831855f, 0, true, true, true},  // a full sphere
      {3.0f, 0.2f, false, true, true},    // between pi and 2 pi: not wholly behind all nine
      {1.0f, 0, false, true, false},      // below pi: behind any one plane is out
      // Just below pi the side planes nearly contain the box beside the light, which straddles them.
      {3.1414928f - 0.001f, 0, false, true, true},
  };
  for (const Row& r : rows) {
    CScnList list(1);
    list.BeginFrame(*view, 0, 0);
    CDspSpotLight spot;
    const float c[3] = {1, 1, 1};
    spot.Set(c, {0, 0, 0}, {1, 0, 0}, 10, 1, r.cone, r.soft, 1);
    list.AddSpotLight(spot);
    ASSERT_EQ(list.GetLights().size(), 1u);
    EXPECT_EQ(list.LightReaches(0, behind), r.behindReached) << r.cone;
    EXPECT_EQ(list.LightReaches(0, ahead), r.aheadReached) << r.cone;
    EXPECT_EQ(list.LightReaches(0, aside), r.asideReached) << r.cone;
    // Beyond the range on one axis is out for every cone.
    EXPECT_FALSE(list.LightReaches(0, CMatBox({11, 0, 0}, {12, 1, 1}))) << r.cone;
  }
  // Point lights: planes of zeros; one outside the frustum is dropped.
  CScnList list(1);
  list.BeginFrame(*view, 0, 0);
  list.AddPointLight(ListTestLight({0, 0, -200}, 5, 1));
  EXPECT_TRUE(list.GetLights().empty());
  list.AddPointLight(ListTestLight({0, 0, 0}, 5, 1));
  ASSERT_EQ(list.GetLights().size(), 1u);
  EXPECT_EQ(list.GetLights()[0].cone, 6.2831855f);
  EXPECT_EQ(list.GetLights()[0].direction.y, -1.0f);
  EXPECT_EQ(list.GetLightPlanes(0)[8].d, 0.0f);
}

TEST_F(ListTest, OnlyTheNearestFogVolumeReachesTheRecord) {
  CScnList list(2);
  list.BeginFrame(*view, 0, 0);
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  FogVolume far, nearer, away, behind;
  // Sizes within the unit cube: each volume's box is the unit cube, turned and moved.
  far.Set({0.5f, 0.5f, 0.5f}, {0.8f, 0, 0}, 0.0f, 0.0f, grey, 2.0f);
  nearer.Set({0.5f, 0.5f, 0.5f}, {0.3f, 0, 0}, 0.5f, 0.0f, grey, 2.0f);
  away.Set({0.5f, 0.5f, 0.5f}, {4, 0, 0}, 0.0f, 0.0f, grey, 2.0f);
  behind.Set({1, 1, 1}, {0, 0, -300}, 0.0f, 0.0f, grey, 2.0f);
  for (const FogVolume* v : {&far, &nearer, &away, &behind}) list.AddFogVolume(*v);
  EXPECT_EQ(list.GetFogVolumes().size(), 3u);  // the one behind the camera is dropped
  ListTestMaterial m("m", 0, 1);
  ListTestNode node({0, 0, 0}, 5.0f, {&m}, mesh.get());
  ASSERT_TRUE(list.AddNode(&node, nullptr));
  list.EndCollect();
  const CDspContext& c = list.GetRecord(0).context;
  ASSERT_EQ(c.GetFogVolumeCount(), 1);
  EXPECT_FLOAT_EQ(c.GetFogVolumeRegisters()[0].z, 0.3f);  // the centre x of the nearer one
}

}  // namespace
