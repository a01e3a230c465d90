// Static entities over a full template set: readiness, activation, render flags, the order of the
// instances, bounds, the rotate-and-move action and the entity offset, and what hidden entities and the
// reflection pass draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/display/CDspContext.h"
#include "engine/display/CDspView.h"
#include "engine/physics/CPskActor.h"
#include "engine/scene/CEftManager.h"
#include "engine/scene/CScnList.h"
#include "game/visual/CAnimation.h"
#include "game/visual/CEffect.h"
#include "game/visual/CEntityActionRotMove.h"
#include "game/visual/CEntityHit.h"
#include "game/visual/CEntityScene.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CResource.h"
#include "game/visual/CStaticEntity.h"
#include "game/visual/CTemplateSet.h"
#include "game/visual/tests/VisualFixture.h"
#include "glowcraft/fake/GcxFake.h"
#include "tools/scenewriter/CSceneBuild.h"

namespace {

using Visual::CEntity;
using Visual::CEntityActionRotMove;
using Visual::CEntityMotion;
using Visual::CStaticEntity;

class VisualEntity : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    ASSERT_TRUE(StartEffects());
    // The maker is a static hook through which a template set gets its effect instances. It
    // outlives the fixture, so TearDown sets it back to null.
    Visual::CTemplateSet::SetEffectMaker(&Visual::CEffect::Make);
    // "small.crf" is the same shape at half the size, which the draw distance test relies on.
    WriteFile("tetra.crf", TetrahedronFile());
    WriteFile("small.crf", TetrahedronFile(0.5f));
    WriteFile("glow.fx", "effect");
    WriteClip("idle.caf");
    // The record's "default" part names no files; the body comes from the shape added on the next
    // line.
    CFmtTemplateRecord body = Record(4, "body", {{"default", 0, {}}});
    body.shapes = {CFmtTemplateShape{0, "stone", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}}};
    CFmtTemplatePackage package;
    package.groups = {
        CFmtTemplateGroup{0,
                          {Record(1, "crate", {{"default", 0, {"tetra.crf"}}, {"damaged", 0, {"tetra.crf"}}}),
                           Record(6, "small", {{"default", 0, {"small.crf"}}})}},
        CFmtTemplateGroup{1, {Record(2, "sway", {{"idle", 1, {"idle.caf"}}})}},
        CFmtTemplateGroup{2, {Record(3, "glow", {{"default", 0, {"glow.fx"}}})}},
        CFmtTemplateGroup{3, {body}},
        CFmtTemplateGroup{4, {Record(5, "crate shadow", {{"default", 0, {"tetra.crf"}}})}}};
    // Group numbers give the template kind: 0 resource, 1 animation, 2 effect, 3 physic and 4
    // shadow resource. Ids 1 to 5 are one of each kind in the order Set writes them, and 6 is a
    // second resource.
    ASSERT_TRUE(Load(package));
  }
  void TearDown() override {
    templates.reset();
    assets.reset();
    Visual::CTemplateSet::SetEffectMaker(nullptr);
    CEftManager::Destroy();
    VisualTest::TearDown();
  }
  // The set of ids in stream order: resource, animation, effect, physic, shadow resource.
  Visual::CTemplateSet Set(std::array<uint32_t, 5> ids) {
    // The ids go through a real stream, so the set is built by the same Read that parses stored
    // data. Templates must be loaded before this call, as Read looks the ids up in them, though
    // their files need not be.
    CBaseMemoryStreamOut out;
    for (uint32_t id : ids) out << id;
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
    Visual::CTemplateSet set;
    EXPECT_TRUE(set.Read(*templates, in));
    return set;
  }
  static CMatMatrix43 At(float x, float y, float z) {
    CMatMatrix43 m;
    m.translation = {x, y, z};
    return m;
  }
  // Opens a display frame that stays open when this returns. The caller has to release the view
  // and then call EndFrame.
  CDspView* MakeView() {
    EXPECT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(0, 0xFFFFFFFF);
    CMatMatrix43 camera;
    camera.SetLookAt({0, 0, -20}, {0, 0, 0}, {0, 1, 0});  // at the origin, looking along -z
    view->SetNearFar(1.0f, 1000.0f);
    view->SetCamera(camera, 1.2f);
    return view;
  }
  // Stands in the stream for a kind the entity does not have.
  static constexpr uint32_t kNone = 0xFFFFFFFF;
};

}  // namespace

TEST_F(VisualEntity, AFullSetWaitsForItsTemplatesThenActivates) {
  const Visual::CTemplateSet set = Set({1, 2, 3, 4, 5});
  // The entity starts with one reference, owned by the test and dropped by Release at the end. The
  // 42 comes back as the body's user id, and the last argument, false, keeps the physics.
  CStaticEntity* e = new CStaticEntity(set, At(0, 0, -20), 42, 0, false);
  ASSERT_EQ(e->GetInstances().size(), 5u);
  // Resource, animation, effect, shadow resource, physic.
  EXPECT_EQ(e->GetInstances()[0], e->GetResource());
  // The order differs from the stream, where physic comes before the shadow resource; here it is
  // last.
  EXPECT_EQ(e->GetInstances()[1], e->GetAnimation());
  EXPECT_EQ(e->GetInstances()[2], e->GetEffect());
  EXPECT_EQ(e->GetInstances()[3], e->GetShadowResource());
  EXPECT_EQ(e->GetInstances()[4], e->GetPhysic());
  EXPECT_TRUE(e->GetFlags() & CEntity::kChangeable);
  // Set while there are no nodes yet, so the entity has to remember the flags and apply them when
  // activation makes the nodes. The node bits checked further down prove it.
  e->SetRenderFlags(CEntity::kRenderShadowHidden | CEntity::kRenderBehindTranslucent);
  EXPECT_FALSE(e->TryActivate());
  // A failed attempt can be repeated and must leave nothing half made: no ready flag, no nodes, no
  // actors.
  EXPECT_FALSE(e->TryActivate());
  EXPECT_EQ(e->GetFlags() & CEntity::kReady, 0);
  EXPECT_TRUE(e->GetResource()->GetAllNodes().empty());
  EXPECT_TRUE(e->GetPhysic()->GetActors().empty());

  ResolveAndLoad();
  ASSERT_TRUE(e->TryActivate());
  EXPECT_TRUE(e->GetFlags() & CEntity::kReady);
  // Activation makes the nodes of both resource parts at once and shows just "default". A later
  // change of state then only has to flip the hidden bit, 0x8000.
  EXPECT_EQ(e->GetResource()->CountPartNodes("damaged"), 1);
  EXPECT_FALSE(e->GetResource()->FindPart("default")->at(0).node->GetFlags() & 0x8000);
  EXPECT_TRUE(e->GetResource()->FindPart("damaged")->at(0).node->GetFlags() & 0x8000);
  // The animation template has no "default" part, only "idle", and still starts, looping.
  EXPECT_TRUE(e->GetAnimation()->GetPlayback().playing);
  EXPECT_TRUE(e->GetAnimation()->GetPlayback().looping);
  EXPECT_TRUE(static_cast<Visual::CEffect*>(e->GetEffect())->IsPlaying());
  // Bit 3: the shadow nodes are hidden, not drawable, casters of the second kind.
  for (const CScnNode* n : e->GetShadowResource()->GetAllNodes()) {
    // The mask picks bits 0x8000, 0x80 and 0x01; the result 0x8080 means the first two are set and
    // the last is clear.
    EXPECT_EQ(n->GetFlags() & 0x8081, 0x8080u);
  }
  // Bit 4 gives 0x100, bit 5 clear gives 0x200.
  for (const CScnNode* n : e->GetResource()->GetAllNodes()) EXPECT_EQ(n->GetFlags() & 0x300, 0x300u);
  ASSERT_EQ(e->GetPhysic()->GetActors().size(), 1u);
  CPskActor* body = e->GetPhysic()->GetActors().begin()->second;
  EXPECT_EQ(body->m_userId, 42);
  EXPECT_EQ(body->m_pose.translation, CMatVector3(0, 0, -20));
  // The bounds come from the instances: the world box is the local one placed, the size its largest extent.
  const CMatBox local = e->GetLocalBounds();
  // The local box is compared after placing it, so the world box must use the entity's own
  // transform.
  EXPECT_EQ(e->GetWorldBounds(), local.Transformed(e->GetTransform()));
  EXPECT_FLOAT_EQ(e->GetSize(), std::max({local.max.x - local.min.x, local.max.y - local.min.y,
                                          local.max.z - local.min.z}));
  e->Release();
}

// A hit names the item's new state: the parts whose templates have a part of that name show only it, the
// others (and every part, for a state no template knows) keep what they show.
TEST_F(VisualEntity, AHitShowsTheStatesPartWhereATemplateHasOne) {
  const Visual::CTemplateSet set = Set({1, 2, 3, 4, 5});
  CStaticEntity* e = new CStaticEntity(set, At(0, 0, -20), 42, 0, false);
  ResolveAndLoad();
  ASSERT_TRUE(e->TryActivate());
  // Reads the first node of the part. FindPart must know the name, since its result is used
  // without a check.
  const auto hidden = [&](const char* part) {
    return (e->GetResource()->FindPart(part)->at(0).node->GetFlags() & 0x8000) != 0;
  };
  // Kept to compare by address later: a hit must leave this very body in place, not swap it for an
  // equal one.
  CPskActor* body = e->GetPhysic()->GetActors().begin()->second;
  // No template here has an "open" part, so nothing may change. Hiding everything, as an effect's
  // ShowOnlyPart does for an unknown name, would leave the item invisible.
  e->Hit({"open"});
  EXPECT_FALSE(hidden("default"));
  EXPECT_TRUE(hidden("damaged"));
  e->Hit({"damaged"});
  EXPECT_TRUE(hidden("default"));
  EXPECT_FALSE(hidden("damaged"));
  // The body's template has no "damaged": the body stays, and so does the shadow mesh's "default".
  ASSERT_EQ(e->GetPhysic()->GetActors().size(), 1u);
  EXPECT_EQ(e->GetPhysic()->GetActors().begin()->second, body);
  EXPECT_FALSE(e->GetShadowResource()->FindPart("default")->at(0).node->GetFlags() & 0x8000);
  // The animation has no "damaged" part either, so it keeps running.
  EXPECT_TRUE(e->GetAnimation()->GetPlayback().playing);
  // Going back works the same way, because the nodes of both parts still exist and just trade
  // their hidden bits.
  e->Hit({"default"});
  EXPECT_FALSE(hidden("default"));
  EXPECT_TRUE(hidden("damaged"));
  e->Release();
}

TEST_F(VisualEntity, KindsWithoutMeshOrEffectKeepTheUnitBoxAtTheirPlace) {
  const struct {
    std::array<uint32_t, 5> ids;
    bool noPhysics;
    size_t instances;
    bool changeable;
  } cases[] = {
      {{kNone, kNone, kNone, 4, kNone}, false, 1, false},
      {{kNone, kNone, kNone, 4, kNone}, true, 0, false},
      {{kNone, 2, kNone, kNone, kNone}, false, 1, true},
      {{1, kNone, kNone, 4, 5}, true, 2, false},
  };
  // The entities are checked straight after construction, with no activation. Physics switched off
  // drops the physic instance: the second case ends with none, and the last keeps mesh and shadow
  // mesh out of three ids. Among these cases the one with an animation is changeable.
  for (const auto& c : cases) {
    const Visual::CTemplateSet set = Set(c.ids);
    CStaticEntity* e = new CStaticEntity(set, At(5, 6, 7), 1, 0, c.noPhysics);
    EXPECT_EQ(e->GetInstances().size(), c.instances);
    EXPECT_EQ((e->GetFlags() & CEntity::kChangeable) != 0, c.changeable);
    if (c.ids[0] == kNone) {
      // The unit box is shifted by the place: x = 5 gives 4 to 6, y = 6 gives 5 to 7 and z = 7
      // gives 6 to 8. The largest extent is therefore 2.
      EXPECT_EQ(e->GetLocalBounds(), CMatBox(CMatVector3(4, 5, 6), CMatVector3(6, 7, 8)));
      EXPECT_FLOAT_EQ(e->GetSize(), 2.0f);
    }
    e->Release();
  }
}

TEST_F(VisualEntity, RotMoveTurnsWithWrappingAndEndsOnItsTarget) {
  CEntityMotion quarter;
  quarter.rotation[1] = 1.5707964f;
  CEntityMotion offset;
  offset.rotation[1] = 6.0f;
  // A quarter turn over 2 seconds is 0.785 a second, so each update of 0.5 adds 0.3927 to the
  // offset.
  CEntityActionRotMove turn(quarter, 2.0f);
  std::vector<float> seen;
  bool running = true;
  int steps = 0;
  // The step limit keeps a turn that does not finish from hanging the test.
  while (running && steps < 10) {
    running = turn.Update(0.5f, offset);
    seen.push_back(offset.rotation[1]);
    ++steps;
  }
  // 0.5, 1.0, 1.5, 2.0 step (elapsed equal to the duration still steps), 2.5 finishes.
  ASSERT_EQ(steps, 5);
  EXPECT_NEAR(seen[0], 6.0f + 0.39269909f - 6.2831855f, 1e-5f);  // past 2 pi it wraps
  EXPECT_NEAR(seen[1], seen[0] + 0.39269909f, 1e-5f);
  // The whole turn with the wrap taken off: 6 + 1.5708 - 6.2832 = 1.2876.
  EXPECT_NEAR(offset.rotation[1], 1.2876f, 1e-4f);
  // The fifth call just reports the end and adds nothing, as the fourth already reached the
  // target.
  EXPECT_NEAR(seen[3], seen[4], 1e-5f);

  CEntityMotion move;
  move.move[0] = 3.0f;
  // With no duration the whole move is applied in the first update, which also reports the end.
  // There must be no division by the zero duration.
  CEntityActionRotMove now(move, 0.0f);
  CEntityMotion at;
  EXPECT_FALSE(now.Update(0.016f, at));
  EXPECT_EQ(at.move[0], 3.0f);

  // The gap between 1 and the next float, used as the tolerance. The limit itself still counts as
  // null, twice the limit does not.
  const float e = 1.1920929e-7f;
  const struct {
    float values[8];
    bool null;
  } cases[] = {{{0, 0, 0, 0, 0, 0, 0, 0}, true},     {{e, -e, e, 0, 0, 0, e, -e}, true},
               {{0, 0, 0, 0, 0, 0, 0, 0.5f}, false}, {{2 * e, 0, 0, 0, 0, 0, 0, 0}, false},
               {{0, 0, 0, e, e, 0, 0, 0}, false},    {{0, 0, 0, 0, 0, 0, 2 * e, 0}, false}};
  // Values 0 to 2 are the rotation, 3 to 5 the move, 6 the extra value and 7 the second argument
  // of IsNull. The tolerance shows for the rotation, the extra value and the argument; two move
  // components of the same size already count as motion. An argument of 0.5 is enough on its own
  // to make the action count.
  for (const auto& c : cases) {
    CEntityMotion m;
    for (int i = 0; i < 3; ++i) {
      m.rotation[i] = c.values[i];
      m.move[i] = c.values[3 + i];
    }
    m.extra = c.values[6];
    EXPECT_EQ(CEntityActionRotMove::IsNull(m, c.values[7]), c.null) << c.values[7];
  }
}

TEST_F(VisualEntity, TheOffsetActsInEntitySpaceAndHiddenEntitiesDrawNothing) {
  const Visual::CTemplateSet set = Set({1, kNone, kNone, kNone, kNone});
  CMatMatrix43 base = At(0, 0, -20);
  // The turn makes entity space differ from world space, so a move simply added to the world
  // position would miss the expected point.
  base.rotation = CMatMatrix33::FromEulerAngles(0, 1.5707964f, 0);
  CStaticEntity* e = new CStaticEntity(set, base, 7, 0, true);
  ResolveAndLoad();
  ASSERT_TRUE(e->TryActivate());
  CEntityMotion move;
  move.move[0] = 2.0f;
  // The entity takes the action over; the test does not delete it. With zero duration it ends in
  // the next update, which is why one call sets kMoved and clears kMoving.
  e->PushAction(new CEntityActionRotMove(move, 0.0f));
  EXPECT_TRUE(e->GetFlags() & CEntity::kMoving);
  EXPECT_TRUE(e->Update(0.1f));
  EXPECT_TRUE(e->GetFlags() & CEntity::kMoved);
  EXPECT_FALSE(e->GetFlags() & CEntity::kMoving);
  // The move is a point in entity space, carried into the world by the placement: turned first,
  // then shifted.
  const CMatVector3 expected = CMatVector3(2, 0, 0) * base;
  const CMatVector3 got = e->GetResource()->GetAllNodes()[0]->GetTransform().translation;
  EXPECT_NEAR(got.x, expected.x, 1e-5f);
  EXPECT_NEAR(got.y, expected.y, 1e-5f);
  EXPECT_NEAR(got.z, expected.z, 1e-5f);
  EXPECT_EQ(e->GetTransform().translation, base.translation);  // the placement itself stays

  CDspView* view = MakeView();
  const struct {
    uint16_t flags;
    uint8_t render;
    bool reflection;
    int records;
  } cases[] = {{0, 0, false, 1}, {CEntity::kHidden, 0, false, 0}, {0, 0, true, 0}, {0, 1, true, 1}};
  // A hidden entity gives no records. The reflection pass needs render bit 0, as the last two
  // cases differ in nothing else. Casters follow the same rule, so both lists expect the same
  // count.
  for (const auto& c : cases) {
    e->SetFlag(CEntity::kHidden, c.flags & CEntity::kHidden);
    e->SetRenderFlags(c.render);
    CScnList list(16);
    list.BeginFrame(*view, 0, 0);
    e->AddToRenderList(list, c.reflection, nullptr);
    EXPECT_EQ(list.GetRecordCount(), c.records) << c.flags << " " << int(c.render) << c.reflection;
    list.EndCollect();
    CScnList casters(16);
    casters.BeginFrame(*view, 0, 0);
    e->AddShadowCasters(casters, c.reflection);
    EXPECT_EQ(casters.GetRecordCount(), c.records);
    casters.EndCollect();
  }
  view->Release();
  display->EndFrame();
  e->SetFlag(CEntity::kRemove, true);
  // Once kRemove is set, Update returns false so that the owner lets go. The entity does not
  // release itself, and the test still holds its reference.
  EXPECT_FALSE(e->Update(0.1f));
  e->Release();
}

namespace {

class VisualEntityScene : public VisualEntity {
 protected:
  // A new entity of the set, trie-placed when asked; the scene takes its own reference and this one is
  // dropped.
  CStaticEntity* Add(Visual::CEntityScene& scene, const Visual::CTemplateSet& set, uint32_t id,
                     CMatVector3 at, bool trie, uint8_t renderFlags = CEntity::kRenderWithContext) {
    auto* e = new CStaticEntity(set, At(at.x, at.y, at.z), id, 0, true);
    // The flags are in place before the scene gets the entity, as the trie flag decides which set
    // it joins once it is ready.
    e->SetFlag(CEntity::kInTrie, trie);
    e->SetRenderFlags(renderFlags);
    scene.AddStaticEntity(e);
    e->Release();
    // The pointer carries no reference: it is good as long as the scene keeps the entity.
    return e;
  }
  static bool Contains(const std::vector<CStaticEntity*>& list, const CStaticEntity* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
  }
};

}  // namespace

TEST_F(VisualEntityScene, EntitiesWaitThenJoinTheirSetsAndBothViews) {
  const Visual::CTemplateSet plain = Set({1, kNone, kNone, kNone, kNone});
  const Visual::CTemplateSet swaying = Set({1, 2, kNone, kNone, kNone});
  Visual::CEntityScene scene;
  CStaticEntity* p = Add(scene, plain, 1, {0, 0, -20}, false);
  CStaticEntity* t = Add(scene, plain, 2, {2, 0, -20}, true);
  // This one asks for the trie too, but its animation makes it changeable, so it ends up in the
  // changeable set and not among the trie entities.
  CStaticEntity* c = Add(scene, swaying, 3, {-2, 0, -20}, true);
  EXPECT_EQ(scene.FindStaticEntity(2), t);
  EXPECT_EQ(scene.FindStaticEntity(9), nullptr);
  CDspView* view = MakeView();
  // The first frustum fills visible list 0 and the second, for the reflection, list 1. Using the
  // same one twice lets both lists be checked alike.
  const std::vector<CDspViewFrustum> two = {view->GetFrustum(), view->GetFrustum()};
  // Even with a rebuild allowed, entities that cannot activate stay pending and are not listed as
  // visible.
  scene.Update(0.016f, 100, two, true);
  EXPECT_EQ(scene.GetPendingStatic().size(), 3u);  // the templates are not resolved yet
  EXPECT_TRUE(scene.GetVisible(0).empty());

  ResolveAndLoad();
  scene.Update(0.016f, 101, two, false);
  EXPECT_EQ(scene.GetPlain(), Visual::CEntityScene::EntitySet({p}));
  EXPECT_EQ(scene.GetTrieEntities(), Visual::CEntityScene::EntitySet({t}));
  EXPECT_EQ(scene.GetChangeable(), Visual::CEntityScene::EntitySet({c}));
  EXPECT_EQ(scene.GetTrie(), nullptr);  // the rebuild waits for permission
  for (uint32_t v = 0; v < 2; ++v) {
    EXPECT_TRUE(Contains(scene.GetVisible(v), p));
    // The entity has joined the trie's set, but without a trie it cannot be found by a view yet.
    EXPECT_FALSE(Contains(scene.GetVisible(v), t));
  }
  scene.Update(0.016f, 102, two, true);
  ASSERT_NE(scene.GetTrie(), nullptr);
  for (uint32_t v = 0; v < 2; ++v) {
    EXPECT_EQ(scene.GetVisible(v).size(), 3u) << v;
    EXPECT_TRUE(Contains(scene.GetVisible(v), t)) << v;
  }
  EXPECT_TRUE(t->GetFlags() & CEntity::kVisible || !(t->GetFlags() & CEntity::kChangeable));
  // The visible flag is required of the changeable entity; the line above leaves it open for one
  // that is not.
  EXPECT_TRUE(c->GetFlags() & CEntity::kVisible);
  // One camera: the reflection list is empty.
  scene.Update(0.016f, 103, {view->GetFrustum()}, true);
  EXPECT_EQ(scene.GetVisible(0).size(), 3u);
  EXPECT_TRUE(scene.GetVisible(1).empty());
  // The visible entities go to the list: one node each.
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  scene.AddToRenderList(view->GetFrustum(), false, list, nullptr);
  // The hidden "damaged" nodes add nothing, so three entities make three records.
  EXPECT_EQ(list.GetRecordCount(), 3);
  list.EndCollect();
  CScnList reflection(16);
  reflection.BeginFrame(*view, 0, 0);
  // The update before had a single camera, so the reflection list has no entities to offer.
  scene.AddToRenderList(view->GetFrustum(), true, reflection, nullptr);
  EXPECT_EQ(reflection.GetRecordCount(), 0);
  reflection.EndCollect();
  view->Release();
  display->EndFrame();
}

// Render-flag bit 2 sends an entity to the list with the pass's context; without it the entity goes as a
// shadow caster, with the list's own context and its light selection.
TEST_F(VisualEntityScene, RenderBitTwoPicksThePassContextOverTheCastersWay) {
  const Visual::CTemplateSet plain = Set({1, kNone, kNone, kNone, kNone});
  Visual::CEntityScene scene;
  // Both entities use the same set and differ in place and render flags; a difference in their
  // records beyond the node comes from the flag.
  CStaticEntity* with = Add(scene, plain, 1, {0, 0, -20}, false, CEntity::kRenderWithContext);
  CStaticEntity* without = Add(scene, plain, 2, {2, 0, -20}, false, 0);
  ResolveAndLoad();
  CDspView* view = MakeView();
  scene.Update(0.0f, 100, {view->GetFrustum()}, true);
  CDspContext pass;
  // The mode serves as a mark: a record whose context has mode 5 got the pass's context.
  pass.SetMode(5);
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  scene.AddToRenderList(view->GetFrustum(), false, list, &pass);
  ASSERT_EQ(list.GetRecordCount(), 2);
  // The order of the records is not assumed, so each one is matched to its entity by node.
  for (int i = 0; i < list.GetRecordCount(); ++i) {
    const CScnObjectRecord& r = list.GetRecord(i);
    const bool passContext = r.node == with->GetResource()->GetAllNodes()[0];
    ASSERT_TRUE(passContext || r.node == without->GetResource()->GetAllNodes()[0]);
    EXPECT_EQ(r.context.GetMode() == 5, passContext) << i;
    // The caster way asks for light selection in the record; with the pass's context that flag
    // stays off.
    EXPECT_EQ((r.flags & kScnRecordSelectLights) == 0, passContext) << i;
  }
  list.EndCollect();
  view->Release();
  display->EndFrame();
}

TEST_F(VisualEntityScene, TheTrieRebuildsOnlyWhenAllowedAndMarksChangeOnce) {
  const Visual::CTemplateSet plain = Set({1, kNone, kNone, kNone, kNone});
  Visual::CEntityScene scene;
  CStaticEntity* a = Add(scene, plain, 1, {0, 0, -20}, true);
  CStaticEntity* b = Add(scene, plain, 2, {0, 0, -30}, false);
  ResolveAndLoad();
  // The level load: "Frustums" with -2 and no cameras, then the warm-ups 0, 1, 2 (rebuild on 2).
  scene.Update(0.0f, 4294967294u, {}, false);
  CDspView* view = MakeView();
  const std::vector<CDspViewFrustum> one = {view->GetFrustum()};
  // The stamps go from 4294967294 to 0 and later from 2 to 100, so an update must accept a stamp
  // that is smaller than the last one or that skips values.
  scene.Update(0.0f, 0, one, false);
  scene.Update(0.0f, 1, one, false);
  EXPECT_EQ(scene.GetTrie(), nullptr);
  scene.Update(0.0f, 2, one, true);
  ASSERT_NE(scene.GetTrie(), nullptr);
  EXPECT_TRUE(Contains(scene.GetVisible(0), a));
  EXPECT_EQ(scene.GetLastStamp(0), 2u);
  scene.Update(0.0f, 100, one, true);
  EXPECT_TRUE(Contains(scene.GetVisible(0), a));

  // The rules refer to both: both become changeable, once.
  scene.MarkLogicEntities({1, 2, 2, 77});
  EXPECT_EQ(scene.GetChangeable(), Visual::CEntityScene::EntitySet({a, b}));
  EXPECT_TRUE(scene.GetTrieEntities().empty());
  scene.MarkLogicEntities({1});
  EXPECT_EQ(scene.GetChangeable().size(), 2u);

  // A changeable trie entity that moves makes the trie dirty; the rebuild waits for permission.
  const auto* trie = scene.GetTrie();
  CEntityMotion move;
  move.move[0] = 1.0f;
  a->PushAction(new CEntityActionRotMove(move, 0.0f));
  scene.Update(0.016f, 101, one, false);  // the entity moves in this update
  // The dirty flag is checked after this second update. Until a rebuild is allowed, the old trie
  // stays in use.
  scene.Update(0.016f, 102, one, false);
  EXPECT_TRUE(scene.IsTrieDirty());
  EXPECT_EQ(scene.GetTrie(), trie);
  scene.Update(0.016f, 103, one, true);
  EXPECT_FALSE(scene.IsTrieDirty());
  EXPECT_NE(scene.GetTrie(), trie);

  // Removing an entity in no set releases nothing.
  auto* stranger = new CStaticEntity(plain, At(0, 0, 0), 1, 0, true);
  // The stranger shares id 1 with an entity of the scene, so removal has to go by pointer. By id
  // it would drop the wrong entity, and a release here would free one the test still owns.
  scene.RemoveStaticEntity(stranger);
  EXPECT_EQ(stranger->GetRefCount(), 1);
  EXPECT_EQ(scene.FindStaticEntity(1), a);
  stranger->Release();
  view->Release();
  display->EndFrame();
}

TEST_F(VisualEntityScene, DrawDistancesDropOnlySmallFarEntities) {
  const Visual::CTemplateSet small = Set({6, kNone, kNone, kNone, kNone});
  // Add builds entities without physics, so this one has no instances and keeps the unit box with
  // size 2.
  const Visual::CTemplateSet large = Set({kNone, kNone, kNone, 4, kNone});
  const struct {
    bool enabled;
    bool small;
    float distance;
    bool seen;
  } cases[] = {{true, true, 10.0f, true},  {true, true, 34.9f, true},  {true, true, 35.1f, false},
               {true, true, 45.0f, false}, {true, false, 45.0f, true}, {true, false, 300.0f, true},
               {false, true, 300.0f, true}};
  CDspView* view = MakeView();
  // The far plane at 1000 keeps the entities at 300 inside the view, so a missing one was dropped
  // by the draw distance.
  view->SetNearFar(1.0f, 1000.0f);
  const std::vector<CDspViewFrustum> one = {view->GetFrustum()};
  // For size 0.5 the limit lies between 34.9 and 35.1. Size 2 is still seen at 45 and at 300, and
  // with the distances off even the small one is seen at 300.
  for (const auto& c : cases) {
    Visual::CEntityScene scene;
    Visual::CSystem::DrawDistances d;
    d.enabled = c.enabled;
    scene.SetDrawDistances(d);
    CStaticEntity* e = Add(scene, c.small ? small : large, 1, {0, 0, -c.distance}, true);
    ResolveAndLoad();
    scene.Update(0.0f, 100, one, true);
    ASSERT_EQ(scene.GetTrieEntities().size(), 1u);
    // The visibility expected below depends on the size, so a wrong size stops the test first.
    ASSERT_FLOAT_EQ(e->GetSize(), c.small ? 0.5f : 2.0f);
    EXPECT_EQ(Contains(scene.GetVisible(0), e), c.seen) << c.enabled << c.small << c.distance;
  }
  view->Release();
  display->EndFrame();
}

TEST_F(VisualEntityScene, RemovalLeavesTheVisibleListsAtOnce) {
  const Visual::CTemplateSet plain = Set({1, kNone, kNone, kNone, kNone});
  const Visual::CTemplateSet swaying = Set({1, 2, kNone, kNone, kNone});
  Visual::CEntityScene scene;
  CStaticEntity* t = Add(scene, plain, 1, {0, 0, -20}, true);
  CStaticEntity* c = Add(scene, swaying, 2, {0, 0, -25}, false);
  ResolveAndLoad();
  CDspView* view = MakeView();
  const std::vector<CDspViewFrustum> two = {view->GetFrustum(), view->GetFrustum()};
  scene.Update(0.0f, 100, two, true);
  ASSERT_EQ(scene.GetVisible(0).size(), 2u);
  // From here t must not be used. Both lists have to lose it within this call, since drawing may
  // follow before the next update and would reach a dead entity.
  scene.RemoveStaticEntity(t);  // the last reference: the entity dies here
  for (uint32_t v = 0; v < 2; ++v) EXPECT_EQ(scene.GetVisible(v), std::vector<CStaticEntity*>({c}));
  CScnList list(16);
  list.BeginFrame(*view, 0, 0);
  scene.AddToRenderList(view->GetFrustum(), false, list, nullptr);
  EXPECT_EQ(list.GetRecordCount(), 1);
  list.EndCollect();
  // A changeable entity the game lets go of leaves with the next update.
  c->SetFlag(CEntity::kRemove, true);
  // The entity's own Update returns false for kRemove, and the scene drops its reference then; c
  // is gone afterwards.
  scene.Update(0.0f, 101, two, true);
  EXPECT_EQ(scene.GetEntityCount(), 0u);
  EXPECT_TRUE(scene.GetVisible(0).empty());
  EXPECT_TRUE(scene.GetChangeable().empty());
  view->Release();
  display->EndFrame();
}
