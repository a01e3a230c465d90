// The resource instance: parts made hidden and shown by name, the three material variants, bounds,
// prepared static shadow volumes in place of visible static nodes, and the saved layer state with its
// copy to "damaged", cut anywhere.
#include <gtest/gtest.h>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspLayerRecordArray.h"
#include "engine/display/CDspLight.h"
#include "engine/display/CDspMaterialOverrides.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspShadowVolumeMesh.h"
#include "engine/display/CDspView.h"
#include "engine/display/mtl/CMtlMaterialModifier.h"
#include "engine/scene/CScnList.h"
#include "engine/scene/CScnResource.h"
#include "engine/scene/CScnShadowVolumeGenerator.h"
#include "engine/scene/CScnStaticMeshNode.h"
#include "game/visual/CResource.h"
#include "game/visual/CResourceTemplate.h"
#include "game/visual/tests/VisualFixture.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace {

// A tetrahedron of two sub-meshes with its shadow mesh.
std::string Tetrahedron() {
  SceneBuildDescription d;
  std::string error;
  // Each sub-mesh has two of the four faces, so neither is closed alone. The shadow mesh repeats
  // all four over one set of vertices and forms the closed surface a volume is built from.
  EXPECT_TRUE(ParseSceneDescription(
      "meshfile 0\nsubmesh 1 0 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 0 1 2\nt 0 2 3\n"
      "submesh 0 1 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 0 3 1\nt 1 3 2\n"
      "shadow\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 0 1 2\nt 0 2 3\nt 0 3 1\nt 1 3 2\n",
      d, error))
      << error;
  const std::vector<uint8_t> bytes = BuildSceneResource(d);
  // Built from a range, the string keeps zero bytes of the binary file that a C string would end
  // at.
  return std::string(bytes.begin(), bytes.end());
}

// Provides a display and three resource templates over the tetrahedron file. "crate" has two nodes
// in "damaged" for counting, and "one" has a single node in each part, so that states can be
// copied node to node.
class VisualEntityResource : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    ASSERT_TRUE(MakeDisplay());
    WriteFile("tetra.crf", Tetrahedron());
    CFmtTemplatePackage package;
    CFmtTemplateGroup g;
    g.kind = 0;
    // "many.crf" is only named here; the test that uses template 3 writes the file before it
    // loads.
    g.records = {
        Record(1, "crate", {{"default", 0, {"tetra.crf"}}, {"damaged", 0, {"tetra.crf", "tetra.crf"}}}),
        Record(2, "one", {{"default", 0, {"tetra.crf"}}, {"damaged", 0, {"tetra.crf"}}}),
        Record(3, "many", {{"default", 0, {"many.crf"}}})};
    package.groups = {g};
    ASSERT_TRUE(Load(package));
    crate = templates->GetResourceTemplate(1);
    one = templates->GetResourceTemplate(2);
    ASSERT_NE(crate, nullptr);
  }
  static bool Hidden(const CScnNode* n) { return (n->GetFlags() & kScnNodeHidden) != 0; }
  // Gives null for a node of another kind. The const is cast away because the tests read the node
  // through its non-const type.
  static CScnStaticMeshNode* Static(const CScnNode* n) {
    return dynamic_cast<CScnStaticMeshNode*>(const_cast<CScnNode*>(n));
  }

  Visual::CResourceTemplate* crate = nullptr;
  Visual::CResourceTemplate* one = nullptr;
};

}  // namespace

TEST_F(VisualEntityResource, PartsAreMadeHiddenAndShownByName) {
  Visual::CResource r(crate, 0);
  // With no nodes yet, the bounds are a stand-by box from -1 to 1 on each axis.
  EXPECT_EQ(r.GetBounds(), CMatBox(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1)));
  r.ActivatePart("default");
  EXPECT_TRUE(r.GetAllNodes().empty());  // nothing loaded yet: the parts stay absent
  ResolveAndLoad();
  // Activating one part makes the nodes of all parts: one for "default", hidden, and two for
  // "damaged", visible.
  r.ActivatePart("damaged");
  ASSERT_EQ(r.CountPartNodes("default"), 1);
  ASSERT_EQ(r.CountPartNodes("damaged"), 2);
  EXPECT_EQ(r.CountPartNodes("burnt"), 0);
  EXPECT_EQ(r.GetAllNodes().size(), 3u);
  // There is one shadow slot for each node, hidden or not, in step with the node list.
  EXPECT_EQ(r.GetPreparedShadows().size(), 3u);
  EXPECT_TRUE(Hidden(r.FindPart("default")->at(0).node));
  for (const auto& n : *r.FindPart("damaged")) EXPECT_FALSE(Hidden(n.node));
  r.ShowOnlyPart("default");
  EXPECT_FALSE(Hidden(r.FindPart("default")->at(0).node));
  for (const auto& n : *r.FindPart("damaged")) EXPECT_TRUE(Hidden(n.node));
  // A name that matches no part is no error: it hides everything.
  r.ShowOnlyPart("burnt");
  for (const CScnNode* n : r.GetAllNodes()) EXPECT_TRUE(Hidden(n));
  // Every node is placed at the given transform.
  CMatMatrix43 at;
  at.translation = {3, 4, 5};
  // All nodes are hidden at this point, so this also shows that placement and flags reach hidden
  // nodes; a part shown later is already in its place.
  r.SetTransform(at);
  for (const CScnNode* n : r.GetAllNodes()) EXPECT_EQ(n->GetTransform().translation, at.translation);
  r.SetNodeFlags(0x100, true);
  for (const CScnNode* n : r.GetAllNodes()) EXPECT_TRUE(n->GetFlags() & 0x100);
  // The bounds stay in local space and ignore the placement at (3, 4, 5). All three nodes use the
  // same mesh, so the box of the first stands for the whole.
  const CMatBox box = r.GetBounds();
  EXPECT_EQ(box, r.GetAllNodes()[0]->GetLocalBox());
}

TEST_F(VisualEntityResource, OverrideBeatsModifierBeatsDefault) {
  Visual::CResource r(crate, 0);
  ResolveAndLoad();
  r.ActivatePart("default");
  CScnStaticMeshNode* node = Static(r.GetAllNodes()[0]);
  ASSERT_NE(node, nullptr);
  // The modifier selected before any modifier exists: the mesh's own materials.
  r.UseMaterialModifier(true);
  EXPECT_EQ(node->GetMaterialSet(), nullptr);
  r.UseMaterialModifier(false);

  // These two serve only as materials that can be told apart by address.
  CMtlMaterialModifier red(nullptr), blue(nullptr);
  CMtlMaterialModifierParams params;
  r.SetMaterialModifier(&params);
  r.UseMaterialModifier(true);
  // Kept to show further down that clearing the override brings back this very set and does not
  // build a new one.
  const CDspMaterialOverrides* set = node->GetMaterialSet();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetCount(), 2u);
  const CDspMeshFile* file = node->GetResource()->GetMeshFile();
  for (uint32_t i = 0; i < 2; ++i) {
    auto* m = dynamic_cast<CMtlMaterialModifier*>(set->Get(i));
    ASSERT_NE(m, nullptr);
    // A fresh set made from the mesh file yields the file's own material at each index, which is
    // what the modifier must wrap. Wrapping is per sub-mesh, so the two materials stay distinct.
    EXPECT_EQ(m->GetWrapped(), CDspMaterialOverrides(*file).Get(i));
  }
  r.SetMaterialOverride(&red);
  r.SetMaterialOverride(&blue);  // the first override stays
  ASSERT_NE(node->GetMaterialSet(), nullptr);
  EXPECT_EQ(node->GetMaterialSet()->Get(0), &red);
  EXPECT_EQ(node->GetMaterialSet()->Get(1), &red);
  // An override has to be cleared with null before another can take its place, which is why blue
  // is accepted only after this call.
  r.SetMaterialOverride(nullptr);
  EXPECT_EQ(node->GetMaterialSet(), set);  // back to the modifier
  r.SetMaterialOverride(&blue);
  EXPECT_EQ(node->GetMaterialSet()->Get(0), &blue);
  r.SetMaterialOverride(nullptr);
  r.UseMaterialModifier(false);
  // Once a modifier has been in use, switching it off leaves a set holding the mesh's own
  // materials, not the null set seen at the start. Code that looks for default materials has to
  // accept both.
  ASSERT_NE(node->GetMaterialSet(), nullptr);
  EXPECT_EQ(node->GetMaterialSet()->Get(0), CDspMaterialOverrides(*file).Get(0));
  EXPECT_EQ(r.GetMaterialFlags(), 0);
}

TEST_F(VisualEntityResource, PreparedVolumesStandInForVisibleStaticNodes) {
  Visual::CResource r(one, 0);
  ResolveAndLoad();
  r.ActivatePart("default");
  CMatMatrix43 at;
  at.translation = {0, 0, -20};
  r.SetTransform(at);
  CDspLight light;
  // The light hangs 50 units straight above the node and reaches 100, so the node is well inside
  // its range.
  light.position = {0, 50, -20};
  light.range = 100;
  r.BuildShadowVolumes(true, 1, light, 6.0f, 0.05f);
  // Both nodes get a volume although "damaged" is hidden, so a switch of parts below needs no
  // rebuild.
  ASSERT_EQ(r.GetPreparedShadows().size(), 2u);
  for (const CScnShadowVolumeRecord* rec : r.GetPreparedShadows()) {
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->lightIndex, 0);
    EXPECT_NE(rec->mesh, nullptr);
    EXPECT_EQ(rec->nearClip, 0);
    EXPECT_EQ(rec->mask, 1);
    // The mesh spans 0 to 1 on each axis; the record gives that size centred on the origin,
    // without the placement at z -20.
    EXPECT_EQ(rec->GetBox(), CMatBox(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)));
    EXPECT_GT(static_cast<CDspShadowVolumeMesh*>(rec->mesh)->GetPositions().GetCount(), 0u);
  }

  // The order matters: the display frame encloses the view, and each list is started with that
  // view before nodes are added and closed with EndCollect.
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(0, 0xFFFFFFFF);
  ASSERT_NE(view, nullptr);
  CMatMatrix43 camera;
  camera.SetLookAt({0, 0, -20}, {0, 0, 0}, {0, 1, 0});  // at the origin, looking along -z
  view->SetNearFar(1.0f, 1000.0f);
  view->SetCamera(camera, 1.2f);
  const struct {
    const char* shown;
    size_t volumes;
    int records;
  } cases[] = {{"default", 1, 0}, {"damaged", 1, 0}, {"none", 0, 0}};
  // "none" names no part and hides both nodes, so their prepared volumes must stay out as well.
  // Each case fills a new list, so counts do not add up across cases.
  for (const auto& c : cases) {
    r.ShowOnlyPart(c.shown);
    CScnList list(16);
    list.BeginFrame(*view, 0, 0);
    r.AddToRenderList(list, false, nullptr);
    EXPECT_EQ(list.GetVolumes().size(), c.volumes) << c.shown;
    EXPECT_EQ(list.GetRecordCount(), c.records) << c.shown;  // hidden nodes are turned away by the list
    list.EndCollect();
  }
  // Without volumes the visible node goes in itself.
  r.BuildShadowVolumes(false, 1, light, 6.0f, 0.05f);
  for (const CScnShadowVolumeRecord* rec : r.GetPreparedShadows()) EXPECT_EQ(rec, nullptr);
  r.ShowOnlyPart("default");
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  r.AddShadowCasters(list, false);
  EXPECT_TRUE(list.GetVolumes().empty());
  EXPECT_GT(list.GetRecordCount(), 0);
  list.EndCollect();
  view->Release();
  display->EndFrame();
}

// A shadow mesh whose volume would pass the 16-bit index range (5,000 separate tetrahedra, over 65,535
// volume vertices) prepares nothing: the node goes to the list as itself.
TEST_F(VisualEntityResource, AVolumePastSixteenBitIndicesLeavesTheNodeToDrawItself) {
  static const int kFaces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  std::string v, t;
  for (int i = 0; i < 5000; ++i) {
    // The tetrahedra stand on a grid of 100 by 50, 2 units apart and 1 wide, so none touch or
    // share an edge. The integer division gives the row: i = 250 is column 50, row 2, so x = 100
    // and z = 4.
    const float x = float(i % 100) * 2.0f, z = float(i / 100) * 2.0f;
    const float corners[4][3] = {{x, 0, z}, {x + 1, 0, z}, {x, 1, z}, {x, 0, z + 1}};
    for (const auto& c : corners)
      v += "v " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
    // Each tetrahedron has four vertices of its own, so its indices start at 4 * i; the last one
    // uses 19996 to 19999. The source mesh therefore stays below 65,535, and it is the volume made
    // from it that does not.
    for (const auto& f : kFaces)
      t += "t " + std::to_string(4 * i + f[0]) + " " + std::to_string(4 * i + f[1]) + " " +
           std::to_string(4 * i + f[2]) + "\n";
  }
  SceneBuildDescription d;
  std::string error;
  // What is drawn is a single triangle; only the shadow mesh is large. The node itself is cheap
  // and gives the one record expected below.
  ASSERT_TRUE(ParseSceneDescription(
      "meshfile 0\nsubmesh 1 0 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nt 0 1 2\nshadow\n" + v + t, d, error))
      << error;
  const std::vector<uint8_t> bytes = BuildSceneResource(d);
  WriteFile("many.crf", std::string(bytes.begin(), bytes.end()));
  Visual::CResource r(templates->GetResourceTemplate(3), 0);
  ResolveAndLoad();
  r.ActivatePart("default");
  ASSERT_EQ(r.GetAllNodes().size(), 1u);
  CDspLight light;
  light.position = {0, 50, 0};
  // The grid reaches x = 199 and z = 99, so a range of 1000 covers all of it and distance cannot
  // be the reason for a missing volume.
  light.range = 1000;
  r.BuildShadowVolumes(true, 1, light, 6.0f, 0.05f);
  ASSERT_EQ(r.GetPreparedShadows().size(), 1u);
  // The slot exists but is null, which is how AddShadowCasters knows to fall back to the node.
  EXPECT_EQ(r.GetPreparedShadows()[0], nullptr);
  ASSERT_TRUE(display->BeginFrame());
  CDspView* view = display->CreateScreenView(0, 0xFFFFFFFF);
  CMatMatrix43 camera;
  // The target comes first and the eye second: the camera stands at z 20 and looks at the origin.
  camera.SetLookAt({0, 0, 0}, {0, 0, 20}, {0, 1, 0});
  view->SetNearFar(1.0f, 1000.0f);
  view->SetCamera(camera, 1.2f);
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  r.AddShadowCasters(list, false);
  EXPECT_TRUE(list.GetVolumes().empty());
  EXPECT_EQ(list.GetRecordCount(), 1);
  list.EndCollect();
  view->Release();
  display->EndFrame();
}

namespace {

// One saved sub-mesh entry. A present one takes 41 bytes: the flag, two 4-byte keys and eight
// floats; "first" ends up in transform and "second" in secondTransform.
struct SubMesh {
  bool present;
  int32_t keyA, keyB;
  float first[4], second[4];
};

// Writes a node count, then for each node a byte with its number of entries and the entries. The
// node count is passed apart from the list, so the caller must keep the two equal for a
// well-formed state.
void WriteState(CBaseMemoryStreamOut& out, const std::vector<std::vector<SubMesh>>& nodes, uint8_t count) {
  out << count;
  for (const auto& node : nodes) {
    out << uint8_t(node.size());
    for (const SubMesh& s : node) {
      out << uint8_t(s.present);
      // An absent entry is its flag byte alone, and a reader has to skip the keys and floats in
      // the same way to stay in step.
      if (!s.present) continue;
      out << s.keyA << s.keyB;
      for (float f : s.first) out << f;
      for (float f : s.second) out << f;
    }
  }
}

}  // namespace

TEST_F(VisualEntityResource, SavedStateFillsTheLayerRecordsAndCopiesThemToDamaged) {
  Visual::CResource r(one, 0);
  ResolveAndLoad();
  r.ActivatePart("default");
  // Three records for a node of two sub-meshes: the surplus is consumed, and the trailing byte shows the
  // reader stopped in step.
  CBaseMemoryStreamOut out;
  WriteState(out,
             {{{true, 7, 8, {1, 2, 3, 4}, {5, 6, 7, 8}},
               {true, -1, 3, {9, 9, 9, 9}, {9, 9, 9, 9}},
               {true, 1, 1, {0, 0, 0, 0}, {0, 0, 0, 0}}}},
             1);
  out << uint8_t(0xAB);
  const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
  ASSERT_TRUE(r.ReadState(in));
  uint8_t tail = 0;
  ASSERT_TRUE(in.Read(&tail, 1));
  EXPECT_EQ(tail, 0xAB);

  const auto* def = Static(r.FindPart("default")->at(0).node);
  const auto* dmg = Static(r.FindPart("damaged")->at(0).node);
  ASSERT_NE(def->GetSubMeshParameters(), nullptr);
  const CDspLayerRecord* a = def->GetSubMeshParameters()->Get(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->keyA, 7);
  EXPECT_EQ(a->keyB, 8);
  EXPECT_EQ(a->transform[3], 4.0f);
  EXPECT_EQ(a->secondTransform[0], 5.0f);
  // The second entry is stored in "default" even though its keyA of -1 marks it as not in use.
  EXPECT_EQ(def->GetSubMeshParameters()->Get(1)->keyB, 3);
  // Only records in use (keyA not -1) reach "damaged".
  ASSERT_NE(dmg->GetSubMeshParameters(), nullptr);
  EXPECT_EQ(dmg->GetSubMeshParameters()->Get(0)->keyA, 7);
  EXPECT_EQ(dmg->GetSubMeshParameters()->Get(0)->secondTransform[3], 8.0f);
  // The keyB of 3 was not copied: the entry in "damaged" still has its initial -1.
  EXPECT_EQ(dmg->GetSubMeshParameters()->Get(1)->keyB, -1);

  // Every cut stops cleanly and keeps the records read whole.
  for (size_t cut = 0; cut < bytes.size() - 1; ++cut) {
    // A new instance for each cut keeps records of an earlier one from showing. The assets are
    // loaded by now, so its parts can be made at once.
    Visual::CResource c(one, 0);
    c.ActivatePart("default");
    CBaseMemoryStreamIn part(bytes.data(), uint32_t(cut), false, false);
    EXPECT_FALSE(c.ReadState(part)) << cut;
    const auto* node = Static(c.FindPart("default")->at(0).node);
    // Two count bytes, the flag, two keys and eight floats make 43: a cut of 42 leaves the node
    // without records, while 43 gives it the first one although the read as a whole fails.
    const bool firstWhole = cut >= 2 + 1 + 8 + 32;
    EXPECT_EQ(node->GetSubMeshParameters() != nullptr, firstWhole) << cut;
  }
  // Without "default" nothing is read.
  Visual::CResource none(one, 0);
  CBaseMemoryStreamIn untouched(bytes.data(), uint32_t(bytes.size()), false, false);
  // The missing part counts as success, yet the stream has not moved. A caller that reads on must
  // not take true to mean that the state was consumed.
  EXPECT_TRUE(none.ReadState(untouched));
  EXPECT_EQ(untouched.Tell(), 0u);
}
