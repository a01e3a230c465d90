// Water: the template list, the section's versions, culling, the reflection heights and the water
// queries on the recording device.
#include <cmath>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspView.h"
#include "engine/display/mtl/CMtlWater.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CWaterScene.h"
#include "game/visual/CWaterTemplates.h"
#include "game/visual/tests/VisualFixture.h"
#include "tools/imagebuild/CImageBuild.h"
#include "tools/visualwriter/CFmtWaterSectionWriter.h"

namespace {

// Builds water sections in memory, reads them back through a water scene, and checks what the
// scene keeps, shows and answers. The fixture first writes two wave templates and their list into
// the scratch folder, giving id 3 to the flat one and id 4 to the wavy one. ReadWater then turns a
// section into bytes and constructs a scene from them, using the fixture's templates and mesh
// grids. Culling and height tests must call Update before they read visible water, while the query
// tests work on a scene straight after loading.
const char* const kFlatWater = "Wave 0 10 0 1\nWave 0 10 0 1\nWave 0 10 0 1\nWave 0 10 0 1\nYOffset 0\n";
const char* const kWavyWater = "Wave 0.5 40 0 4\nWave 0 10 0 1\nWave 0 10 0 1\nWave 0 10 0 1\nYOffset 0.2\n";

// A basin of 4 by 4 cells of 25, so 100 by 100 units from its translation. The min and max given
// here are centred on 0 instead, so they differ from the grid's extent.
CFmtWaterInstance Basin(uint32_t id, uint16_t templateId, float x = 0.0f, float y = 0.0f) {
  CFmtWaterInstance w;
  w.id = id;
  w.templateId = templateId;
  w.columns = 4;
  w.rows = 4;
  w.cellSize = 25.0f;
  w.kind = 2;
  w.translation[0] = x;
  w.translation[1] = y;
  w.min[0] = -50.0f;
  w.min[1] = -3.0f;
  w.min[2] = -50.0f;
  w.max[0] = 50.0f;
  w.max[1] = 0.0f;
  w.max[2] = 50.0f;
  return w;
}

class WaterSceneTest : public VisualTest {
 protected:
  void SetUp() override {
    // Must come first: the base moves the working folder to the scratch folder, and the paths
    // written below are relative to it.
    VisualTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    WriteFile("water/flat.txt", kFlatWater);
    WriteFile("water/wavy.txt", kWavyWater);
    WriteFile("water/list.txt", "3 'flat' 'flat.txt'\n4 'wavy' \"wavy.txt\"\n");
    templates = std::make_unique<Visual::CWaterTemplates>("water\\", 50.0f);
    templates->Load("list.txt", nullptr);
    grids = std::make_unique<CDspMeshGrids>(4096, 8);
  }
  void TearDown() override {
    // Dropped by hand while the base fixture is still up; left alone, both would live until the
    // fixture's destructor, after the base TearDown has run.
    grids.reset();
    templates.reset();
    VisualTest::TearDown();
  }
  // The section followed by a marker, which must read right after it.
  std::unique_ptr<Visual::CWaterScene> ReadWater(const CFmtWaterSection& section, bool expectMarker = true) {
    // The bytes and the stream are gone when this returns, so the scene has to take all it needs
    // in its constructor. A reader that takes one byte too few or too many gets something other
    // than the marker.
    std::vector<uint8_t> bytes = CFmtWaterSectionWriter::Write(section);
    const uint32_t marker = 0xC0FFEE11u;
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&marker),
                 reinterpret_cast<const uint8_t*>(&marker) + 4);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    auto scene = std::make_unique<Visual::CWaterScene>(templates.get(), grids.get(), in, 0);
    uint32_t read = 0;
    in >> read;
    if (expectMarker) {
      EXPECT_EQ(read, marker);
    }
    return scene;
  }
  // Returns the frustum by value, so a test can move the view later and still use the first one.
  CDspViewFrustum Camera() {
    EXPECT_TRUE(display->BeginFrame());
    view = display->CreateScreenView(0, 0xFFFFFFFF);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, 0}, {0, 60, 80}, {0, 1, 0});
    view->SetNearFar(1.0f, 1000.0f);
    view->SetCamera(camera, 1.2f);
    return view->GetFrustum();
  }
  static CMatMatrix43 At(float x, float y, float z) {
    CMatMatrix43 m;
    m.translation = {x, y, z};
    return m;
  }

  // Hides the base fixture's member of the same name, which is a template manager; the base
  // TearDown resets that one, not this.
  std::unique_ptr<Visual::CWaterTemplates> templates;
  std::unique_ptr<CDspMeshGrids> grids;
  // Null until Camera() runs. The test that calls it releases the view itself, as TearDown does
  // not.
  CDspView* view = nullptr;
};

}  // namespace

TEST_F(WaterSceneTest, TheListKeepsTheFirstOfAnIdAndSkipsMissingOrUnsafeFiles) {
  WriteFile("water/a.txt", kFlatWater);
  WriteFile("water/c.txt", kWavyWater);
  // Really exists one folder above water/, so id 9 is left out because of its path and not because
  // the file is absent.
  WriteFile("evil.txt", kFlatWater);
  WriteFile("water/other.txt",
            "3 'a' 'a.txt' 3 'again' 'c.txt'\n 7 'gone' 'missing.txt'\n8 'c' 'c.txt'\n9 'up' '..\\evil.txt' "
            "10 'abs' "
            "'/tmp/evil.txt' 65547 'wide' 'c.txt'");
  Visual::CWaterTemplates list("water\\", 50.0f);
  VisualRecordingProgress steps;
  list.Load("other.txt", &steps);
  std::vector<uint16_t> ids;
  for (const auto& [id, entry] : list.GetTemplates()) ids.push_back(id);
  // 65547 keeps its low 16 bits: 11.
  EXPECT_EQ(ids, (std::vector<uint16_t>{3, 8, 11}));
  EXPECT_EQ(list.GetTemplates().at(3).name, "a");
  EXPECT_EQ(list.GetTemplates().at(3).path, "water\\a.txt");
  EXPECT_EQ(list.Find(7), nullptr);
  ASSERT_NE(list.Find(8), nullptr);
  EXPECT_EQ(list.Find(8)->GetTemplate(), list.GetTemplates().at(8).waterTemplate.get());
  EXPECT_GE(steps.Count("Water Templates"), 1u);
}

TEST_F(WaterSceneTest, EveryVersionReadsItsFieldsAndUnknownTemplatesStillReadToTheEnd) {
  ImageBuild::Image image;
  image.width = image.height = 4;
  image.rgba.assign(64, 200);
  struct Case {
    uint8_t version;
    // Basin() sets kind 2, but only versions 3 and 4 give it back; under 1 and 2 the scene reports
    // 5.
    uint32_t kind;
    bool texture;
  };
  for (const Case& k : {Case{1, 5, false}, Case{2, 5, true}, Case{3, 2, true}, Case{4, 2, true}}) {
    SCOPED_TRACE(int(k.version));
    CFmtWaterSection section;
    section.version = k.version;
    // Only 1 and 3 survive: 2 names a template that is not in the list, and 4 gets zero columns
    // below. Since 2 sits before 3, its record must be read through to its end or 3 and the marker
    // would come out wrong.
    section.instances = {Basin(1, 3), Basin(2, 99), Basin(3, 4, 200.0f), Basin(4, 3)};
    section.instances[3].columns = 0;
    if (k.version >= 2) section.texture = ImageBuild::WriteTga(image);
    const auto scene = ReadWater(section);
    std::vector<uint32_t> ids;
    for (const auto& [id, w] : scene->GetInstances()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3}));
    const Visual::CWaterInstance& third = *scene->GetInstances().at(3);
    EXPECT_EQ(third.kind, k.kind);
    EXPECT_EQ(third.templateId, 4u);
    EXPECT_EQ(third.node->GetMaterial(), templates->Find(4));
    EXPECT_EQ(third.grid->GetColumns(), 4);
    // The node's box is its grid's: 4 cells of 25 along x from the node's place.
    EXPECT_FLOAT_EQ(third.GetWorldBox().min.x, 200.0f);
    // The record's own min and max of -50 to 50 would have given 150 to 250.
    EXPECT_FLOAT_EQ(third.GetWorldBox().max.x, 300.0f);
    EXPECT_EQ(scene->GetTexture() != nullptr, k.texture);
    if (k.texture) {
      EXPECT_FALSE(scene->GetTexture()->HasFailed());
    }
  }
}

TEST_F(WaterSceneTest, CullingAndTheReflectionHeights) {
  CFmtWaterSection section;
  // The second basin lies 5000 along x, past the far distance of 1000, so only the first can be
  // visible.
  section.instances = {Basin(1, 4, 0.0f, 2.0f), Basin(2, 4, 5000.0f, 2.0f)};
  const auto scene = ReadWater(section);
  const CDspViewFrustum camera = Camera();
  // Starting at -1 shows whether a call wrote: with true as first argument the surface stays -1,
  // with false it becomes 0.
  float surface = -1, trough = -1, base = -1;
  EXPECT_EQ(scene->GetReflectionPlane(true, &surface, &trough, &base), 0u);
  EXPECT_EQ(surface, -1.0f);
  // The load's update has no cameras and a stamp near the top; later frames count from 0 and still see it.
  scene->Update(0.0f, {}, 4294967294u);
  EXPECT_EQ(scene->GetReflectionPlane(false, &surface, &trough, &base), 0u);
  EXPECT_EQ(surface, 0.0f);
  // The repeated 0 checks that a second update with the same stamp neither loses the basin nor
  // lists it twice.
  for (uint32_t stamp : {0u, 0u, 1u}) {
    scene->Update(0.016f, {camera}, stamp);
    ASSERT_EQ(scene->GetVisibleWater().size(), 1u) << stamp;
    EXPECT_EQ(scene->GetVisibleWater()[0]->id, 1u);
  }
  const CMtlWaterTemplate& wavy = *templates->Find(4)->GetTemplate();
  EXPECT_EQ(scene->GetReflectionPlane(false, &surface, &trough, &base), 1u);
  EXPECT_NEAR(surface, 2.0f + wavy.GetMeanHeight(), 1e-5f);
  // The basin's y of 2 plus the template's YOffset of 0.2.
  EXPECT_NEAR(base, 2.2f, 1e-5f);
  EXPECT_NEAR(trough, 2.2f - 1.0f, 1e-5f);
  // Nothing visible keeps the last heights.
  CMatMatrix43 away;
  away.SetLookAt({0, 0, -1000}, {0, 60, -900}, {0, 1, 0});
  view->SetCamera(away, 1.2f);
  scene->Update(0.016f, {view->GetFrustum()}, 2);
  EXPECT_EQ(scene->GetReflectionPlane(false, &surface, &trough, &base), 0u);
  EXPECT_NEAR(base, 2.2f, 1e-5f);
  // Only the visible water is drawn, and nothing in the reflection pass.
  scene->Update(0.016f, {camera}, 3);
  CScnList list(64);
  list.BeginFrame(*view, 0.0f, 0.0f);
  scene->AddToRenderList(true, list, nullptr);
  size_t items = 0;
  for (int i = 0; i < 5; ++i) items += list.GetList(i).size();
  EXPECT_EQ(items, 0u);
  // The view was left turned away above, so it returns to the pose Camera() gave it before the
  // list is begun from it.
  view->SetCamera(
      [] {
        CMatMatrix43 m;
        m.SetLookAt({0, 0, 0}, {0, 60, 80}, {0, 1, 0});
        return m;
      }(),
      1.2f);
  list.BeginFrame(*view, 0.0f, 0.0f);
  scene->AddToRenderList(false, list, nullptr);
  for (int i = 0; i < 5; ++i) items += list.GetList(i).size();
  EXPECT_EQ(items, 1u);
  view->Release();
}

TEST_F(WaterSceneTest, QueriesGiveTheSurfaceAndTheSubmergedFraction) {
  CFmtWaterSection section;
  section.instances = {Basin(1, 4)};  // x 0 to 100, z -100 to 0
  const auto scene = ReadWater(section);
  const CMtlWaterTemplate& wavy = *templates->Find(4)->GetTemplate();
  // The basin stands at x 0 and y 0, so these heights compare directly with the hit points; a
  // raised basin would need its y added.
  auto surfaceAt = [&](float x, float z) {
    float h = 0.0f;
    wavy.EvaluateSurface(0.0f, CMatVector3(x, 0.0f, z), &h, nullptr);
    return h;
  };
  // A crest well inside the basin.
  float x0 = 10.0f;
  for (float x = 10.0f; x < 90.0f; x += 1.0f)
    if (surfaceAt(x, -50.0f) > surfaceAt(x0, -50.0f)) x0 = x;
  const float s0 = surfaceAt(x0, -50.0f), edge = surfaceAt(100.0f, -50.0f);
  struct Case {
    float x, bottom, top;  // the box's height range, relative to the surface below it
    bool hit;
    // The submerged part is the share of the box's height under the surface: from s0 - 1.5 to s0 +
    // 0.5 is 2 tall with 1.5 below, so 0.75. A box of no height has nothing to divide by and gives
    // 1 under the surface or 0 above it. At x 100.15 the hit point is pulled back to the edge at
    // 100, while at 100.3 the box still overlaps the basin but misses.
    float submerged, surfaceX, surfaceY;
  };
  // Boxes 2 wide: the margin is 0.2 past the basin's edge at x = 100.
  for (const Case& k :
       {Case{x0, s0 - 2.5f, s0 - 0.5f, true, 1.0f, x0, s0},
        Case{x0, s0 - 1.5f, s0 + 0.5f, true, 0.75f, x0, s0}, Case{x0, 5.0f, 7.0f, false, 0, 0, 0},
        Case{100.15f, edge - 1.5f, edge + 0.5f, true, 0.75f, 100.0f, edge},
        Case{100.3f, edge - 1.5f, edge + 0.5f, false, 0, 0, 0},
        Case{x0, s0 - 0.6f, s0 - 0.6f, true, 1.0f, x0, s0},
        Case{x0, -0.31f, -0.31f, true, s0 > -0.31f ? 1.0f : 0.0f, x0, s0}}) {
    SCOPED_TRACE(testing::Message() << k.x << " " << k.bottom << " " << k.top);
    // The box is placed at y 0, so bottom and top act as world heights.
    const CMatBox box(CMatVector3(-1, k.bottom, -1), CMatVector3(1, k.top, 1));
    Visual::CWaterHit hit;
    // A value no answer can have, so a miss must write 0 itself to pass.
    hit.submerged = 9;
    EXPECT_EQ(scene->QueryWater(box, At(k.x, 0, -50.0f), hit), k.hit);
    EXPECT_NEAR(hit.submerged, k.submerged, 1e-5f);
    if (!k.hit) continue;
    EXPECT_FLOAT_EQ(hit.point[0], k.surfaceX);
    EXPECT_FLOAT_EQ(hit.point[2], -50.0f);
    EXPECT_NEAR(hit.point[1], k.surfaceY, 1e-5f);
    EXPECT_GT(hit.normal[1], 0.5f);
    EXPECT_EQ(hit.templateId, 4u);
    Visual::CWaterInstance* found = nullptr;
    EXPECT_TRUE(scene->IsBoxInWater(box, At(k.x, 0, -50.0f), &found));
    EXPECT_EQ(found, scene->GetInstances().at(1).get());
  }
  Visual::CWaterInstance* at = nullptr;
  EXPECT_TRUE(scene->FindWaterAt(CMatSphere(1.0f, CMatVector3(50, 0, -50)), &at));
  EXPECT_EQ(at, scene->GetInstances().at(1).get());
  EXPECT_FALSE(scene->FindWaterAt(CMatSphere(1.0f, CMatVector3(50, 50, -50)), &at));
}

TEST_F(WaterSceneTest, CutOrOversizedSectionsKeepWhatWasWhole) {
  CFmtWaterSection section;
  section.version = 2;
  section.instances = {Basin(1, 3), Basin(2, 3), Basin(3, 3)};
  ImageBuild::Image image;
  image.width = image.height = 4;
  image.rgba.assign(64, 9);
  section.texture = ImageBuild::WriteTga(image);
  const std::vector<uint8_t> bytes = CFmtWaterSectionWriter::Write(section);
  // Each prefix, starting with the empty one, must construct without failing, and the query that
  // follows would run into any instance left half built.
  for (size_t cut = 0; cut < bytes.size(); cut += 5) {
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + cut);
    CBaseMemoryStreamIn in(head.data(), uint32_t(head.size()), false, false);
    Visual::CWaterScene scene(templates.get(), grids.get(), in, 0);
    EXPECT_LE(scene.GetInstances().size(), 3u);
    Visual::CWaterHit hit;
    scene.QueryWater(CMatBox(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1)), At(0, 0, 0), hit);
  }
  // A version byte of 3 and four 0xFF bytes with no instance behind them: whatever amount they
  // announce, the scene must come out empty.
  std::vector<uint8_t> huge = {3, 0xFF, 0xFF, 0xFF, 0xFF};
  CBaseMemoryStreamIn in(huge.data(), uint32_t(huge.size()), false, false);
  EXPECT_TRUE(Visual::CWaterScene(templates.get(), grids.get(), in, 0).GetInstances().empty());
}
