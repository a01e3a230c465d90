// The stencil-shadow pipeline on the recording device: the render list's hand-out and the two-frame lag
// with 1, 2 and 4 workers, caster records and their ageing, the light records, the sun bent per caster,
// the generator's passes and double buffering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowVolumeMesh.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnShadowVolumeRenderer.h"
#include "engine/scene/CScnStencilShadows.h"
#include "engine/scene/tests/SceneViewFixture.h"
#include "engine/scene/tests/ShadowSceneSupport.h"

namespace {

class ShadowPipelineTest : public SceneViewTest {
 protected:
  void SetUp() override {
    SceneViewTest::SetUp();
    if (HasFatalFailure()) return;
    renderer = std::make_unique<CScnShadowVolumeRenderer>();
    // One file per test: ctest runs the tests side by side in one folder.
    resource = MakeShadowCubeResource(std::string("shadow_pipeline_") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_NE(resource->GetShadowMeshes(), nullptr);
  }
  // One frame: the nodes are added, pass 1 drawn; answers the volumes drawn in it.
  std::vector<CScnShadowVolumeRecord> Frame(CScnList& list, const std::vector<CScnNode*>& nodes,
                                            const std::vector<CDspLight>& lights = {}) {
    list.BeginFrame(*view, 0, 0);
    for (const CDspLight& l : lights) list.AddPointLight(l);
    for (CScnNode* n : nodes) list.AddNode(n, nullptr);
    list.EndCollect();
    EXPECT_TRUE(view->Begin(1, false, true));
    list.RenderPass(*view);
    view->End(nullptr, true);
    return list.GetVolumes();
  }

  std::unique_ptr<CScnResource> resource;
  std::unique_ptr<CScnShadowVolumeRenderer> renderer;
};

TEST_F(ShadowPipelineTest, CastersOfFrameNAreDrawnInFrameNPlusTwo) {
  const int table[4] = {-1, 0, 0, 0};
  for (uint32_t workers : {1u, 2u, 4u}) {
    CScnList list(100, renderer.get(), table, workers);
    ASSERT_EQ(list.GetWorkerCount(), workers);
    std::vector<std::unique_ptr<ShadowTestCaster>> casters;
    std::vector<CScnNode*> nodes;
    for (int i = 0; i < 5; ++i) {
      casters.push_back(
          std::make_unique<ShadowTestCaster>(resource.get(), CMatVector3(float(i) * 2 - 4, 0, 0)));
      nodes.push_back(casters.back().get());
    }
    std::vector<std::vector<float>> xs;  // caster x positions handed over per frame
    for (int frame = 1; frame <= 100; ++frame) {
      std::vector<float> now;
      for (int i = 0; i < 5; ++i) {
        const float x = float(i) * 2 - 4 + float(frame % 7) * 0.125f;
        casters[size_t(i)]->MoveTo({x, 0, 0});
        now.push_back(x);
      }
      xs.push_back(now);
      const std::vector<CScnShadowVolumeRecord> drawn = Frame(list, nodes);
      if (frame <= 2) {
        EXPECT_TRUE(drawn.empty()) << workers << " workers, frame " << frame;
        continue;
      }
      ASSERT_EQ(drawn.size(), 5u) << workers << " workers, frame " << frame;
      std::vector<float> centres;
      for (const CScnShadowVolumeRecord& r : drawn) {
        EXPECT_NE(r.mesh, nullptr);
        EXPECT_EQ(r.lightIndex, -1);
        centres.push_back((r.boxMin.x + r.boxMax.x) * 0.5f);
      }
      std::sort(centres.begin(), centres.end());
      for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(centres[size_t(i)], xs[size_t(frame - 3)][size_t(i)], 1e-3f)
            << workers << " frame " << frame;
    }
  }
}

// A worker's volumes come in the order the scene handed their casters over, whatever their addresses, so
// that two runs of one scene draw them (and upload their meshes) alike.
TEST_F(ShadowPipelineTest, VolumesComeInTheOrderTheCastersWereHandedOver) {
  const int table[1] = {-1};
  std::vector<std::unique_ptr<ShadowTestCaster>> casters;
  for (int i = 0; i < 5; ++i)
    casters.push_back(
        std::make_unique<ShadowTestCaster>(resource.get(), CMatVector3(float(i) * 2 - 4, 0, 0)));
  std::vector<CScnNode*> byAddress;
  for (const auto& c : casters) byAddress.push_back(c.get());
  std::sort(byAddress.begin(), byAddress.end(), std::less<CScnNode*>());
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "handed over from the highest address" : "from the lowest");
    std::vector<CScnNode*> nodes = byAddress;
    if (reversed) std::reverse(nodes.begin(), nodes.end());
    CScnList list(100, renderer.get(), table, 1);
    std::vector<CScnShadowVolumeRecord> drawn;
    for (int frame = 1; frame <= 3; ++frame) drawn = Frame(list, nodes);
    ASSERT_EQ(drawn.size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
      EXPECT_NEAR((drawn[i].boxMin.x + drawn[i].boxMax.x) * 0.5f, nodes[i]->GetWorldBox().GetCenter().x,
                  1e-3f)
          << i;
  }
}

TEST_F(ShadowPipelineTest, CastersGoRoundRobinHiddenOnesStayOutOfFrustumOnesReachAWorker) {
  const int table[4] = {-1, 0, 0, 0};
  CScnList list(100, renderer.get(), table, 2);
  ShadowTestCaster a(resource.get(), {0, 0, 0}), b(resource.get(), {1, 0, 0}), c(resource.get(), {2, 0, 0});
  ShadowTestCaster hidden(resource.get(), {0, 0, 0}, kScnNodeShadowCaster | kScnNodeHidden);
  ShadowTestCaster behind(resource.get(), {0, 0, -500});  // behind the camera
  ShadowTestCaster mask(resource.get(), {3, 0, 0}, kScnNodeShadowCasterBias);
  ShadowTestCaster none(resource.get(), {3, 0, 0}, 0);
  list.BeginFrame(*view, 0, 0);
  for (CScnNode* n : std::vector<CScnNode*>{&a, &hidden, &b, &behind, &none, &c, &mask})
    list.AddNode(n, nullptr);
  EXPECT_EQ(list.GetCasters(0), (std::vector<CScnNode*>{&a, &behind, &mask}));
  EXPECT_EQ(list.GetCasters(1), (std::vector<CScnNode*>{&b, &c}));
  // A list without a renderer hands out nothing and draws nothing, not even prepared volumes.
  CScnList reflection(100, nullptr, table, 4);
  EXPECT_EQ(reflection.GetWorkerCount(), 0u);
  reflection.BeginFrame(*view, 0, 0);
  reflection.AddNode(&a, nullptr);
  EXPECT_TRUE(reflection.GetCasters(0).empty());
  CDspStaticMesh prepared(3, CMatBox({-1, -1, -1}, {1, 1, 1}), new CDspStdIndices(3, 0),
                          new CDspSimpleVertices(3, 0), 3, true);
  CScnShadowVolumeRecord r;
  r.mesh = &prepared;
  EXPECT_TRUE(reflection.AddPreparedItem(r));
  Log().Clear();
  ASSERT_TRUE(view->Begin(1, false, true));
  reflection.RenderPass(*view);
  view->End(nullptr, true);
  EXPECT_EQ(Log().Count(D3D9Rec::Op::DrawIndexedPrimitive), 0u);
  EXPECT_EQ(Log().CountRenderState(D3DRS_STENCILENABLE, 1), 0u);
  // Outside the frustum a prepared volume is not taken.
  CDspStaticMesh far(3, CMatBox({-1, -1, -600}, {1, 1, -590}), new CDspStdIndices(3, 0),
                     new CDspSimpleVertices(3, 0), 3, true);
  r.mesh = &far;
  EXPECT_FALSE(list.AddPreparedItem(r));
  EXPECT_EQ(CScnList::WorkersFor(8), 4u);
  EXPECT_EQ(CScnList::WorkersFor(6), 4u);
  EXPECT_EQ(CScnList::WorkersFor(5), 2u);
  EXPECT_EQ(CScnList::WorkersFor(3), 2u);
  EXPECT_EQ(CScnList::WorkersFor(2), 1u);
}

TEST_F(ShadowPipelineTest, PreparedVolumesAreDrawnWithTheWorkers) {
  const int table[1] = {-1};
  CScnList list(100, renderer.get(), table, 1);
  CDspStaticMesh prepared(3, CMatBox({-1, -1, -1}, {1, 1, 1}), new CDspStdIndices(3, 0),
                          new CDspSimpleVertices(3, 0), 3, true);
  list.BeginFrame(*view, 0, 0);
  CScnShadowVolumeRecord r;
  r.mesh = &prepared;
  EXPECT_TRUE(list.AddPreparedItem(r));
  list.EndCollect();
  Log().Clear();
  ASSERT_TRUE(view->Begin(1, false, true));
  list.RenderPass(*view);
  view->End(nullptr, true);
  EXPECT_EQ(list.GetVolumes().size(), 1u);
  EXPECT_EQ(Log().Count(D3D9Rec::Op::DrawIndexedPrimitive), 2u);  // both counting passes
}

TEST_F(ShadowPipelineTest, ACasterGatheredOnceKeepsItsRecordFor241Frames) {
  const int table[1] = {-1};
  CScnList list(100, renderer.get(), table, 1);
  ShadowTestCaster caster(resource.get(), {0, 0, 0}, kScnNodeShadowCaster, true);
  Frame(list, {&caster});
  CScnStencilShadows& worker = *list.GetWorker(0);
  ASSERT_EQ(worker.GetCasters().size(), 1u);
  for (int frame = 1; frame <= 250; ++frame) {
    Frame(list, {});
    EXPECT_EQ(worker.GetCasters().size(), frame <= 241 ? 1u : 0u) << frame;
  }
}

TEST_F(ShadowPipelineTest, LightSphereSunAndModeBitOne) {
  const int table[1] = {-1};
  CScnList list(100, renderer.get(), table, 1);
  // Without point lights the sphere is empty; a caster far off passes on its grown box in the frustum.
  ShadowTestCaster inView(resource.get(), {5, 0, 0});
  // Just outside the view: only its box grown by 2.5 reaches into it.
  float edgeX = 5;
  while (BoxInFrustum(CMatBox({edgeX - 0.5f, -0.5f, -0.5f}, {edgeX + 0.5f, 0.5f, 0.5f}), view->GetFrustum()))
    edgeX += 0.05f;
  ShadowTestCaster edge(resource.get(), {edgeX + 0.1f, 0, 0});
  CMatBox grown = edge.GetWorldBox();
  grown.ScaleAboutCenter();
  ASSERT_TRUE(BoxInFrustum(grown, view->GetFrustum()));
  ShadowTestCaster outside(resource.get(), {60, 0, 0});
  Frame(list, {&inView, &edge, &outside});
  CScnStencilShadows& worker = *list.GetWorker(0);
  EXPECT_EQ(worker.GetLightSphereCentre(), CMatVector3());
  EXPECT_EQ(worker.GetLightSphereRadius(), 0.0f);
  EXPECT_EQ(worker.GetCasters().size(), 2u);
  EXPECT_EQ(worker.GetCasters().count(&outside), 0u);
  // Point lights give the sphere; mode bit 1 hands none.
  CDspLight l;
  const float white[3] = {1, 1, 1};
  l.Set(white, 2, {2, 0, 0}, 3, 1, 0);
  CDspLight m = l;
  m.position = {4, 0, 0};
  Frame(list, {&inView}, {l, m});
  EXPECT_EQ(worker.GetLightSphereCentre(), CMatVector3(3, 0, 0));
  EXPECT_FLOAT_EQ(worker.GetLightSphereRadius(), 4.0f);
  list.SetModeFlag(CScnList::kModeDirectionalShadowsOnly, true);
  Frame(list, {&inView}, {l, m});
  EXPECT_EQ(worker.GetLightSphereRadius(), 0.0f);
  // The sun: the context's direction with y = -2, normalised.
  CDspContext context;
  CDspDirectionalLight d;
  d.direction = {1, 5, 0};
  context.SetDirectionalLight(d);
  list.SetContext(context);
  const CDspDirectionalLight sun = list.MakeShadowLight();
  EXPECT_FLOAT_EQ(sun.direction.x, 1 / std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(sun.direction.y, -2 / std::sqrt(5.0f));
  EXPECT_EQ(sun.color[1], 1.0f);
}

TEST_F(ShadowPipelineTest, LightRecordsOfStartLight) {
  CScnStencilShadows worker(-1);
  worker.WaitForVolumes();
  CDspDirectionalLight sun;
  sun.direction = {0, -1, 0};
  CDspSpotLight point;
  point.position = {1, 2, 3};
  point.range = 5;
  worker.PrepareLight(CDspViewFrustum());
  const std::vector<CScnShadowLight> records = CScnStencilShadows::BuildLightRecords({point, point}, &sun);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].lightIndex, 0);
  EXPECT_EQ(records[0].light.position, CMatVector3(0, 500000, 0));
  EXPECT_EQ(records[0].light.range, 1000000.0f);
  EXPECT_EQ(records[0].light.cone, 6.2831855f);
  EXPECT_EQ(records[0].light.direction, CMatVector3());
  EXPECT_EQ(records[0].shadowLength, 20.0f);
  EXPECT_EQ(records[1].lightIndex, 1);
  EXPECT_EQ(records[2].lightIndex, 2);
  EXPECT_EQ(records[2].shadowLength, 40.0f);
  const std::vector<CScnShadowLight> noSun = CScnStencilShadows::BuildLightRecords({point}, nullptr);
  ASSERT_EQ(noSun.size(), 1u);
  EXPECT_EQ(noSun[0].lightIndex, 0);
}

// The generator's records as the worker handed them over, read after the result is in.
TEST_F(ShadowPipelineTest, StaticCastersUseTheMeshPositionsAnimatedOnesTheirSkinnedCopy) {
  CScnStencilShadows worker(-1);
  ShadowTestCaster fixed(resource.get(), {0, 0, 0});
  ShadowTestCaster animated(resource.get(), {3, 0, 0}, kScnNodeShadowCaster, true);
  animated.GetSkeletonPose()->m_skinTransforms[0].m[3][1] = 3.0f;  // the bone lifts the mesh by 3
  CDspDirectionalLight sun;
  sun.direction = {0, -1, 0};
  worker.WaitForVolumes();
  worker.PrepareLight(view->GetFrustum());
  worker.GetNodes() = {&fixed, &animated};
  worker.StartLight({}, &sun);
  worker.WaitForVolumes();
  const std::vector<CScnShadowLight>& handed = worker.GetGenerator().GetLights();
  ASSERT_EQ(handed.size(), 2u);
  const CDspGeometryMesh* mesh = resource->GetShadowMeshes();
  int statics = 0, skinned = 0;
  for (const CScnShadowLight& h : handed) {
    ASSERT_EQ(h.jobs.size(), 1u);
    EXPECT_EQ(h.shadowLength, 38.0f);
    if (h.jobs[0].positions == mesh->GetPositions().GetData()) {
      ++statics;
      EXPECT_EQ(h.jobs[0].triangles, resource->GetMeshFile()->GetShadowTriangles());
    } else {
      ++skinned;
      EXPECT_FLOAT_EQ(h.jobs[0].positions[0].y, mesh->GetPositions()[0].y + 3.0f);
      EXPECT_NE(h.jobs[0].triangles, resource->GetMeshFile()->GetShadowTriangles());
    }
    // Lit by the sun alone: the sun stays unbent.
    EXPECT_EQ(h.light.position, CMatVector3(0, 500000, 0));
  }
  EXPECT_EQ(statics, 1);
  EXPECT_EQ(skinned, 1);
}

// Tearing down while the generator still extrudes skinned casters: it is stopped before any caster's skinned
// copy is freed (run under AddressSanitizer and ThreadSanitizer).
TEST_F(ShadowPipelineTest, AWorkerDeletedRightAfterStartLightWithSkinnedCasters) {
  const std::unique_ptr<CScnResource> sphere = MakeShadowSphereResource("shadow_pipeline_teardown_worker");
  ASSERT_NE(sphere->GetShadowMeshes(), nullptr);
  std::vector<std::unique_ptr<ShadowTestCaster>> casters;
  std::vector<CScnNode*> nodes;
  for (int i = 0; i < 50; ++i) {
    casters.push_back(std::make_unique<ShadowTestCaster>(
        sphere.get(), CMatVector3(float(i % 10) - 5, 0, float(i / 10) - 2), kScnNodeShadowCaster, true));
    nodes.push_back(casters.back().get());
  }
  std::vector<CDspSpotLight> lights(3);
  for (int i = 0; i < 3; ++i) {
    lights[size_t(i)].position = {float(i) * 3 - 3, 6, 0};
    lights[size_t(i)].range = 100;
  }
  for (int round = 0; round < 4; ++round) {
    auto worker = std::make_unique<CScnStencilShadows>(-1);
    worker->WaitForVolumes();
    for (int frame = 0; frame < 2; ++frame) {
      worker->PrepareLight(view->GetFrustum());
      worker->GetNodes() = nodes;
      worker->StartLight(lights, nullptr);
      if (frame == 0) worker->WaitForVolumes();
    }
    worker.reset();
  }
}

TEST_F(ShadowPipelineTest, AListDeletedRightAfterPassOneWithASkinnedCaster) {
  const std::unique_ptr<CScnResource> sphere = MakeShadowSphereResource("shadow_pipeline_teardown_list");
  const int table[4] = {-1, 0, 0, 0};
  for (uint32_t workers : {1u, 4u}) {
    std::vector<std::unique_ptr<ShadowTestCaster>> casters;
    std::vector<CScnNode*> nodes;
    for (int i = 0; i < 20; ++i) {
      casters.push_back(std::make_unique<ShadowTestCaster>(
          sphere.get(), CMatVector3(float(i % 5) - 2, 0, float(i / 5) - 2), kScnNodeShadowCaster, true));
      nodes.push_back(casters.back().get());
    }
    auto list = std::make_unique<CScnList>(100, renderer.get(), table, workers);
    for (int frame = 0; frame < 3; ++frame) Frame(*list, nodes);
    list.reset();
  }
}

TEST_F(ShadowPipelineTest, ARecordIsReusedOnlyWhileItsMeshIsTheSame) {
  CScnStencilShadows worker(-1);
  MakeShadowCubeResource("shadow_pipeline_other", 0.5f, true);
  ShadowTestCaster node(resource.get(), {0, 0, 0});
  CDspDirectionalLight sun;
  sun.direction = {0, -1, 0};
  auto frame = [&] {
    worker.WaitForVolumes();
    worker.PrepareLight(view->GetFrustum());
    worker.GetNodes() = {&node};
    worker.StartLight({}, &sun);
  };
  frame();
  const CScnShadowCaster* first = worker.GetCasters().at(&node).get();
  EXPECT_EQ(first->shadowMesh, resource->GetShadowMeshes());
  frame();
  EXPECT_EQ(worker.GetCasters().at(&node).get(), first);  // same resource and mesh: kept
  EXPECT_EQ(first->life, 2);
  // The same resource reloaded with another mesh: the record is made again for the new mesh.
  worker.WaitForVolumes();
  resource->Load("shadow_pipeline_other.crf");
  worker.PrepareLight(view->GetFrustum());
  worker.GetNodes() = {&node};
  worker.StartLight({}, &sun);
  const CScnShadowCaster& again = *worker.GetCasters().at(&node);
  EXPECT_EQ(again.shadowMesh, resource->GetShadowMeshes());
  EXPECT_EQ(again.meshVertexCount, 9u);
  EXPECT_EQ(again.life, 1);
  worker.WaitForVolumes();
}

TEST(ShadowBendSun, SunTurnsTowardsPointLightsButNeverRises) {
  CScnShadowLight sun;
  const float white[3] = {1, 1, 1};
  sun.light.Set(white, CMatVector3(0.6f, 0.8f, 0) * 500000.0f, CMatVector3(), 1000000, 1, 6.2831855f, 0, 1);
  CScnShadowLight point;
  point.light.Set(white, {10, 1, 0}, {0, -1, 0}, 20, 1, 6.2831855f, 0, 1);
  std::vector<CScnShadowLight> lights = {sun, point};
  CScnShadowCaster caster;
  caster.worldBox = CMatBox({-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f});
  caster.shadowLength = 38;
  // Only the sun: unbent.
  caster.lightIndices = {0};
  EXPECT_EQ(CScnStencilShadows::BendSun(sun.light, caster, lights).position, sun.light.position);
  caster.lightIndices = {0, 1};
  const CDspSpotLight bent = CScnStencilShadows::BendSun(sun.light, caster, lights);
  EXPECT_NE(bent.position, sun.light.position);
  EXPECT_NEAR(bent.position.Length(), 500000.0f, 1.0f);
  EXPECT_GT(bent.position.x, sun.light.position.x);  // moved over to the point light's side
  // A point light straight below the caster: no NaN, and the direction does not rise above the sun.
  lights[1].light.position = {0, -3, 0};
  const CDspSpotLight below = CScnStencilShadows::BendSun(sun.light, caster, lights);
  EXPECT_TRUE(std::isfinite(below.position.x) && std::isfinite(below.position.y) &&
              std::isfinite(below.position.z));
  EXPECT_GE(below.position.y / 500000.0f, 0.8f - 1e-4f);
  // A light of range 0 gives no weight; a cone with no inner angle has a hard edge.
  lights[1].light.range = 0;
  EXPECT_EQ(CScnStencilShadows::BendSun(sun.light, caster, lights).position, sun.light.position);
  lights[1].light.range = 20;
  lights[1].light.position = {0, 10, 0};
  lights[1].light.cone = 0.2f;  // pointing down at the caster: inside
  EXPECT_NE(CScnStencilShadows::BendSun(sun.light, caster, lights).position, sun.light.position);
  lights[1].light.direction = {0, 1, 0};  // pointing away: outside
  EXPECT_EQ(CScnStencilShadows::BendSun(sun.light, caster, lights).position, sun.light.position);
}

// The generator on its own: records without jobs, the vertex limit, the raised light, the bias and the
// double buffering.
class ShadowGeneratorTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
  }
  CScnShadowJob CubeJob(const CMatVector3& at) {
    CScnShadowJob job;
    job.positions = cube.positions.data();
    job.indices = cube.indices.data();
    job.vertexCount = 8;
    job.indexCount = 36;
    job.transform.translation = at;
    job.worldBox = CMatBox(at - CMatVector3(0.5f, 0.5f, 0.5f), at + CMatVector3(0.5f, 0.5f, 0.5f));
    job.edges = &cube.edges;
    job.triangles = &cube.triangles;
    return job;
  }
  ShadowVolumeTestCube cube;
};

TEST_F(ShadowGeneratorTest, OutputsOfOneRecordEach) {
  CScnShadowVolumeGenerator g(-1);
  CScnShadowLight empty;
  CScnShadowOutput out;
  g.BuildOutput(empty, out);
  EXPECT_EQ(out.positions.GetCount(), 0u);
  // Two cubes merged, the second's indices offset by the first's vertices.
  CScnShadowLight two;
  two.light.position = {0, 10, 0};
  two.shadowLength = 20;
  two.jobs = {CubeJob({0, 0, 0}), CubeJob({5, 0, 0})};
  CScnShadowLight second = two;
  second.jobs = {two.jobs[1]};
  g.BuildOutput(second, out);
  const size_t secondVertices = out.positions.GetCount(), secondIndices = out.indices.GetCount();
  g.BuildOutput(two, out);
  ASSERT_EQ(out.positions.GetCount(), 20u + secondVertices);
  EXPECT_EQ(out.indices.GetCount(), 60u + secondIndices);
  EXPECT_EQ(out.indices[60], out.indices[0] + 20);
  EXPECT_GT(out.boxMax.x, 5.5f);  // the second cube's volume leans away from the light
  EXPECT_LT(out.boxMin.y, -15.0f);
  // A light below the top is raised to max y + a quarter of the height: here 0.75, so the cube's top
  // faces it and the volume is cast downwards.
  CScnShadowLight low = two;
  low.jobs = {CubeJob({0, 0, 0})};
  low.light.position = {0, -3, 0};
  g.BuildOutput(low, out);
  EXPECT_LT(out.boxMin.y, -15.0f);
  EXPECT_LT(out.boxMax.y, 0.6f);
  // Bias: 0.07 for mask records, else 0.02, seen on the near cap's vertices above the cube.
  low.light.position = {0, 10, 0};
  for (uint8_t mask : {uint8_t(0), uint8_t(1)}) {
    low.mask = mask;
    g.BuildOutput(low, out);
    EXPECT_EQ(out.mask, mask);
    const CMatVector3 nearCap = out.positions[out.positions.GetCount() - 1];
    const CMatVector3 d = (CMatVector3(nearCap.x, 0.5f, nearCap.z) - CMatVector3(0, 10, 0)).Normalized();
    EXPECT_NEAR(nearCap.y, 0.5f + d.y * (mask ? 0.07f : 0.02f), 1e-3f);
  }
}

TEST_F(ShadowGeneratorTest, AJobPastTheVertexLimitIsLeftOut) {
  // One grid of 21845 triangles (65535 cap vertices), then a cube: the cube would pass the limit.
  std::vector<CMatVector4> p;
  std::vector<uint16_t> idx;
  for (uint32_t t = 0; t < 21845; ++t) {
    const float o = float(t % 200), z = float(t / 200);
    p.push_back({o, 0, z, 1});
    p.push_back({o + 1, 0, z + 1, 1});
    p.push_back({o, 0, z + 1, 1});
    for (int k = 0; k < 3; ++k) idx.push_back(uint16_t(3 * t + k));
  }
  CDspShadowTriangles tri;
  ComputeShadowTriangles(idx.data(), tri, p.data(), uint32_t(idx.size()), uint32_t(p.size()));
  CDspShadowEdgeList none;
  CScnShadowJob big;
  big.positions = p.data();
  big.indices = idx.data();
  big.vertexCount = uint16_t(p.size());
  big.indexCount = uint32_t(idx.size());
  big.worldBox = CMatBox({0, 0, 0}, {200, 0, 110});
  big.edges = &none;
  big.triangles = &tri;
  CScnShadowVolumeGenerator g(-1);
  CScnShadowLight record;
  record.light.position = {0, 50, 0};
  record.shadowLength = 20;
  record.jobs = {big, CubeJob({0, 0, 0})};
  CScnShadowOutput out;
  g.BuildOutput(record, out);
  EXPECT_EQ(out.positions.GetCount(), 65535u);
  EXPECT_EQ(out.indices.GetCount(), idx.size());
  record.jobs = {CubeJob({0, 0, 0}), big};
  g.BuildOutput(record, out);
  EXPECT_EQ(out.positions.GetCount(), 20u);
}

TEST_F(ShadowGeneratorTest, EachWaitReturnsWhatThePreviousOneBuilt) {
  auto g = std::make_unique<CScnShadowVolumeGenerator>(-1);
  CScnShadowLight record;
  record.light.position = {0, 10, 0};
  record.shadowLength = 20;
  record.jobs = {CubeJob({0, 0, 0})};
  CScnShadowLight empty;
  auto handOver = [&](const std::vector<CScnShadowLight>& lights) {
    g->FlipBufferIndex();
    g->Reset();
    g->SetLights(lights);
    g->SignalInput();
  };
  std::vector<CScnShadowVolumeRecord> out;
  handOver({});
  EXPECT_EQ(g->WaitForResult(out), 0u);
  handOver({record, empty});
  EXPECT_EQ(g->WaitForResult(out), 0u);  // built now, returned next time
  ASSERT_EQ(g->GetResults(g->GetBufferIndex()).size(), 2u);
  const CScnShadowVolumeRecord& none = g->GetResults(g->GetBufferIndex())[1];
  EXPECT_EQ(none.mesh, nullptr);
  EXPECT_EQ(none.GetBox(), CMatBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
  const CDspSimpleVertices* firstBuffer = g->GetBufferPairs(g->GetBufferIndex())[0].vertices;
  handOver({record});
  EXPECT_EQ(g->WaitForResult(out), 1u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].mesh->GetVertexCount(), 20u);
  EXPECT_EQ(out[0].mesh->GetPrimitiveCount(), 20u);
  // The same size again reuses the buffers; a bigger record recreates them.
  out.clear();
  handOver({record});
  g->WaitForResult(out);
  EXPECT_EQ(g->GetBufferPairs(g->GetBufferIndex())[0].vertices, firstBuffer);
  CScnShadowLight bigger = record;
  bigger.jobs.push_back(CubeJob({4, 0, 0}));
  handOver({bigger});
  g->WaitForResult(out);
  handOver({bigger});
  g->WaitForResult(out);
  EXPECT_GE(g->GetBufferPairs(g->GetBufferIndex())[0].vertices->GetCount(), 40u);
  // Destroyed after a hand-over nobody collected: every mesh and buffer goes (the leak check sees it).
  handOver({bigger, record});
  g.reset();
}

}  // namespace
