// Arcs, throw angles, the grenade throw, reloading, jams and the route preview.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/logic/tactical/CPlayerActionJamming.h"
#include "game/logic/tactical/CPlayerActionReload.h"
#include "game/logic/tactical/CPlayerActionThrowGrenade.h"
#include "game/logic/tactical/Trajectory.h"
#include "game/logic/tests/ItemsScene.h"

namespace {

using namespace Logic::BK;
using LogicTest::CItemsScene;

// Pi / 180, to turn degrees into the radians that the throw functions take.
constexpr float kItemsDegree = 0.017453292f;

// Reads the character's events without removing them, so a test can ask about several types in
// turn.
bool ItemsHasEvent(const CPlayer& p, int32_t type) {
  for (const CCharacterEvent& e : p.GetCharacter().events.GetEvents())
    if (e.type == type) return true;
  return false;
}

TEST(itemsTrajectoryTest, UnreachableTargetsGiveNoArcAndShortArcsAreNeverFree) {
  CItemsScene s;
  // Filled beforehand to show that a failed build empties the arc instead of leaving old points in
  // it.
  std::vector<CMatVector3> arc{CMatVector3(1, 1, 1)};
  BuildTrajectory(arc, CMatVector3(10, 0, 10), CMatVector3(10, 50, 10), 0.7853982f);
  EXPECT_TRUE(arc.empty());
  EXPECT_FALSE(IsTrajectoryFree(arc));
  // Two points are too few to count as an arc, so the answer is false even with nothing in the
  // way.
  EXPECT_FALSE(IsTrajectoryFree({CMatVector3(0, 0, 0), CMatVector3(5, 0, 0)}));
  BuildTrajectory(arc, CMatVector3(10, 10, 10), CMatVector3(90, 10, 10), 0.7853982f);
  ASSERT_GT(arc.size(), 3u);
  // Both ends are compared exactly: the sampled arc must start and finish on the given points, not
  // merely near them.
  EXPECT_EQ(arc.front(), CMatVector3(10, 10, 10));
  EXPECT_EQ(arc.back(), CMatVector3(90, 10, 10));
  EXPECT_TRUE(IsTrajectoryFree(arc));
  // a hit at the arc's end does not block it, a wall on the way does
  s.Wall(CMatVector3(50, 5, 10), CMatVector3(1, 40, 20), 0);
  EXPECT_FALSE(IsTrajectoryFree(arc));
}

TEST(itemsTrajectoryTest, ThrowAnglesAreTriedLowFirstAndFallBackToFortyFive) {
  CItemsScene s;
  CPlayer* p = s.Soldier(1, 0, 20, 50);
  const CMatVector3 target(120, 0, 50);
  // The pose is taken once, before the walls go up, so the three results differ only through what
  // blocks the arcs.
  const CPlayerPose pose = LogicTest::CShootingScene::PoseToward(*p, target);
  // In the open the first angle tried, 45 degrees, is already free.
  EXPECT_NEAR(FindThrowAngle(pose, target), 45.0f * kItemsDegree, 1e-5f);
  // a ceiling over the throw keeps the high arcs out: the first free angle comes down in steps of 4
  s.Wall(CMatVector3(70, 35, 50), CMatVector3(40, 1, 40), 0);
  const float lowered = FindThrowAngle(pose, target) / kItemsDegree;
  EXPECT_LT(lowered, 45.0f);
  // The distance below 45 must be a multiple of 4, so 41 or 37 would pass and 40 would not.
  EXPECT_NEAR(std::fmod(45.0f - lowered, 4.0f), 0.0f, 1e-3f);
  // a wall in the way of every arc
  s.Wall(CMatVector3(40, 50, 50), CMatVector3(1, 200, 200), 0);
  // When every arc is blocked the result is 45 degrees again, the same as for a clear throw. A
  // caller cannot tell the two apart by the angle and has to test the arc itself.
  EXPECT_NEAR(FindThrowAngle(pose, target), 0.7853982f, 1e-6f);
}

// In each row the release comes before the end of the throw, as with 1.2 of 1.23 s, so the grenade
// leaves the hand while the action still runs. Stance 3 gives the same times near and far.
TEST(itemsThrowTest, DurationsAndReleaseByStanceAndDistance) {
  struct Case {
    int32_t stance;
    bool far;
    float duration, release;
  };
  for (const Case& c : {Case{0, false, 1.23f, 1.2f}, Case{1, true, 1.83f, 1.3f}, Case{2, false, 1.23f, 1.2f},
                        Case{2, true, 1.83f, 1.4f}, Case{3, false, 1.5f, 1.4f}, Case{3, true, 1.5f, 1.4f}}) {
    EXPECT_FLOAT_EQ(GetThrowDuration(c.stance, c.far), c.duration);
    EXPECT_FLOAT_EQ(GetThrowReleaseDelay(c.stance, c.far), c.release);
  }
  // The limit belongs to the far side: 99.9 is near and exactly 100 is far.
  EXPECT_FALSE(IsFarThrow(CMatVector3(0, 0, 0), CMatVector3(99.9f, 0, 0)));
  EXPECT_TRUE(IsFarThrow(CMatVector3(0, 0, 0), CMatVector3(100, 0, 0)));
}

// A soldier of Explosives 40 holding a grenade of the type.
struct CThrowFixture {
  // The skill is written into the definition before the soldier is made, so that he is created
  // with it.
  explicit CThrowFixture(int16_t grenade) {
    s.world.definition.values[CHARVAL_EXPLOSIVES] = 40;
    p = s.Soldier(1, 0, 30, 50);
    p->GetCharacter().inventory.SetSlot(CItemStack{grenade, 1, 0, 1}, SLOT_ITEM, 0);
  }
  // Runs the throw until its grenade appears; that grenade or null.
  CCombatItemGrenade* Throw(const CMatVector3& target, float elevation) {
    // The elevation is in radians. The loop below gives the action at most 200 * 0.05 = 10 s, so a
    // throw that never happens ends in null and not in an endless test.
    p->SetAction(new CPlayerActionThrowGrenade(*s.level, *p, p->GetPosition(), target, elevation));
    for (int i = 0; i < 200; ++i) {
      s.level->Update(0.05f);
      std::vector<CCombatItem*> g;
      s.level->GetCombatItemsOfKind(g, ITEMKIND_GRENADE);
      // Returning in the update that produced the grenade lets the caller read its fuse before any
      // of it has burnt in later updates.
      if (!g.empty()) return static_cast<CCombatItemGrenade*>(g[0]);
    }
    return nullptr;
  }
  CItemsScene s;
  CPlayer* p;
};

TEST(itemsThrowTest, TheFuseBurnsTheFlightAndWhatTheSkillLeaves) {
  CThrowFixture f(LogicTest::kItemsFrag);
  const CMatVector3 target(90, 0, 50);
  CCombatItemGrenade* g = f.Throw(target, 0.7853982f);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetGrenadeType(), GRENADE_FRAGMENTATION);
  EXPECT_EQ(g->GetItemId(), LogicTest::kItemsFrag);
  EXPECT_EQ(g->GetOwnerId(), 1);
  // Dividing the launch vector by 600 gives the velocity that GetFlightTime expects.
  const CMatVector3 v = g->GetLaunchVector() * (1.0f / 600.0f);
  // At Explosives 40 the skill leaves 2 s on top of the flight, so the grenade lands and then lies
  // for 2 s.
  EXPECT_NEAR(g->GetFuse(), GetFlightTime(g->GetItemPose().translation, v, target) + 2.0f, 1e-3f);
  EXPECT_TRUE(f.p->GetCharacter().inventory.GetSlotStack(SLOT_ITEM, 0).IsEmpty());
  const CWorldCharacterStatistics& st = f.p->GetCharacter().statistics;
  // Counter 1 goes up with the throw and 3 with this grenade type; 2 is the stun grenade's, as the
  // next test shows, and must stay 0.
  EXPECT_EQ(st.Get(1), 1);
  EXPECT_EQ(st.Get(3), 1);
  EXPECT_EQ(st.Get(2), 0);
}

TEST(itemsThrowTest, CountersByGrenadeType) {
  struct Case {
    int16_t item;
    int32_t counter;
  };
  for (const Case& c :
       {Case{LogicTest::kItemsSmoke, 4}, Case{LogicTest::kItemsStun, 2}, Case{LogicTest::kItemsTearGas, 5}}) {
    // A new fixture for each type starts the counters from zero.
    CThrowFixture f(c.item);
    ASSERT_NE(f.Throw(CMatVector3(90, 0, 50), 0.7853982f), nullptr);
    EXPECT_EQ(f.p->GetCharacter().statistics.Get(c.counter), 1) << c.item;
  }
}

TEST(itemsThrowTest, AThrowWithoutASolutionKeepsTheGrenade) {
  CThrowFixture f(LogicTest::kItemsFrag);
  // far above the soldier: a 5-degree arc never climbs there
  EXPECT_EQ(f.Throw(CMatVector3(40, 300, 50), 5.0f * kItemsDegree), nullptr);
  // Grenade and counter are touched only at the release, so a throw without a solution costs
  // nothing.
  EXPECT_EQ(f.p->GetCharacter().inventory.GetSlotStack(SLOT_ITEM, 0).charges, 1);
  EXPECT_EQ(f.p->GetCharacter().statistics.Get(1), 0);
}

TEST(itemsThrowTest, NoHandGrenadeNoThrow) {
  CThrowFixture f(LogicTest::kItemsMine);
  // Start is called directly, without SetAction, because the refusal has to show before any
  // update.
  CPlayerActionThrowGrenade action(*f.s.level, *f.p, f.p->GetPosition(), CMatVector3(90, 0, 50), 0.7853982f);
  EXPECT_EQ(action.Start(f.p->GetCharacter().events), ACTION_FAILED);
}

TEST(itemsReloadTest, MercenariesNeedRoundsOthersReloadAnyway) {
  for (int32_t side : {0, 2}) {
    CItemsScene s;
    CPlayer* p = s.Soldier(1, side, 30, 50, LogicTest::kCharRifle);
    CWorldCharacterInventory& inv = p->GetCharacter().inventory;
    // Backpack and ammunition slot are both emptied, so rounds found later can only come from the
    // reload itself.
    for (int32_t place = 0; place < CWorldCharacterInventory::kPlaceCount; ++place)
      inv.GetSlotStack(SLOT_BACKPACK + place, 0) = CItemStack{};
    inv.GetSlotStack(SLOT_AMMUNITION, 0) = CItemStack{};
    CPlayerActionReload reload(*s.level, *p);
    const int32_t r = reload.Start(p->GetCharacter().events);
    if (side == 0) {
      EXPECT_EQ(r, ACTION_FAILED);
      EXPECT_TRUE(ItemsHasEvent(*p, 6));
    } else {
      EXPECT_EQ(r, ACTION_RUNNING);
      // Side 2 is given rounds by Start, which is why it runs and raises no event 6.
      EXPECT_GE(inv.CountAmmunition(), 30);
      EXPECT_FALSE(ItemsHasEvent(*p, 6));
    }
  }
}

TEST(itemsReloadTest, AJamIsRemarkedOn) {
  CItemsScene s;
  CPlayer* p = s.Soldier(1, 0, 30, 50, LogicTest::kCharRifle);
  CPlayerActionJamming jam(*s.level, *p);
  EXPECT_EQ(jam.Start(p->GetCharacter().events), ACTION_RUNNING);
  // The event is raised by Start, before any time has passed.
  EXPECT_TRUE(ItemsHasEvent(*p, 42));
  EXPECT_FLOAT_EQ(jam.GetDuration(), 3.5f);
}

TEST(itemsPreviewTest, ASampleEverySevenUnitsFromIndexTwo) {
  CItemsScene s;
  CPathPreview preview;
  // Exactly 7 units make one segment, and the samples number one fewer than the segments, so there
  // are none.
  preview.Build({{CMatVector3(10, 0, 10), 0}, {CMatVector3(17, 0, 10), 0}}, &s.mesh);
  EXPECT_EQ(preview.GetStart(), CMatVector3(10, 0, 10));
  EXPECT_EQ(preview.GetSegmentCount(), 1);
  EXPECT_TRUE(preview.GetSamples().empty());
  preview.Build({{CMatVector3(10, 0, 10), 0}, {CMatVector3(40, 0, 10), 0}}, &s.mesh);
  // 30 / 7 = 4.29 is rounded up to 5 segments, with samples near x = 17, 24, 31 and 38 under the
  // indices 2 to 5.
  EXPECT_EQ(preview.GetSegmentCount(), 5);
  ASSERT_EQ(preview.GetSamples().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(preview.GetSamples()[i].index, static_cast<int32_t>(i) + 2);
    EXPECT_NEAR(preview.GetSamples()[i].position.x, 10.0f + 7.0f * static_cast<float>(i + 1), 0.5f);
    EXPECT_NEAR(preview.GetSamples()[i].yaw, 0.0f, 1e-4f);
  }
  // The same preview is built again from an empty route and must drop its old start and samples.
  preview.Build({}, &s.mesh);
  EXPECT_EQ(preview.GetStart(), CMatVector3());
  EXPECT_TRUE(preview.GetSamples().empty());
}

}  // namespace
