// The physic and animation instances and the template set: bodies only after the first placement, then
// moved with the instance; owner id and group reaching later bodies; the random clip and start; the five
// ids of a template set and its factory.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/physics/CPskActor.h"
#include "engine/scene/CAniAnimation.h"
#include "game/visual/CAnimation.h"
#include "game/visual/CAnimationTemplate.h"
#include "game/visual/CEffect.h"
#include "game/visual/CPhysic.h"
#include "game/visual/CPhysicTemplate.h"
#include "game/visual/CResource.h"
#include "game/visual/CTemplateSet.h"
#include "game/visual/tests/VisualFixture.h"
#include "platform/win32/WinCrt.h"

namespace {

// Checks how bodies, clips and template sets behave once loaded from small files written to disk.
// The fixture builds one package with a physics template and an animation template, and each test
// makes instances from them. Instances come first, then ResolveAndLoad supplies their assets, and
// only then are parts shown, placed or played. Body counts and poses are read back through the
// physics back end that the tests share.
class VisualEntityPhysic : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    WriteCookedMesh("deck.cpx");
    WriteClip("a.caf");
    WriteClip("b.caf");
    WriteClip("c.caf");
    // "default" names no file, so its body comes from the box shape set below, while "deck" takes
    // its body from the cooked mesh. The two parts thus cover both sources.
    CFmtTemplateRecord body = Record(1, "wall", {{"default", 0, {}}, {"deck", 0, {"deck.cpx"}}});
    body.bodyType = 0;
    body.shapes = {CFmtTemplateShape{0, "stone", {0, 0, 0}, {1, 2, 3}, {0, 0, 0}}};
    CFmtTemplatePackage package;
    CFmtTemplateGroup physicGroup, clipGroup;
    physicGroup.kind = 3;
    physicGroup.records = {body};
    clipGroup.kind = 1;
    // "idle" holds three clips so that a random choice can be told apart from the first one;
    // "none" is a known part without clips.
    clipGroup.records = {Record(2, "clips", {{"idle", 1, {"a.caf", "b.caf", "c.caf"}}, {"none", 1, {}}})};
    package.groups = {physicGroup, clipGroup};
    ASSERT_TRUE(Load(package));
    wall = templates->GetPhysicTemplate(1);
    clips = templates->GetAnimationTemplate(2);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(clips, nullptr);
  }
  size_t LiveActors() const {
    size_t n = 0;
    // Slots of the actor table can be empty, so the table size alone would not give the number of
    // live bodies.
    for (uint32_t i = 0; i < physics->GetActorTableSize(); ++i) n += physics->GetActorEntry(i) != nullptr;
    return n;
  }
  static CMatMatrix43 At(float x, float y, float z, float turn = 0.0f) {
    CMatMatrix43 m;
    m.rotation = CMatMatrix33::FromEulerAngles(0, turn, 0);
    m.translation = {x, y, z};
    return m;
  }

  Visual::CPhysicTemplate* wall = nullptr;
  Visual::CAnimationTemplate* clips = nullptr;
};

}  // namespace

TEST_F(VisualEntityPhysic, BodiesComeWithTheFirstPlacementAndFollowTheInstance) {
  const size_t before = LiveActors();
  {
    Visual::CPhysic p(wall);
    ResolveAndLoad();
    // Owner id and group are set while no body exists, so the instance has to keep them and apply
    // them to bodies it makes later.
    p.SetOwnerId(77);
    p.SetCollisionGroup(3);
    p.ActivatePart("default");
    EXPECT_TRUE(p.GetActors().empty());
    const CMatMatrix43 t = At(10, 0, 5, 1.5707964f);
    p.SetTransform(t);
    ASSERT_EQ(p.GetActors().size(), 1u);
    // This pointer serves to recognise the same body later. It must not be used after "deck"
    // replaces "default", as that body is then gone from the instance.
    CPskActor* actor = p.GetActors().begin()->second;
    EXPECT_EQ(actor->m_pose.translation, t.translation);
    EXPECT_EQ(actor->m_userId, 77);
    EXPECT_EQ(actor->GetGroup(), 3);
    const CMatMatrix43 u = At(-4, 1, 2);
    p.SetTransform(u);
    EXPECT_EQ(actor->m_pose.translation, u.translation);
    // A non-finite pose moves nothing.
    p.SetTransform(At(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    p.SetTransform(At(std::numeric_limits<float>::infinity(), 0, 0));
    EXPECT_EQ(actor->m_pose.translation, u.translation);
    // The shown part keeps its body; another part replaces it.
    p.ShowOnlyPart("default");
    EXPECT_EQ(p.GetActors().begin()->second, actor);
    p.ShowOnlyPart("deck");
    // The new body takes over the last accepted placement, (-4, 1, 2), and the stored owner id
    // without another call.
    ASSERT_EQ(p.GetActors().size(), 1u);
    EXPECT_EQ(p.GetActors().begin()->second->m_pose.translation, u.translation);
    EXPECT_EQ(p.GetActors().begin()->second->m_userId, 77);
    // Unlike ShowOnlyPart, this leaves the other parts alone: the count goes from 1 to 2, back to
    // 1 when "deck" is hidden, and an unknown name changes nothing.
    p.SetPartVisible("default", true);
    EXPECT_EQ(p.GetActors().size(), 2u);
    p.SetPartVisible("deck", false);
    EXPECT_EQ(p.GetActors().size(), 1u);
    p.SetPartVisible("missing", true);
    EXPECT_EQ(p.GetActors().size(), 1u);
  }
  EXPECT_EQ(LiveActors(), before);  // the destructor released every body
}

TEST_F(VisualEntityPhysic, ABodyMadeBeforeTheFirstPlacementIsPlacedByIt) {
  Visual::CPhysic p(wall);
  ResolveAndLoad();
  // Showing a part by this call makes its body at once, at the origin, whereas ActivatePart in the
  // test above left it until the placement.
  p.SetPartVisible("deck", true);
  ASSERT_EQ(p.GetActors().size(), 1u);
  EXPECT_EQ(p.GetActors().begin()->second->m_pose.translation, CMatVector3(0, 0, 0));
  p.SetTransform(At(8, 0, 8));
  EXPECT_EQ(p.GetActors().begin()->second->m_pose.translation, CMatVector3(8, 0, 8));
  EXPECT_FALSE(p.IsPending());
  // With no part named before the first placement no other body is made.
  Visual::CPhysic q(wall);
  q.SetTransform(At(1, 1, 1));
  EXPECT_TRUE(q.GetActors().empty());
}

TEST_F(VisualEntityPhysic, ARandomClipStartsAtARandomHundredth) {
  Visual::CAnimation a(clips);
  ResolveAndLoad();
  // The first draw picks the clip, 41 % 3 = 2, and the second the start, 18467 % 100 = 67. Another
  // draw between the seed and PlayPart would shift both.
  Win32::srand(1);  // 41, 18467, ...
  ASSERT_TRUE(a.PlayPart("idle", false, 0.0f, true));
  std::vector<CAniAnimation*> third;
  ASSERT_EQ(clips->GetPartAnimation(clips->FindPartIndex("idle"), third, 2), 1);
  EXPECT_EQ(a.GetPlayback().clip, third[0]);
  const float length = third[0]->GetClipDuration();
  // With a zero length both sides of the next check would be zero and it would pass for any phase.
  ASSERT_GT(length, 0.0f);
  EXPECT_NEAR(a.GetPlayback().phase * length, 67 * 0.0099999998f * length, 1e-5f);
  // No clip: false, the playback untouched.
  Visual::CAnimation b(clips);
  EXPECT_FALSE(b.PlayPart("none", false, 0.0f, true));
  EXPECT_FALSE(b.PlayPart("missing", false, 0.0f, false));
  EXPECT_EQ(b.GetPlayback().clip, nullptr);
  EXPECT_EQ(b.PickAnimation("missing"), nullptr);
}

TEST_F(VisualEntityPhysic, TemplateSetsResolveTheirIdsAndMakeTheInstances) {
  const struct {
    // Slot order is resource, animation, effect, physic, second resource. In the first case 2
    // finds the clips in slot 1 and 1 finds the wall in slot 3.
    uint32_t ids[5];
    bool resource, animation, effect, physic, second;
  } cases[] = {
      {{0xFFFFFFFF, 2, 0xFFFFFFFF, 1, 0xFFFFFFFF}, false, true, false, true, false},
      {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFF}, false, false, false, true, false},
      {{9, 1, 9, 2, 9}, false, false, false, false, false},  // ids of the wrong kind or none
  };
  for (const auto& c : cases) {
    CBaseMemoryStreamOut out;
    for (uint32_t id : c.ids) out << id;
    CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
    Visual::CTemplateSet set;
    ASSERT_TRUE(set.Read(*templates, in));
    // The raw id is kept even when it resolves to no template, and such an id does not make Read
    // fail.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(set.GetId(i), c.ids[i]);
    Visual::CResource* r = set.CreateResource(5);
    Visual::CAnimation* a = set.CreateAnimation(5);
    Visual::CTemplateInstance* e = set.CreateEffect(5);
    Visual::CPhysic* p = set.CreatePhysic(5);
    Visual::CResource* s = set.CreateSecondResource(5);
    EXPECT_EQ(r != nullptr, c.resource);
    EXPECT_EQ(a != nullptr, c.animation);
    EXPECT_EQ(e != nullptr, c.effect);
    EXPECT_EQ(p != nullptr, c.physic);
    EXPECT_EQ(s != nullptr, c.second);
    // The caller owns what the Create calls return; deleting the null ones does nothing.
    delete r;
    delete a;
    delete e;
    delete p;
    delete s;
  }
  // A cut record reads nothing.
  const uint8_t cut[19] = {};
  // A whole record is five 4-byte ids, 20 bytes; the lengths tried here run from 0 to 18.
  for (uint32_t n = 0; n < sizeof(cut); ++n) {
    CBaseMemoryStreamIn in(cut, n, false, false);
    Visual::CTemplateSet set;
    EXPECT_FALSE(set.Read(*templates, in)) << n;
    EXPECT_EQ(set.GetPhysicTemplate(), nullptr);
  }
}
