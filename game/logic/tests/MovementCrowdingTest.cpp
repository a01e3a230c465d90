// Crowding on real crowd agents: the stuck test, the blocker and its make-way requests, the Goto's limits,
// ageing, the side step and the make-way excursion of a mercenary's control.
#include <gtest/gtest.h>

#include <sstream>

#include "game/logic/ai/CArmy.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/MovementScene.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// A corridor one agent wide along x (6 units for agents of radius 3): no soldier passes another in it.
CNavBuild MovementCorridor() {
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 47, 200, 0, 53));
  return build;
}

// Parses a scene text into a nav build. A bad text is reported through EXPECT_TRUE with the
// reader's message and does not stop the test here, so callers assert meshLoaded afterwards. The
// settings the reader fills are dropped.
CNavBuild MovementSceneText(const std::string& text) {
  CNavBuild build;
  CNavBuildSettings settings;
  std::istringstream in(text);
  std::string error;
  EXPECT_TRUE(ReadNavBuildScene(in, build, settings, error)) << error;
  return build;
}

// A soldier without a crowd agent, standing where it is put.
CPlayer* MovementStandIn(LogicTest::CTacticalTestLevel& t, int32_t id, float x, float z) {
  t.definitions.push_back(t.world.definition);
  t.definitions.back().name = "Stand-in " + std::to_string(id);
  t.characters.push_back(t.world.Make(t.definitions.back()));
  t.characters.back()->playerId = id;
  CPlacement at;
  at.position = CMatVector3(x, 0, z);
  auto* p = new CPlayer(*t.level, at, nullptr, t.characters.back().get());
  t.level->AddPlayer(p);
  return p;
}

// Returns null when the walker holds no record of that soldier. The pointer leads into the
// walker's own list, so the tests look it up again after a frame instead of keeping it.
const CBlockingRecord* MovementRecordOf(const CPlayer& walker, int32_t id) {
  for (const CBlockingRecord& r : walker.GetCrowding().GetBlockingRecords())
    if (r.playerId == id) return &r;
  return nullptr;
}

}  // namespace

TEST(movementCrowdingTest, ASoldierWalkingFreelyIsNeverStuck) {
  CMovementScene s;
  CPlayer* p = s.t.Spawn(1, 0, 20, 50);
  s.t.Spawn(2, 0, 100, 80);  // a bystander well off the way
  s.Goto(*p, 180.0f, 50.0f);
  float longest = 0.0f;
  for (int i = 0; i < 60 * 3 && p->GetAction(); ++i) {
    s.Frame();
    EXPECT_FALSE(p->GetCrowding().IsStuck()) << "frame " << i;
    EXPECT_TRUE(p->GetCrowding().GetBlockingRecords().empty());
    longest = std::max(longest, p->GetCrowding().GetHistoryTime());
  }
  // The two bounds pin the window from both sides: the history must grow past 1 s, yet may
  // overshoot it by less than two steps.
  EXPECT_GT(longest, 1.0f);
  EXPECT_LT(longest, 1.0f + 2.0f * LogicTest::kMovementStep) << "a window of one second";
  // Dropping the action ends the walk, but the history is cleared by the next update, hence the
  // one frame before the check.
  p->SetAction(nullptr);
  s.Frames(1);
  EXPECT_EQ(p->GetCrowding().GetHistoryTime(), 0.0f) << "the history goes with the walk";
}

// Runs the same blocked walk for two sides because the patience differs: the Goto of side 0 lasts
// 3.5 s behind the blocker, that of side 2 only 1.3 s. The corridor leaves no way round, so giving
// up is the one way the walk can end.
TEST(movementCrowdingTest, BehindAStandingAgentTheWalkerIsStuckAsksForWayAndGivesUpAfterItsSidesLimit) {
  for (int32_t side : {0, 2}) {
    CMovementScene s(MovementCorridor());
    ASSERT_TRUE(s.t.meshLoaded);
    CPlayer* blocker = s.t.Spawn(2, side, 100, 50);
    CPlayer* walker = s.t.Spawn(1, side, 40, 50);
    ASSERT_NE(s.Goto(*walker, 180.0f, 50.0f), nullptr);
    // The walk is known by its kind: an action made after it ends may take its address.
    const auto walking = [walker] {
      return dynamic_cast<CPlayerActionGoto*>(walker->GetAction()) != nullptr;
    };
    // One wrong frame flips either request flag for good. Without a single record both would keep
    // their passing values, which is why stuck is checked as well.
    bool stuck = false, requestBeforeTime = false, requestEveryStep = true;
    float lastBlocked = 0.0f;
    int frames = 0;
    while (walking() && frames < 60 * 10) {
      // Requests are wiped before the frame, so one found afterwards was made in that very frame
      // and is not a leftover.
      blocker->GetCrowding().ClearMakeWayRequests();
      s.Frame();
      ++frames;
      const CBlockingRecord* r = MovementRecordOf(*walker, 2);
      if (!r) continue;
      stuck = stuck || walker->GetCrowding().IsStuck();
      const bool asked = blocker->GetCrowding().HasMakeWayRequestFrom(1);
      // At a blocked time of up to 0.2 s there must be no request yet; beyond it the request has
      // to be renewed in every frame.
      if (r->blockedTime <= 0.2f)
        requestBeforeTime = requestBeforeTime || asked;
      else
        requestEveryStep = requestEveryStep && asked;
      // Keeps the last time seen, since the record may be gone once the walk has ended.
      lastBlocked = r->blockedTime;
    }
    ASSERT_FALSE(walking()) << "side " << side << ": the Goto gave up";
    EXPECT_TRUE(stuck);
    EXPECT_FALSE(requestBeforeTime);
    EXPECT_TRUE(requestEveryStep);
    // Blocked time grows in whole steps, so the Goto can end only shortly after its limit. For
    // side 0 the last value must lie above 3.5 s and no more than one and a half steps past it.
    const float limit = side == 0 ? 3.5f : 1.3f;
    EXPECT_GT(lastBlocked, limit) << "side " << side;
    EXPECT_LE(lastBlocked, limit + 1.5f * LogicTest::kMovementStep) << "side " << side;
    EXPECT_LT(walker->GetPosition().x, blocker->GetPosition().x) << "still behind";
    const auto& requests = blocker->GetCrowding().GetMakeWayRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_GT(requests[0].direction.x, 0.9f) << "the walker's way";
  }
}

// Seen from (50, 50), nearer is 5.1 units away and ahead 8.5, so nearer wins by distance as well
// as by angle. The candidate beside has a dot product of 0 with east, which the strict limit shuts
// out.
TEST(movementCrowdingTest, TheBlockerIsTheNeighbourNearestTheWalkStrictlyInsideNinetyDegrees) {
  CMovementScene s;
  CPlayer* ahead = MovementStandIn(s.t, 2, 58, 53);   // about 20 degrees off
  CPlayer* nearer = MovementStandIn(s.t, 3, 55, 49);  // about 11 degrees off
  CPlayer* beside = MovementStandIn(s.t, 4, 50, 56);  // exactly 90 degrees
  CPlayer* behind = MovementStandIn(s.t, 5, 45, 50);
  const CMatVector3 at(50, 0, 50), east(1, 0, 0);
  EXPECT_EQ(CPlayerCrowding::ChooseBlocker(at, east, {ahead, nearer, beside, behind}), nearer);
  EXPECT_EQ(CPlayerCrowding::ChooseBlocker(at, east, {ahead, beside}), ahead);
  EXPECT_EQ(CPlayerCrowding::ChooseBlocker(at, east, {beside}), nullptr);
  EXPECT_EQ(CPlayerCrowding::ChooseBlocker(at, east, {beside, behind}), nullptr);
  // With the walk turned north, the soldier beside is straight ahead, and the one behind, due
  // west, is now the one at exactly 90 degrees.
  EXPECT_EQ(CPlayerCrowding::ChooseBlocker(at, CMatVector3(0, 0, 1), {beside, behind}), beside);
  EXPECT_EQ(CPlayerCrowding::ChooseBlocker(at, east, {}), nullptr);
}

TEST(movementCrowdingTest, AnUnrefreshedBlockingRecordGoesAfterElevenFurtherSteps) {
  CMovementScene s;
  CPlayer* walker = s.t.Spawn(1, 2, 40, 50);
  MovementStandIn(s.t, 2, 46, 50);
  s.Goto(*walker, 180.0f, 50.0f);
  s.Frame();
  walker->GetAgent()->SetMaxSpeed(0.05f);  // walking, but hardly getting anywhere
  int frames = 0;
  while (!MovementRecordOf(*walker, 2) && frames < 200) {
    s.Frame();
    ++frames;
  }
  ASSERT_NE(MovementRecordOf(*walker, 2), nullptr);
  // With the blocker gone nothing refreshes its record, while the low speed keeps the walker
  // stuck. The record thus has to go by its age and not because the walk came free.
  s.t.level->RemovePlayer(2);
  s.Frames(10);
  ASSERT_TRUE(walker->GetCrowding().IsStuck());
  EXPECT_NE(MovementRecordOf(*walker, 2), nullptr) << "ten steps on";
  s.Frame();
  EXPECT_EQ(MovementRecordOf(*walker, 2), nullptr) << "the eleventh removes it";
}

// The repeated request updates its entry in place: requester 7 stays first, ahead of 8, and its
// direction turns from east to west.
TEST(movementCrowdingTest, ASecondRequestFromOneRequesterKeepsOneWithTheNewerDirection) {
  CPlayerCrowding c;
  c.AddMakeWayRequest(7, CMatVector3(1, 0, 0));
  c.AddMakeWayRequest(8, CMatVector3(0, 0, 1));
  c.AddMakeWayRequest(7, CMatVector3(-1, 0, 0));
  ASSERT_EQ(c.GetMakeWayRequests().size(), 2u);
  EXPECT_EQ(c.GetMakeWayRequests()[0].requesterId, 7);
  EXPECT_EQ(c.GetMakeWayRequests()[0].direction.x, -1.0f);
  EXPECT_TRUE(c.HasMakeWayRequestFrom(8));
  c.ClearMakeWayRequests();
  EXPECT_FALSE(c.HasMakeWayRequestFrom(7));
}

// Each case adds one wall and so closes one more candidate. The requester at z 49 passes south of
// P at z 50, which puts P on the north side. The full steps are 10 units long: (100, 60), then
// (100, 40), then (110, 50). With all three closed, a short diagonal of 0.75 east and 0.75 south
// is left.
TEST(movementCrowdingTest, TheSideStepTakesTheFirstCandidateTheWallsLeaveFree) {
  // The requester walks east past P = (100, 50) from the west; P's side is north (z up), so the first
  // candidate steps on north, the second south, the third ahead, then the short ones.
  const struct {
    const char* walls;
    float x, z;
  } cases[] = {
      {"", 100, 60},
      {"box 90 0 54 110 20 56 1 solid\n", 100, 40},
      {"box 90 0 54 110 20 56 1 solid\nbox 90 0 44 110 20 46 1 solid\n", 110, 50},
      {"box 90 0 54 110 20 56 1 solid\nbox 90 0 44 110 20 46 1 solid\nbox 103 0 40 105 20 60 1 solid\n",
       100.75f, 49.25f},
  };
  for (const auto& c : cases) {
    CMovementScene s(MovementSceneText(std::string("box 0 -1 0 200 0 100\n") + c.walls));
    ASSERT_TRUE(s.t.meshLoaded);
    MovementStandIn(s.t, 2, 80, 49);
    CMakeWayRequest request{2, CMatVector3(1, 0, 0), 0};
    CMatVector3 aside;
    ASSERT_TRUE(CPlayerCrowding().FindSideStep(*s.t.level, request, CMatVector3(100, 0, 50), aside))
        << c.walls;
    EXPECT_NEAR(aside.x, c.x, 1e-3f) << c.walls;
    EXPECT_NEAR(aside.z, c.z, 1e-3f) << c.walls;
  }
  CMovementScene s;
  CMatVector3 aside;
  // The floor is open here, so the search fails only because no player 9 is in the level: the step
  // is worked out from the requester's position.
  EXPECT_FALSE(CPlayerCrowding().FindSideStep(*s.t.level, {9, CMatVector3(1, 0, 0), 0},
                                              CMatVector3(100, 0, 50), aside))
      << "a requester that is gone";
}

TEST(movementCrowdingTest, AMercenaryStepsAsideAndBackForAnotherMercenaryOnly) {
  CMovementScene s;
  CArmy army(s.t.world.random, "");
  CPlayer* stander = s.t.Spawn(3, 0, 100, 50);
  CPlayer* merc = s.t.Spawn(1, 0, 80, 50);
  CPlayer* enemy = s.t.Spawn(2, 2, 80, 40);
  CPlayerControlLocal* control = army.AddLocalControl(*stander, *s.t.level, 0);
  stander->GetCrowding().AddMakeWayRequest(enemy->GetId(), CMatVector3(1, 0, 0));
  control->Update(LogicTest::kMovementStep, *s.t.level);
  EXPECT_FALSE(control->IsMakingWay()) << "only a mercenary's request counts";
  // The enemy's request is removed first, so what follows can come only from the mercenary's.
  stander->GetCrowding().ClearMakeWayRequests();
  stander->GetCrowding().AddMakeWayRequest(merc->GetId(), CMatVector3(1, 0, 0));
  const CMatVector3 home = stander->GetPosition();
  float farthest = 0.0f;
  bool started = false;
  for (int i = 0; i < 60 * 8; ++i) {
    // The army updates its controls before the frame moves the soldiers, and started is read in
    // between, so an excursion begun in this update is seen at once.
    army.Update(false, LogicTest::kMovementStep, s.t.level.get());
    started = started || control->IsMakingWay();
    s.Frame();
    farthest = std::max(farthest, LogicTest::HorizontalDistance(stander->GetPosition(), home));
    // Waits for the way back too: the excursion must have begun and ended, with no action running
    // and no command queued. The loop gives up after 480 frames.
    if (started && !control->IsMakingWay() && !stander->GetAction() && control->GetQueue().empty()) break;
  }
  EXPECT_TRUE(started);
  EXPECT_FALSE(control->IsMakingWay()) << "the excursion ended";
  EXPECT_GT(farthest, 7.0f) << "stepped aside";
  EXPECT_LT(LogicTest::HorizontalDistance(stander->GetPosition(), home), 3.0f) << "and back";
  EXPECT_TRUE(stander->GetCrowding().GetMakeWayRequests().empty());
}

TEST(movementCrowdingTest, OfTwoMercenariesAskingEachOtherTheOneWhoseRequesterHasTheSmallerIdWaits) {
  CMovementScene s;
  CArmy army(s.t.world.random, "");
  CPlayer* first = s.t.Spawn(1, 0, 100, 50);
  CPlayer* second = s.t.Spawn(2, 0, 106, 50);
  CPlayerControlLocal* firstControl = army.AddLocalControl(*first, *s.t.level, 0);
  CPlayerControlLocal* secondControl = army.AddLocalControl(*second, *s.t.level, 0);
  first->GetCrowding().AddMakeWayRequest(2, CMatVector3(-1, 0, 0));
  second->GetCrowding().AddMakeWayRequest(1, CMatVector3(1, 0, 0));
  // The second is updated first, so it waits because of the ids and not because the first is
  // already making way. Its requester is 1, below its own id 2; the first, asked by 2, has the
  // smaller id itself and moves.
  secondControl->Update(LogicTest::kMovementStep, *s.t.level);
  firstControl->Update(LogicTest::kMovementStep, *s.t.level);
  EXPECT_FALSE(secondControl->IsMakingWay()) << "its requester, 1, has the smaller id";
  EXPECT_TRUE(firstControl->IsMakingWay());
}
