// The template package and its manager: progress steps and labels, lookups by kind and id, part indexes,
// transforms, the physics layouts on the physics back end, part selection, the states Idle, Pending and
// Resolved, and packages that are cut or lie about their counts.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskShapeVisitor.h"
#include "engine/physics/nx/CPskActorLayoutNX.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnResource.h"
#include "game/visual/CAnimationTemplate.h"
#include "game/visual/CEffectTemplate.h"
#include "game/visual/CPhysicTemplate.h"
#include "game/visual/CResourceTemplate.h"
#include "game/visual/CTemplateInstance.h"
#include "game/visual/tests/VisualFixture.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace {

using Visual::CTemplate;

// Packs records into one group under a kind number. The tests below pin those numbers to the label
// the loader shows: 0 Resource, 1 Animation, 2 Effect, 3 Physic, 4 Shadow, and 7 as an example of
// an Unknown kind that yields no template.
CFmtTemplateGroup Group(uint8_t kind, std::vector<CFmtTemplateRecord> records) {
  CFmtTemplateGroup g;
  g.kind = kind;
  g.records = std::move(records);
  return g;
}

// An instance kind with nothing of its own, to count instances.
class PlainInstance : public Visual::CTemplateInstance {
 public:
  // Creating and destroying an instance is the whole use of this class. The tests hold it in a
  // scope or a unique_ptr so that the moment a template gains its first user or loses its last one
  // is exact.
  explicit PlainInstance(CTemplate* t) : CTemplateInstance(t) {}
  void SetPartVisible(const std::string&, bool) override {}
  void ShowOnlyPart(const std::string&) override {}
};

// One visited shape in flat form. What values holds depends on type: half extents for a box (0),
// the radius in x for a sphere (1), radius and height in x and y for a capsule (2), and the vertex
// count in x for a triangle mesh (3).
struct Shape {
  int type;
  CMatMatrix43 pose;
  CMatVector3 values;
};

// Turns a layout's VisitShapes callbacks into a list the tests can index. The numbers 0 to 2 match
// the shape types written into the package records, so a stored type can be compared with what
// reached the layout.
class ShapeList : public CPskShapeVisitor {
 public:
  void VisitBox(uint16_t, const CMatMatrix43& pose, const CMatVector3& half) override {
    shapes.push_back({0, pose, half});
  }
  void VisitSphere(uint16_t, const CMatMatrix43& pose, float r) override {
    shapes.push_back({1, pose, {r, 0, 0}});
  }
  void VisitCapsule(uint16_t, const CMatMatrix43& pose, float r, float h) override {
    shapes.push_back({2, pose, {r, h, 0}});
  }
  void VisitHeightField(uint16_t, const CMatMatrix43&, const std::vector<float>&, const CMatVector3&,
                        uint32_t, uint32_t) override {}
  // Keeps just the number of vertices and a default pose, so a check on a mesh entry can rely on
  // its type and count but not on where it was placed.
  void VisitTriangleMesh(uint16_t, const CMatMatrix43&, const std::vector<CMatVector3>& v,
                         const std::vector<int32_t>&) override {
    shapes.push_back({3, CMatMatrix43(), {float(v.size()), 0, 0}});
  }
  // Filled in visiting order and not cleared between visits, so each check of a layout needs a
  // fresh ShapeList or the shapes of two visits would add up.
  std::vector<Shape> shapes;
};

// Compares element by element with a tolerance of 1e-5, because rotations built from angles go
// through float trigonometry and need not match bit for bit. The row number is printed on a
// mismatch.
void ExpectRotationNear(const CMatMatrix33& a, const CMatMatrix33& b) {
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(a.row[r].x, b.row[r].x, 1e-5f) << r;
    EXPECT_NEAR(a.row[r].y, b.row[r].y, 1e-5f) << r;
    EXPECT_NEAR(a.row[r].z, b.row[r].z, 1e-5f) << r;
  }
}

// Builds the bytes of a small resource: one submesh of 4 vertices and 4 triangles, plus a shadow
// mesh of the same form, which StatesFollowTheInstances needs. A parse error is reported with its
// message but does not stop the calling test.
std::string CrateResource() {
  SceneBuildDescription d;
  std::string error;
  EXPECT_TRUE(ParseSceneDescription(
      "meshfile 0\nsubmesh 1 0 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 0 1 2\nt 0 2 3\nt 0 3 1\nt 1 3 2\n"
      "shadow\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 0 1 2\nt 0 2 3\nt 0 3 1\nt 1 3 2\n",
      d, error))
      << error;
  const std::vector<uint8_t> bytes = BuildSceneResource(d);
  // The string is built from the byte range and not from a C string, so zero bytes inside the
  // resource are kept.
  return std::string(bytes.begin(), bytes.end());
}

class VisualTemplate : public VisualTest {};

}  // namespace

TEST_F(VisualTemplate, EmptyPackagesAndGroupsOpenAndCloseTheirSteps) {
  ASSERT_TRUE(Load(CFmtTemplatePackage()));
  // A package without groups is just its two leading bytes, and the loader must report having read
  // exactly those.
  EXPECT_EQ(consumed, 2u);
  ASSERT_EQ(progress.events.size(), 2u);
  EXPECT_EQ(progress.events[0].label, "Templates");
  EXPECT_FLOAT_EQ(progress.events[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(progress.GetTotal(), 0.5f);
  EXPECT_TRUE(templates->GetAllTemplates().empty());

  // Two empty groups: each closes at once (a quarter) and moves "Templates" on by a half (a quarter).
  progress = VisualRecordingProgress();
  CFmtTemplatePackage two;
  two.groups = {Group(0, {}), Group(3, {})};
  ASSERT_TRUE(Load(two));
  std::vector<float> totals;
  // Leaves out the events of the groups' own steps. The six totals that remain are the opening at
  // 0, two advances for each of the two groups, and the closing event, which repeats 1.
  for (const auto& e : progress.events)
    if (e.label == "Templates") totals.push_back(e.total);
  EXPECT_EQ(totals, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
  EXPECT_EQ(progress.Count("Resource"), 1u);
  EXPECT_EQ(progress.Count("Physic"), 1u);
}

TEST_F(VisualTemplate, GroupsShowTheirKindsAndRedrawEveryFiftyRecords) {
  CFmtTemplatePackage package;
  // One record per group, with the kind reused as its id, so these templates have the ids 0 to 4.
  for (uint8_t kind : {0, 1, 2, 3, 4, 7}) package.groups.push_back(Group(kind, {Record(kind, "t")}));
  std::vector<CFmtTemplateRecord> many;
  // Ids from 1000 to 1119 stay clear of the small ids above, so no record here replaces an earlier
  // one. With 120 records, exactly three redraw points (0, 50 and 100) fall inside the group.
  for (uint32_t i = 0; i < 120; ++i) many.push_back(Record(1000 + i, "r"));
  package.groups.push_back(Group(1, many));
  ASSERT_TRUE(Load(package));
  std::vector<std::string> labels;
  // Runs of events with the same label are folded into one entry, so the list shows the order of
  // the steps and does not depend on how often each was redrawn.
  for (const auto& e : progress.events)
    if (labels.empty() || labels.back() != e.label) labels.push_back(e.label);
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Templates", "Resource", "Templates", "Animation", "Templates",
                                      "Effect", "Templates", "Physic", "Templates", "Shadow", "Templates",
                                      "Unknown", "Templates", "Animation", "Templates"}));
  // The last group: its opening, then redraws at records 0, 50 and 100.
  size_t last = 0;
  // The search starts from the last "Unknown" event because an earlier group also carries the
  // label "Animation", and its events would otherwise be counted among the redraws.
  for (size_t i = 0; i < progress.events.size(); ++i)
    if (progress.events[i].label == "Unknown") last = i;
  std::vector<float> redraws;
  for (size_t i = last; i < progress.events.size(); ++i)
    if (progress.events[i].label == "Animation") redraws.push_back(progress.events[i].current);
  ASSERT_EQ(redraws.size(), 4u);
  // A redraw reports the record it is on as already counted, so index 0 shows 1/120, index 50
  // shows 51/120 and index 100 shows 101/120.
  EXPECT_NEAR(redraws[1], 1.0f / 120, 1e-5f);
  EXPECT_NEAR(redraws[2], 51.0f / 120, 1e-5f);
  EXPECT_NEAR(redraws[3], 101.0f / 120, 1e-5f);
  EXPECT_EQ(templates->GetAllTemplates().size(), 5u + 120u);  // kind 7 makes none
}

// Id 5 is used by an effect and a resource, which must not hide each other. Id 6 is used by a
// resource and then a shadow record. Both answer to GetResourceTemplate, so there the later group
// replaces the earlier one.
TEST_F(VisualTemplate, LookupsAnswerByKindAndTheLaterRecordWins) {
  CFmtTemplatePackage package;
  package.groups = {Group(2, {Record(5, "effect")}), Group(0, {Record(5, "resource"), Record(6, "plain")}),
                    Group(4, {Record(6, "shadow")}), Group(3, {Record(7, "body")})};
  ASSERT_TRUE(Load(package));
  ASSERT_NE(templates->GetEffectTemplate(5), nullptr);
  ASSERT_NE(templates->GetResourceTemplate(5), nullptr);
  EXPECT_EQ(templates->GetEffectTemplate(5)->GetName(), "effect");
  EXPECT_EQ(templates->GetResourceTemplate(5)->GetName(), "resource");
  EXPECT_EQ(templates->GetResourceTemplate(6)->GetName(), "shadow");
  EXPECT_TRUE(templates->GetResourceTemplate(6)->HasShadow());
  EXPECT_EQ(templates->GetAllTemplates().size(), 5u);  // the replaced one stays owned
  // Id 5 must answer for two kinds at once, 7 for the physic kind alone and 9 for none. A lookup
  // with the wrong kind has to give null and not a template of another type.
  const struct {
    uint32_t id;
    bool resource, animation, effect, physic;
  } lookups[] = {
      {5, true, false, true, false}, {7, false, false, false, true}, {9, false, false, false, false}};
  for (const auto& l : lookups) {
    EXPECT_EQ(templates->GetResourceTemplate(l.id) != nullptr, l.resource) << l.id;
    EXPECT_EQ(templates->GetAnimationTemplate(l.id) != nullptr, l.animation) << l.id;
    EXPECT_EQ(templates->GetEffectTemplate(l.id) != nullptr, l.effect) << l.id;
    EXPECT_EQ(templates->GetPhysicTemplate(l.id) != nullptr, l.physic) << l.id;
  }
}

// "body" comes twice around "lid", so the names get the indexes 0, 1, 0. The second "body" takes
// over the content of part 0 and adds no third index.
TEST_F(VisualTemplate, RepeatedPartNamesKeepTheirIndexAndTransformsFindTheirPart) {
  CFmtTemplateRecord r =
      Record(1, "crate", {{"body", 0, {"a.crf"}}, {"lid", 1, {"b.crf"}}, {"body", 2, {"c.crf", "d.crf"}}});
  CFmtTemplateTransform known;
  known.part = "lid";
  known.translation = {1, 2, 3};
  // The nine values are read row by row, so the middle three, -1 0 0, must come back as row[1]
  // below.
  known.rotation = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  CFmtTemplateTransform unknown = known;
  unknown.part = "handle";
  // The unknown entry is put first on purpose. If the loader skipped it without reading its bytes,
  // the "lid" transform and the record with id 2 would both be read from the wrong place.
  r.transforms = {unknown, known};
  CFmtTemplatePackage package;
  package.groups = {Group(0, {r}), Group(0, {Record(2, "after")})};
  ASSERT_TRUE(Load(package));
  Visual::CResourceTemplate* t = templates->GetResourceTemplate(1);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(templates->GetResourceTemplate(2), nullptr);  // the unknown transform was consumed
  EXPECT_EQ(t->FindPartIndex("body"), 0);
  EXPECT_EQ(t->FindPartIndex("lid"), 1);
  EXPECT_EQ(t->FindPartIndex("handle"), CTemplate::kNoPart);
  EXPECT_EQ(t->GetPartNameCount(), 2);
  const Visual::CTemplatePart& body = t->GetParts().at(0);
  // Mode 2 and the two names come from the second "body" entry. Nothing of the first entry, mode 0
  // with a.crf, is merged in.
  EXPECT_EQ(body.mode, 2u);
  EXPECT_EQ(body.assetNames, (std::vector<std::string>{"c.crf", "d.crf"}));
  EXPECT_EQ(t->GetPartData(1)->transform.translation, CMatVector3(1, 2, 3));
  EXPECT_EQ(t->GetPartData(1)->transform.rotation.row[1], CMatVector3(-1, 0, 0));
  EXPECT_EQ(t->GetPartData(0)->transform.translation, CMatVector3(0, 0, 0));  // identity without an entry
  // The slots follow the replaced asset list, so there are two and not one or three.
  EXPECT_EQ(t->GetPartData(0)->slots.size(), 2u);
}

// The three records differ in body type and in where "default" comes from. Record 1 has only
// "door", record 2 names "default" itself, and record 3 has no parts at all, so its hidden part
// gets index 0.
TEST_F(VisualTemplate, PhysicTemplatesBuildTheirLayoutsOnThePhysics) {
  auto physic = [](uint32_t id, uint8_t body, std::vector<CFmtTemplatePart> parts) {
    CFmtTemplateRecord r = Record(id, "body" + std::to_string(id), std::move(parts));
    r.bodyType = body;
    CFmtTemplateShape box{0, "wood", {1, 2, 3}, {0.5f, 1.5f, 2.5f}, {0.3f, 0.6f, 0.9f}};
    // The sphere takes its radius from the first value, 2. The 9s and the angles are filled in to
    // show that they have no effect.
    CFmtTemplateShape sphere{1, "stone", {0, 1, 0}, {2, 9, 9}, {0.5f, 0.5f, 0.5f}};
    CFmtTemplateShape capsule{2, "wood", {0, 0, 4}, {0.5f, 1.25f, 0}, {0, 0, 1.0f}};
    // Type 9 is no known shape. It must be read past without adding anything, which is why the
    // layout ends up with three shapes from four entries.
    CFmtTemplateShape other{9, "wood", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}};
    r.shapes = {box, sphere, capsule, other};
    return r;
  };
  CFmtTemplatePackage package;
  package.groups = {Group(3, {physic(1, 0, {{"door", 0, {}}}),
                              physic(2, 1, {{"default", 0, {}}, {"x", 0, {}}}), physic(3, 2, {})})};
  ASSERT_TRUE(Load(package));
  const Visual::CPhysicTemplate* hidden = templates->GetPhysicTemplate(1);
  ASSERT_NE(hidden, nullptr);
  // Without a "default" part the shapes live under a hidden one that FindPartIndex still finds.
  EXPECT_EQ(hidden->FindPartIndex("default"), 1);
  EXPECT_EQ(hidden->GetParts().count(1), 0u);
  ShapeList list;
  hidden->GetPartData(1)->layout->VisitShapes(list);
  ASSERT_EQ(list.shapes.size(), 3u);
  EXPECT_EQ(list.shapes[0].type, 0);
  EXPECT_EQ(list.shapes[0].values, CMatVector3(0.5f, 1.5f, 2.5f));  // half extents as stored
  EXPECT_EQ(list.shapes[0].pose.translation, CMatVector3(1, 2, 3));
  // The stored angles reach the layout as the transpose of FromEulerAngles. A change of matrix
  // convention on either side would show up here, and for the capsule below.
  ExpectRotationNear(list.shapes[0].pose.rotation,
                     CMatMatrix33::FromEulerAngles(0.3f, 0.6f, 0.9f).Transposed());
  EXPECT_EQ(list.shapes[1].type, 1);
  EXPECT_FLOAT_EQ(list.shapes[1].values.x, 2.0f);
  ExpectRotationNear(list.shapes[1].pose.rotation, CMatMatrix33());  // a sphere ignores its angles
  EXPECT_EQ(list.shapes[2].type, 2);
  EXPECT_FLOAT_EQ(list.shapes[2].values.x, 0.5f);
  EXPECT_FLOAT_EQ(list.shapes[2].values.y, 2.5f);  // twice the second value
  ExpectRotationNear(list.shapes[2].pose.rotation, CMatMatrix33::FromEulerAngles(0, 0, 1.0f).Transposed());
  // The other parts are empty layouts of the same kind.
  ShapeList door;
  hidden->GetPartData(0)->layout->VisitShapes(door);
  EXPECT_TRUE(door.shapes.empty());
  // Both calls give null, for different reasons: part 0 exists but its layout has no shapes, while
  // there is no part 7.
  EXPECT_EQ(hidden->CreatePartActor(0, CMatMatrix43()), nullptr);  // nothing to make a body of
  EXPECT_EQ(hidden->CreatePartActor(7, CMatMatrix43()), nullptr);

  // Expected result for each body type: 0 gives a static body, 1 a dynamic one with density 1, and
  // 2 a kinematic one with density 0. The default index is 1 for the first record because "door"
  // already holds 0.
  const struct {
    uint32_t id;
    float density;
    bool isStatic, kinematic;
    uint16_t defaultIndex;
  } bodies[] = {{1, 0.0f, true, false, 1}, {2, 1.0f, false, false, 0}, {3, 0.0f, false, true, 0}};
  for (const auto& b : bodies) {
    const Visual::CPhysicTemplate* t = templates->GetPhysicTemplate(b.id);
    const uint16_t index = t->FindPartIndex("default");
    EXPECT_EQ(index, b.defaultIndex) << b.id;
    // The cast is unchecked, so it holds only while the fixture's physics is the NX back end that
    // creates these layouts.
    auto* layout = static_cast<CPskActorLayoutNX*>(t->GetPartData(index)->layout);
    EXPECT_EQ(layout->BuildDesc(CMatMatrix43()).density, b.density) << b.id;
    EXPECT_EQ(layout->IsStatic(), b.isStatic) << b.id;
    EXPECT_EQ(layout->IsKinematicBody(), b.kinematic) << b.id;
    EXPECT_TRUE(layout->IsValid()) << b.id;
    CPskActor* actor = t->CreatePartActor(index, CMatMatrix43());
    EXPECT_NE(actor, nullptr) << b.id;
    // The caller of CreatePartActor owns a reference to the actor and has to give it back. The
    // null test keeps a failed expectation from turning into a crash.
    if (actor) actor->Release();
  }
  // The materials were not registered by the test. Loading shapes that name them is enough to make
  // them known to the physics.
  EXPECT_NE(physics->GetMaterial("wood"), nullptr);
  EXPECT_NE(physics->GetMaterial("stone"), nullptr);

  // The extension counts only when it is all lower case or all upper case, so mixed forms such as
  // .Cpx are refused.
  const struct {
    const char* name;
    bool cooked;
  } names[] = {{"a.cpx", true},  {"a.CPX", true},  {"a.Cpx", false},
               {"a.cPX", false}, {"a.crf", false}, {"a", false}};
  for (const auto& n : names)
    EXPECT_EQ(Visual::CPhysicTemplate::IsCookedMeshName(n.name), n.cooked) << n.name;
}

TEST_F(VisualTemplate, CookedMeshesJoinTheirPartsLayoutWhenResolved) {
  WriteCookedMesh("deck.cpx");
  WriteCookedMesh("DECK.CPX");
  WriteCookedMesh("mixed.Cpx");
  CFmtTemplateRecord r = Record(1, "platform", {{"default", 0, {"deck.cpx", "DECK.CPX"}}});
  CFmtTemplateRecord wrong = Record(2, "wrong", {{"default", 0, {"mixed.Cpx"}}});
  CFmtTemplatePackage package;
  package.groups = {Group(3, {r, wrong})};
  ASSERT_TRUE(Load(package));
  Visual::CPhysicTemplate* t = templates->GetPhysicTemplate(1);
  Visual::CPhysicTemplate* never = templates->GetPhysicTemplate(2);
  {
    // Without instances the templates would not be pending and nothing would be requested. The
    // scope ends their life before ReleaseUnused, which takes away the assets of templates without
    // users.
    PlainInstance a(t), b(never);
    ResolveAndLoad();
    EXPECT_TRUE(t->IsResolved());
    EXPECT_FALSE(never->IsResolved());
    EXPECT_EQ(templates->GetPending().size(), 1u);                   // the wrong case never resolves
    EXPECT_EQ(assets->GetPhysicCache().Find("mixed.Cpx"), nullptr);  // and asks nothing
    ShapeList list;
    t->GetPartData(0)->layout->VisitShapes(list);
    // Both meshes went into the one layout of "default", so a part with several cooked files
    // becomes a single compound body.
    ASSERT_EQ(list.shapes.size(), 2u);
    EXPECT_EQ(list.shapes[0].type, 3);
  }
  templates->ReleaseUnused(*assets);
  ShapeList after;
  t->GetPartData(0)->layout->VisitShapes(after);
  // Releasing must take the meshes out of the layout as well as drop the references, or the layout
  // would go on using shapes whose asset is no longer held. The cache entry itself can still be
  // found, with a count of 0.
  EXPECT_TRUE(after.shapes.empty());
  EXPECT_EQ(assets->GetPhysicCache().Find("deck.cpx")->references, 0);
}

TEST_F(VisualTemplate, SelectorsPickOneSlotOrAllPresentOnes) {
  WriteClip("a.caf");
  const std::string crate = CrateResource();
  // missing.crf and none.caf are left unwritten on purpose, so the cases below also cover parts
  // where some slots did not load.
  for (const char* name : {"r0.crf", "r1.crf", "r2.crf"}) WriteFile(name, crate);
  CFmtTemplatePackage package;
  package.groups = {
      Group(0, {Record(1, "r",
                       {{"one", 1, {"r0.crf", "r1.crf", "r2.crf"}},
                        {"all", 0, {"r0.crf", "missing.crf", "r2.crf"}},
                        {"empty", 1, {}},
                        {"odd", 5, {"r0.crf"}}})}),
      Group(1, {Record(2, "clips", {{"walk", 0, {"a.caf", "none.caf"}}, {"run", 3, {"a.caf"}}})})};
  ASSERT_TRUE(Load(package));
  Visual::CResourceTemplate* r = templates->GetResourceTemplate(1);
  Visual::CAnimationTemplate* clips = templates->GetAnimationTemplate(2);
  PlainInstance a(r), b(clips);
  ResolveAndLoad();
  // Looked up after ResolveAndLoad, since the cache entry has its asset only once loading has run.
  // The pointer identifies which slot a selector picked.
  const CScnResource* r1 = assets->GetResourceCache().Find("r1.crf")->asset;
  ASSERT_NE(r1, nullptr);
  CMatMatrix43 local;
  local.translation = {5, 5, 5};
  const struct {
    uint16_t part;
    uint32_t selector;
    int answer;
    size_t appended;
  } cases[] = {{0, 7, 1, 1}, {1, 7, 2, 2}, {2, 7, 0, 0}, {3, 0, 0, 0}, {9, 0, 0, 0}};
  // Part 0 has mode 1 and three slots, so selector 7 wraps to 7 % 3 = 1 and gives r1. Part 1 has
  // mode 0, ignores the selector and gives the two slots that loaded. An empty part, the unhandled
  // mode 5 and a part that does not exist all answer 0 and append nothing.
  for (const auto& c : cases) {
    std::vector<CScnResource*> out;
    EXPECT_EQ(r->GetPartResources(c.part, out, local, c.selector), c.answer) << c.part;
    EXPECT_EQ(out.size(), c.appended) << c.part;
    if (c.part == 0) {
      EXPECT_EQ(out[0], r1);
    }
  }
  // The matrix is passed in by the caller, and these calls must leave it as it was.
  EXPECT_EQ(local.translation, CMatVector3(5, 5, 5));
  // Mode 0 animation parts still give one clip; the selector may land on one that did not load.
  std::vector<CAniAnimation*> out;
  // With two slots, selector 2 wraps to slot 0, which loaded, and selector 1 lands on none.caf.
  // The answer is 1 both times, so a caller has to test the clip for null and not rely on the
  // count. Part 1 has mode 3 and appends nothing.
  EXPECT_EQ(clips->GetPartAnimation(0, out, 2), 1);
  EXPECT_EQ(clips->GetPartAnimation(0, out, 1), 1);
  EXPECT_EQ(clips->GetPartAnimation(1, out, 0), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NE(out[0], nullptr);
  EXPECT_EQ(out[1], nullptr);  // the null slot is kept
}

TEST_F(VisualTemplate, StatesFollowTheInstances) {
  ASSERT_TRUE(MakeDisplay());  // the shadow meshes are read back from the display's buffers
  const std::string crate = CrateResource();
  WriteFile("crate.crf", crate);
  CFmtTemplatePackage package;
  package.groups = {Group(4, {Record(1, "shadowed", {{"main", 0, {"crate.crf"}}})}),
                    Group(0, {Record(2, "partial", {{"main", 0, {"crate.crf", "missing.crf"}}})})};
  // Both passes go through the same steps. They differ only after ReleaseUnused, where keepAll
  // lets unused templates keep their assets and their place in the resolved list.
  for (bool keepAll : {false, true}) {
    ASSERT_TRUE(Load(package, keepAll));
    // Each pass gets an empty cache, so the reference counts below start from zero and the first
    // resolve really has to load.
    assets = std::make_unique<Visual::CAssetManager>("", physics);
    CTemplate* t = templates->GetResourceTemplate(1);
    CTemplate* partial = templates->GetResourceTemplate(2);
    auto first = std::make_unique<PlainInstance>(t);
    EXPECT_EQ(templates->GetPending(), std::list<CTemplate*>{t});
    // The first call can only ask for the file. The template becomes resolved in a later call,
    // after the load has finished, so one ResolvePending is not enough for an asset that is not
    // cached.
    templates->ResolvePending(*assets);
    EXPECT_FALSE(t->IsResolved());  // only requested so far
    ResolveAndLoad();
    EXPECT_TRUE(t->IsResolved());
    EXPECT_EQ(templates->GetResolved(), std::list<CTemplate*>{t});
    EXPECT_NE(assets->GetResourceCache().Find("crate.crf")->asset->GetShadowMeshes(), nullptr);
    first.reset();
    auto again = std::make_unique<PlainInstance>(t);  // a resolved template's new first instance adds nothing
    EXPECT_TRUE(templates->GetPending().empty());
    again.reset();
    // The last instance of a pending template takes it out of the list with what it got.
    auto waiting = std::make_unique<PlainInstance>(partial);
    ResolveAndLoad();
    EXPECT_FALSE(partial->IsResolved());
    // One reference belongs to t, which is resolved but has no instance at the moment, and one to
    // partial, which holds the crate although its second file is missing.
    EXPECT_EQ(assets->GetResourceCache().Find("crate.crf")->references, 2);
    waiting.reset();
    EXPECT_TRUE(templates->GetPending().empty());
    templates->ReleaseUnused(*assets);
    EXPECT_EQ(templates->GetResolved().size(), keepAll ? 1u : 0u) << keepAll;
    EXPECT_EQ(t->IsResolved(), keepAll);
    // Without keepAll both references go, including that of partial, which was never resolved.
    // With keepAll both stay, so the count is still 2.
    EXPECT_EQ(assets->GetResourceCache().Find("crate.crf")->references, keepAll ? 2 : 0) << keepAll;
    // A later first instance resolves it again from the cache.
    auto back = std::make_unique<PlainInstance>(t);
    // One call is enough here, unlike the first time: the entry stayed in the cache after its
    // references were dropped, so there is no load to wait for.
    templates->ResolvePending(*assets);
    EXPECT_TRUE(t->IsResolved());
    back.reset();
    // t has just been resolved and still refers to the cache, so the templates are destroyed
    // before the next pass replaces the asset manager.
    templates.reset();
  }
}

// The four groups cover the record layouts in turn: parts with several assets, an unknown kind,
// shapes, and transforms. A cut can therefore fall inside each of them.
TEST_F(VisualTemplate, CutPackagesKeepWhatWasWhole) {
  CFmtTemplatePackage package;
  CFmtTemplateRecord body = Record(3, "body", {{"default", 0, {"x.cpx"}}});
  body.shapes = {CFmtTemplateShape{0, "wood", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}}};
  CFmtTemplateRecord resource = Record(4, "res", {{"a", 0, {"a.crf"}}});
  resource.transforms = {CFmtTemplateTransform{"a", {1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}};
  package.groups = {Group(2, {Record(1, "fx", {{"p", 1, {"a.fx", "b.fx"}}})}), Group(7, {Record(2, "")}),
                    Group(3, {body}), Group(0, {resource})};
  const std::vector<uint8_t> whole = CFmtTemplatePackageWriter::Write(package);
  ASSERT_TRUE(Load(whole));
  // Three templates from four records, because the kind 7 record is read but makes none.
  ASSERT_EQ(templates->GetAllTemplates().size(), 3u);
  // Every cut answers false and keeps the templates whose records ended before it.
  std::vector<size_t> ends;  // the sizes at which 1, 2 and 3 templates are whole
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    EXPECT_FALSE(Load(part)) << cut;
    const size_t kept = templates->GetAllTemplates().size();
    // Notes a cut the first time it keeps one more template than before. This works because the
    // count grows by one at a time as the cut moves forward.
    if (ends.size() < kept) ends.push_back(cut);
    // A load that stops early must still close each progress step it opened, or the display would
    // stay nested for whatever comes next.
    EXPECT_EQ(progress.GetDepth(), 0u) << cut;
  }
  // The third template is whole only at the full size, which the loop leaves out, so just two
  // sizes are noted. The lookups below see the last cut, one byte short, where only the final
  // record is lost.
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NE(templates->GetEffectTemplate(1), nullptr);
  EXPECT_NE(templates->GetPhysicTemplate(3), nullptr);
  EXPECT_EQ(templates->GetResourceTemplate(4), nullptr);
}

TEST_F(VisualTemplate, CountsAndLengthsBeyondTheDataAllocateNothing) {
  // A name length of 0xFFFFFFFF.
  std::vector<uint8_t> huge = {0, 1, 0, 1, 0, 9, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'};
  EXPECT_FALSE(Load(huge));
  EXPECT_TRUE(templates->GetAllTemplates().empty());
  // 255 groups claiming 65535 records each: what is there is read, then the first missing record ends it.
  std::vector<uint8_t> claims = {0, 255};
  // Only the group headers are present, 3 bytes each, so the records claimed by the first group
  // have to be read out of the headers that follow until the data runs out.
  for (int g = 0; g < 255; ++g) claims.insert(claims.end(), {7, 0xFF, 0xFF});
  EXPECT_FALSE(Load(claims));
  // Part, asset name, transform and shape counts of 255 over a few bytes.
  const std::vector<std::vector<uint8_t>> counts = {
      {0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0},           // 255 parts
      {0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 255, 0},  // 255 asset names
      {0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 1, 2, 3},        // 255 transforms
      {0, 1, 3, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 1, 2, 3},     // 255 shapes
  };
  // Each package breaks off inside its first record, so besides the false answer no half-read
  // template may be left behind.
  for (const auto& bytes : counts) {
    EXPECT_FALSE(Load(bytes));
    EXPECT_TRUE(templates->GetAllTemplates().empty());
  }
}
