// Selections, squads, group moves and command links on a scene with real mesh and crowd.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/navigation/NavigationFunctions.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/ai/CSquadFormation.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCommandLinks.h"
#include "game/logic/tactical/CPlayerAction.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSelection.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tests/MovementScene.h"

using Logic::BK::CHARFLAG_DEAD;
using Logic::BK::CHARFLAG_DYING;
using Logic::BK::CPlayer;
using Logic::BK::CPlayerControl;
using Logic::BK::CPlayerControlLocal;
using Logic::BK::CPlayerSelection;
using Logic::BK::CPlayerSquadManager;

namespace {

// Puts soldiers with their controls on the test level and checks how they are selected, grouped
// into squads, sent off together and linked to start together. The derived fixtures add a squad
// manager for group moves and a table of links for linked commands. Add makes a soldier and his
// control at once, and All hands the controls on as the plain pointers the tested classes take.
class actionsSquadTest : public ::testing::Test {
 protected:
  explicit actionsSquadTest(const CNavBuild& build = NavTest::TestLevel(false)) : scene(build) {}
  // A squad of -1 means unassigned. The returned pointer stays good when more are added, since the
  // vector holds the controls by pointer.
  CPlayerControlLocal* Add(int32_t id, float x, float z, int32_t squad = -1) {
    CPlayer* p = scene.t.Spawn(id, 0, x, z);
    controls.push_back(std::make_unique<CPlayerControlLocal>(*scene.t.level, *p));
    controls.back()->SetSquadIndex(squad);
    return controls.back().get();
  }
  // In the order of adding, which the expected slots and destinations rely on.
  std::vector<CPlayerControl*> All() const {
    std::vector<CPlayerControl*> out;
    for (const auto& c : controls) out.push_back(c.get());
    return out;
  }

  LogicTest::CMovementScene scene;
  // Declared after scene and so destroyed before it, while the level and the soldiers the controls
  // were built on still stand.
  std::vector<std::unique_ptr<CPlayerControlLocal>> controls;
};

TEST_F(actionsSquadTest, SelectionTakesSixAndTheUnconsciousButNotTheDead) {
  CPlayerSelection sel;
  // Seven are offered; the seventh is turned away and the first six stay.
  for (int i = 0; i < 7; ++i) sel.Add(Add(i + 1, 10.0f + 5.0f * static_cast<float>(i), 20), false);
  EXPECT_EQ(sel.GetCount(), 6u);
  EXPECT_FALSE(sel.ContainsId(7));

  CPlayerSelection two;
  CPlayerControlLocal* out = controls[0].get();
  CPlayerControlLocal* dead = controls[1].get();
  out->GetPlayer().GetCharacter().flags |= CHARFLAG_DYING;
  dead->GetPlayer().GetCharacter().flags |= CHARFLAG_DEAD;
  two.Add(out, false);
  two.Add(dead, false);
  // Adding a member again does not list him twice.
  two.Add(out, true);
  EXPECT_EQ(two.GetCount(), 1u);
  // The only member is unconscious: he may be selected but cannot act.
  EXPECT_EQ(two.GetFirstAble(), nullptr);
  // With true the soldier goes to the front, ahead of those already selected.
  two.Add(controls[2].get(), true);
  EXPECT_EQ(two.GetFirst(), controls[2].get());
  two.Toggle(controls[2].get());
  EXPECT_FALSE(two.ContainsId(3));

  CPlayerSelection all;
  // Stricter than Add: it passes over the unconscious as well as the dead.
  all.SelectAll(All());
  EXPECT_EQ(all.GetCount(), 5u);  // seven, less the unconscious and the dead one
  EXPECT_TRUE(all.Contains(controls[6]->GetPlayer()));
}

TEST_F(actionsSquadTest, SquadIndicesAndUnassignedControlsFormSquads) {
  Add(1, 10, 20, 0);
  Add(2, 15, 20, 0);
  Add(3, 20, 20, 2);
  Add(4, 25, 20, -1);
  Add(5, 30, 20, -1);
  CPlayerSquadManager squads;
  // Takes the controls that name a squad; the call after it handles those still at -1. The new
  // squad gets index 3, past the highest in use, and the gap at 1 stays open.
  squads.AssignToSquads(All());
  squads.CreateSquadsForUnassigned(All());
  ASSERT_EQ(squads.GetSquadCount(), 3u);
  EXPECT_EQ(squads.GetSquad(0)->members.GetCount(), 2u);
  EXPECT_EQ(squads.GetSquad(2)->members.GetCount(), 1u);
  EXPECT_EQ(squads.GetSquad(3)->members.GetCount(), 2u);
  // The new index is written back to the control, so a later rebuild finds him the same squad.
  EXPECT_EQ(controls[4]->GetSquadIndex(), 3);
  EXPECT_EQ(squads.FindSquadOfPlayer(4), squads.GetSquad(3));
  // An index and a position differ here: squads 0, 2 and 3 stand at positions 0, 1 and 2.
  EXPECT_EQ(squads.IndexOfSquad(squads.GetSquad(3)), 2);
  EXPECT_EQ(squads.GetSquadAt(1), squads.GetSquad(2));
  EXPECT_EQ(squads.FindSquadOfPlayer(9), nullptr);
}

TEST_F(actionsSquadTest, SeventhUnassignedOpensTheNextSquadAndARebuildListsNobodyTwice) {
  for (int i = 0; i < 7; ++i) Add(i + 1, 10.0f + 5.0f * static_cast<float>(i), 20);
  CPlayerSquadManager squads;
  squads.CreateSquadsForUnassigned(All());
  EXPECT_EQ(squads.GetSquad(0)->members.GetCount(), 6u);
  EXPECT_EQ(squads.GetSquad(1)->members.GetCount(), 1u);
  // The controls carry their indices by now, so this rebuilds the same squads. Members left over
  // from before would show as higher counts.
  squads.AssignToSquads(All());
  EXPECT_EQ(squads.GetSquad(0)->members.GetCount(), 6u);
  EXPECT_EQ(squads.GetSquad(1)->members.GetCount(), 1u);
}

TEST_F(actionsSquadTest, AnUnconsciousSoldierLeavesTheSelectionButStaysAMember) {
  CPlayerControlLocal* a = Add(1, 10, 20, 0);
  Add(2, 15, 20, 0);
  CPlayerSquadManager squads;
  squads.AssignToSquads(All());
  // Both are selected while still able; the flag comes afterwards, so it is Update that has to
  // drop him.
  squads.GetSquad(0)->selection.SelectAll(All());
  a->GetPlayer().GetCharacter().flags |= CHARFLAG_DYING;
  // Prunes the selection only. Membership is left alone, so he still belongs to the squad.
  squads.Update(0.0f, nullptr);
  EXPECT_EQ(squads.GetSquad(0)->selection.GetCount(), 1u);
  EXPECT_EQ(squads.GetSquad(0)->members.GetCount(), 2u);
}

// Destinations for n soldiers standing at the left end of the floor.
class actionsGroupMoveTest : public actionsSquadTest {
 protected:
  // Adds soldiers until there are n, at x 5 and z 5, 9, 13 and so on, and orders the first n.
  // Those from earlier calls are used again.
  bool Compute(size_t n, const CMatVector3& target, std::vector<CMatVector3>& out) {
    while (controls.size() < n)
      Add(static_cast<int32_t>(controls.size()) + 1, 5.0f, 5.0f + 4.0f * controls.size());
    // Every call goes back to the scene's mesh, so a test with a mesh of its own must set it after
    // Compute.
    squads.SetNavMesh(&scene.t.mesh);
    std::vector<CPlayerControl*> soldiers = All();
    soldiers.resize(n);
    return squads.ComputeGroupDestinations(soldiers, target, false, out);
  }
  CPlayerSquadManager squads;
};

// The level's mesh whose wall query fails (with a wild distance) or finds no wall within the radius.
class CWallQueryMesh : public Navigation::CNavMeshRECAST {
 public:
  // Mode 0 behaves as the plain mesh, 1 fails the wall query, 2 finds no wall and also no point
  // for a click on the block, and 3 fails only that click.
  CWallQueryMesh() : CNavMeshRECAST("wall query") {}
  bool FindNearestPoint(CMatVector3& position, uint32_t& ref, int filterClass,
                        const CMatVector3& halfExtents) override {
    // Only the tall search box past x 90 fails; lookups with a smaller box still find the floor
    // there.
    if (mode >= 2 && position.x > 90.0f && halfExtents.y > 50.0f)
      return false;  // the wide box: the click's own box
    return CNavMeshRECAST::FindNearestPoint(position, ref, filterClass, halfExtents);
  }
  bool GetDistanceToWall(const CMatVector3& position, float& distance, CMatVector3& hit, CMatVector3& normal,
                         float radius, int filterClass) override {
    if (mode == 0 || mode == 3)
      return CNavMeshRECAST::GetDistanceToWall(position, distance, hit, normal, radius, filterClass);
    if (mode == 1) {
      // The huge distance comes with a false result, so a caller that used it regardless would
      // take the room for endless.
      distance = 1e30f;
      return false;
    }
    // No wall within reach: the query succeeds with the full radius as distance and no normal to
    // line up along.
    distance = radius;
    normal = CMatVector3(0, 0, 0);
    return true;
  }
  int mode = 0;
};

TEST_F(actionsGroupMoveTest, OneGoesToTheSnappedPointAndTwoSpreadAlongTheDiagonals) {
  std::vector<CMatVector3> out;
  // The click is 3 above the floor; the destination must lie on it.
  ASSERT_TRUE(Compute(1, CMatVector3(40, 3, 50), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].x, 40.0f, 0.01f);
  EXPECT_NEAR(out[0].z, 50.0f, 0.01f);
  EXPECT_NEAR(out[0].y, 0.0f, 0.5f);

  ASSERT_TRUE(Compute(2, CMatVector3(40, 0, 50), out));
  ASSERT_EQ(out.size(), 2u);
  // 10.6066 is 15 / sqrt(2): the two stand 15 from the target on opposite sides, 30 apart along
  // the diagonal.
  EXPECT_NEAR(out[0].x, 40.0f + 10.6066f, 0.05f);
  EXPECT_NEAR(out[0].z, 50.0f + 10.6066f, 0.05f);
  EXPECT_NEAR(out[1].x, 40.0f - 10.6066f, 0.05f);
  EXPECT_NEAR(out[1].z, 50.0f - 10.6066f, 0.05f);
}

TEST_F(actionsGroupMoveTest, NoRoomFallsBackToTheGridAndAnIslandOrdersNobody) {
  std::vector<CMatVector3> out;
  // Next to the block the formation of six does not fit: grid points 8.5 apart around the point.
  ASSERT_TRUE(Compute(6, CMatVector3(84, 0, 30), out));
  ASSERT_EQ(out.size(), 6u);
  EXPECT_NEAR(out[0].x, 90.0f, 0.05f);  // 92.5 lies on the block: snapped to its foot
  // 84 - 8.5 = 75.5. In the same way the two z values are 30 + 8.5 and 30 - 8.5.
  EXPECT_NEAR(out[1].x, 75.5f, 0.05f);
  EXPECT_NEAR(out[2].z, 38.5f, 0.05f);
  EXPECT_NEAR(out[5].z, 21.5f, 0.05f);

  CPlayerSelection sel;
  sel.SelectAll(All());
  // No way leads to the island, so the order is refused as a whole: no formation is made and no
  // queue is touched.
  EXPECT_FALSE(squads.OrderGroupMove(sel, CMatVector3(320, 0, 20), false));
  EXPECT_TRUE(squads.GetFormations().empty());
  for (const auto& c : controls) EXPECT_TRUE(c->GetQueue().empty());
}

TEST_F(actionsGroupMoveTest, AClickOnTheWallLinesThemUpAlongIt) {
  // The same level as the scene's, built and loaded a second time, so the changed mesh has the
  // geometry the soldiers stand on.
  const std::vector<uint8_t> bytes = NavTest::TestLevel(false).BuildNavigationFile(CNavBuildSettings());
  CWallQueryMesh mesh;
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(mesh.Load(in, "", 0));
  // The click counts as off the floor while the wall query works, which leads to the line along
  // the wall.
  mesh.mode = 3;
  std::vector<CMatVector3> out;
  // Called for the first soldier and for setting up; its destination is not used.
  ASSERT_TRUE(Compute(1, CMatVector3(40, 0, 50), out));
  Add(2, 5, 10);
  Add(3, 5, 15);
  squads.SetNavMesh(&mesh);
  ASSERT_TRUE(squads.ComputeGroupDestinations(All(), CMatVector3(92, 0, 30), false, out));
  ASSERT_EQ(out.size(), 3u);
  // The click is 2 inside the block, whose face is at x 90; all three must end up in front of it.
  for (const CMatVector3& d : out) EXPECT_LT(d.x, 90.5f);
  // The first stands in the middle, and the others 8.5 from him along the wall. Which one takes
  // which side is left open.
  EXPECT_NEAR(std::fabs(out[1].z - out[0].z), 8.5f, 0.3f);
  EXPECT_NEAR(std::fabs(out[2].z - out[0].z), 8.5f, 0.3f);
}

TEST_F(actionsGroupMoveTest, AGroupMoveGivesEachSoldierTheWaitAndThenItsOwnGoto) {
  std::vector<CMatVector3> out;
  // Computes the expected destinations in advance for the same target and soldiers.
  ASSERT_TRUE(Compute(2, CMatVector3(40, 0, 50), out));
  CPlayerSelection sel;
  sel.SelectAll(All());
  ASSERT_TRUE(squads.OrderGroupMove(sel, CMatVector3(40, 0, 50), false));
  ASSERT_EQ(squads.GetFormations().size(), 1u);
  EXPECT_EQ(controls[0]->GetFormationSlot(), 0);
  // By now each queue holds a short wait and then the walk to his own point.
  squads.UpdateFormations();
  for (size_t i = 0; i < 2; ++i) {
    const auto& q = controls[i]->GetQueue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].type, Logic::BK::CMD_WAIT);
    EXPECT_LT(q[0].GetValue0(), 0.5f);
    EXPECT_EQ(q[1].type, Logic::BK::CMD_GOTO);
    EXPECT_FLOAT_EQ(q[1].GetValue0(), 1.5f);
    // Destinations go out in the order of the soldiers: the i-th gets the i-th point.
    EXPECT_NEAR(q[1].point0.x, out[i].x, 1e-4f);
    EXPECT_FALSE(controls[i]->IsPlanning());
  }
  // A new formation takes them out of the old one; the old one ends with no member left.
  ASSERT_TRUE(squads.OrderGroupMove(sel, CMatVector3(60, 0, 50), false));
  EXPECT_EQ(controls[1]->GetFormationSlot(), 1);
  // The old formation has lost both members to the new one and is cleared away here.
  squads.UpdateFormations();
  EXPECT_EQ(squads.GetFormations().size(), 1u);
  // Once nobody waits or walks any more the formation is over.
  for (const auto& c : controls) {
    // Both the queue and the running action must go, since either would keep the formation alive.
    c->ClearQueue();
    c->GetPlayer().SetAction(nullptr);
  }
  squads.UpdateFormations();
  EXPECT_TRUE(squads.GetFormations().empty());
  EXPECT_EQ(controls[0]->GetFormationSlot(), -1);
  // The two orders took ids 0 and 1. An empty list alone does not start the count again;
  // DeleteFormations does.
  EXPECT_EQ(squads.CreateFormation(All(), out), 2);
  squads.DeleteFormations();
  EXPECT_EQ(controls[1]->GetFormationSlot(), -1);
  EXPECT_EQ(squads.CreateFormation(All(), out), 0);  // the ids start again once all are deleted
}

TEST_F(actionsGroupMoveTest, FailedWallQueriesFallBackToTheGrid) {
  const std::vector<uint8_t> bytes = NavTest::TestLevel(false).BuildNavigationFile(CNavBuildSettings());
  CWallQueryMesh mesh;
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(mesh.Load(in, "", 0));
  std::vector<CMatVector3> out;
  // Comes before SetNavMesh, because Compute would put the scene's mesh back.
  ASSERT_TRUE(Compute(2, CMatVector3(40, 0, 50), out));
  squads.SetNavMesh(&mesh);
  const std::vector<CPlayerControl*> two = All();
  mesh.mode = 1;  // at the target: distance 0, so the pair does not fit and takes grid points
  ASSERT_TRUE(squads.ComputeGroupDestinations(two, CMatVector3(40, 0, 50), false, out));
  ASSERT_EQ(out.size(), 2u);
  // 40 + 8.5 and 40 - 8.5: the first two grid points, in place of the diagonal pair.
  EXPECT_NEAR(out[0].x, 48.5f, 0.05f);
  EXPECT_NEAR(out[1].x, 31.5f, 0.05f);
  mesh.mode = 2;  // on the block no wall is found to line up along: grid points around the click
  ASSERT_TRUE(squads.ComputeGroupDestinations(two, CMatVector3(92, 0, 30), false, out));
  ASSERT_EQ(out.size(), 2u);
  // The grid is laid around the block's foot at 90 and not around the click at 92: 90 - 8.5 =
  // 81.5. The point on the far side, at 98.5, goes to nobody, and the second soldier takes z 30 +
  // 8.5.
  EXPECT_NEAR(out[0].x, 81.5f, 0.05f);
  EXPECT_NEAR(out[0].z, 30.0f, 0.05f);
  EXPECT_NEAR(out[1].z, 38.5f, 0.05f);
}

TEST_F(actionsGroupMoveTest, LeavingAFormationDropsTheDestinationOfTheCurrentCommand) {
  std::vector<CMatVector3> out;
  ASSERT_TRUE(Compute(2, CMatVector3(40, 0, 50), out));
  EXPECT_EQ(squads.LeaveFormation(controls[0].get()), controls[0].get());  // none: nothing happens
  squads.CreateFormation(All(), out);
  // Returns the id of the formation he left; the other member stays in it. A second removal finds
  // him in none and returns -1.
  EXPECT_EQ(squads.RemovePlayer(controls[0].get()), 0);
  EXPECT_EQ(controls[0]->GetFormationSlot(), -1);
  EXPECT_EQ(squads.GetFormations().at(0)->GetMembers().size(), 1u);
  EXPECT_EQ(squads.RemovePlayer(controls[0].get()), -1);
}

// Gives three soldiers controls that the links know by soldier id. Planning holds their queues
// back, so a test can queue and link commands first and then let them run.
class actionsLinksTest : public actionsSquadTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      CPlayerControlLocal* c = Add(i + 1, 10.0f + 10.0f * static_cast<float>(i), 20);
      links.SetControl(i + 1, c);
      c->SetPlanning(true);
    }
  }
  // Takes a position in controls, one less than the soldier id the links use, and returns the id
  // of the queued command.
  int32_t QueueWait(int n, float s) {
    controls[static_cast<size_t>(n)]->QueueWait(s);
    return controls[static_cast<size_t>(n)]->GetQueue().back().id;
  }
  Logic::BK::CCommandLinks links;
};

TEST_F(actionsLinksTest, ChainedPairsMakeOneLineAndADeadMemberDissolvesIt) {
  for (int i = 0; i < 3; ++i) QueueWait(i, 1);  // keeps the linked ones from the front
  const int32_t a = QueueWait(0, 1), b = QueueWait(1, 1), c = QueueWait(2, 1);
  links.LinkPair(1, a, 2, b);
  // Shares command b with the first pair, so the line grows to three and no second line is made.
  links.LinkPair(2, b, 3, c);
  ASSERT_EQ(links.GetLines().size(), 1u);
  EXPECT_EQ(links.GetLines()[0].size(), 3u);
  EXPECT_EQ(links.GetLinkedCommand(3), c);
  EXPECT_TRUE(controls[2]->GetQueue().back().linked);
  // Linking within the line changes nothing.
  links.LinkPair(1, a, 2, b);
  EXPECT_EQ(links.GetLines()[0].size(), 3u);

  controls[1]->GetPlayer().GetCharacter().flags |= CHARFLAG_DEAD;
  links.Update(nullptr);
  // The dead one is taken out, and two are still enough for a line.
  EXPECT_EQ(links.GetLineOfPlayer(2), -1);
  EXPECT_EQ(links.GetLines()[0].size(), 2u);
  controls[2]->GetPlayer().GetCharacter().flags |= CHARFLAG_DEAD;
  links.Update(nullptr);
  // One member alone is no line, so the survivor is released too. The line keeps its place in the
  // list, empty, and the other lines' numbers do not shift.
  EXPECT_TRUE(links.GetLines()[0].empty());
  EXPECT_EQ(links.GetLineOfPlayer(1), -1);
  EXPECT_FALSE(controls[0]->GetQueue().back().linked);
}

TEST_F(actionsLinksTest, TwoLinkedCommandsBehindDifferentQueuesStartInTheSameStep) {
  // Soldier 1 has 0.5 s of waits before his linked command, while soldier 2 has his at the front
  // at once and must hold it back.
  QueueWait(0, 0.3f);
  QueueWait(0, 0.2f);
  const int32_t a = QueueWait(0, 1.0f);
  const int32_t b = QueueWait(1, 1.0f);
  links.LinkPair(1, a, 2, b);
  // Released only after linking; otherwise the second command could start alone.
  for (auto& c : controls) c->SetPlanning(false);
  int startA = -1, startB = -1;
  for (int step = 0; step < 120 && (startA < 0 || startB < 0); ++step) {
    // The links are updated before either control, so both learn in the same step that they may
    // start.
    links.Update(scene.t.level.get());
    for (int i = 0; i < 2; ++i)
      controls[static_cast<size_t>(i)]->Update(LogicTest::kMovementStep, *scene.t.level);
    scene.Frame();
    if (startA < 0 && controls[0]->GetCurrent().id == a) startA = step;
    if (startB < 0 && controls[1]->GetCurrent().id == b) startB = step;
  }
  // Rules out a start before the waits are over; a command that never started would still be at -1
  // and fail here.
  EXPECT_GT(startA, 10);
  EXPECT_EQ(startA, startB);
  // A line is spent once its commands have started.
  EXPECT_TRUE(links.GetLines()[0].empty());
}

TEST_F(actionsLinksTest, TheArmyRebuildsSquadsAndLinkMaps) {
  Logic::BK::CArmy army(scene.t.world.random, "");
  // The army makes its own controls for these two soldiers, so the commands below are queued on
  // those and not on the fixture's.
  for (int i = 0; i < 2; ++i)
    army.AddLocalControl(controls[static_cast<size_t>(i)]->GetPlayer(), *scene.t.level, -1);
  // Puts the unassigned into squads and tells the links about the controls, so it must come before
  // LinkPair.
  army.RebuildIndex();
  EXPECT_EQ(army.GetSquads().GetSquad(0)->members.GetCount(), 2u);
  EXPECT_EQ(army.GetLinks().GetLineOfPlayer(1), -1);
  army.GetLocalControls()[0]->QueueWait(1);
  army.GetLocalControls()[1]->QueueWait(1);
  army.GetLinks().LinkPair(1, army.GetLocalControls()[0]->GetQueue().back().id, 2,
                           army.GetLocalControls()[1]->GetQueue().back().id);
  EXPECT_EQ(army.GetLinks().GetLineOfPlayer(2), 0);
}

}  // namespace
TEST_F(actionsLinksTest, AMemberWhoseControlIsReplacedLeavesItsLine) {
  const int32_t a = QueueWait(0, 0.2f), b = QueueWait(1, 0.2f);
  links.LinkPair(1, a, 2, b);
  ASSERT_EQ(links.GetLineOfPlayer(1), 0);
  // The line had two members, so taking one out releases the other as well.
  links.SetControl(2, nullptr);  // the army drops soldier 2's control
  EXPECT_EQ(links.GetLineOfPlayer(1), -1);
  EXPECT_TRUE(links.GetLines()[0].empty());
  EXPECT_FALSE(controls[0]->GetQueue().back().linked);
  EXPECT_FALSE(controls[1]->GetQueue().back().linked) << "the old control was told while it still stood";
  controls[0]->SetPlanning(false);
  bool ran = false;
  // Only soldier 1's control is updated. His command must start although the former partner never
  // does.
  for (int step = 0; step < 60 && !ran; ++step) {
    links.Update(scene.t.level.get());
    controls[0]->Update(LogicTest::kMovementStep, *scene.t.level);
    scene.Frame();
    ran = controls[0]->GetCurrent().id == a;
  }
  EXPECT_TRUE(ran) << "the other member's command runs";
}

TEST_F(actionsLinksTest, ASecondSoldierUnderAnIdIsRefused) {
  CPlayer* first = scene.t.level->GetPlayer(1);
  // The fixture has already put soldier 1 into the level.
  ASSERT_NE(first, nullptr);
  Logic::BK::CPlacement placement;
  // A different place but the same character, and with it the same id.
  placement.position = CMatVector3(50, 0, 50);
  auto twin =
      std::make_unique<CPlayer>(*scene.t.level, placement, scene.t.crowd.get(), &first->GetCharacter());
  EXPECT_FALSE(scene.t.level->AddPlayer(twin.get()));
  EXPECT_TRUE(scene.t.level->AddPlayer(first)) << "the one already there is no second";
  EXPECT_EQ(scene.t.level->GetPlayer(1), first);
  // Destroying the refused soldier must not disturb the first one.
  twin.reset();
  controls[0]->QueueWait(0.1f);
  controls[0]->SetPlanning(false);
  // Runs a command and half a second of frames, so anything the twin had left behind in the level
  // or crowd would be used.
  for (int step = 0; step < 30; ++step) {
    controls[0]->Update(LogicTest::kMovementStep, *scene.t.level);
    scene.Frame();
  }
  EXPECT_EQ(&controls[0]->GetPlayer(), first);
}
