/*
 * Drives a crowd of agents over a loaded mesh and checks adding and removing them, move targets,
 * stopping, listeners and the crossing of off-mesh links. An agent is added through the crowd,
 * handled through its CNavMoveEntity and advanced by Update; some tests also look into the
 * underlying Detour crowd by agent index. The states seen here are 1 for walking on the mesh, 2
 * for off the mesh and 3 for parked. Agents are released before their crowd, and the crowd goes
 * before its mesh.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "engine/physics/navigation/CNavMoveEntitiesOstra.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"

using Navigation::CNavMoveEntitiesOstra;
using Navigation::CNavMoveEntity;

namespace {

class MoveEntitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CNavBuild build;
    build.AddBox(NavTest::Box(0, -1, 0, 400, 0, 200));
    mesh = NavTest::LoadLevel(build);
    ASSERT_TRUE(mesh);
    crowd.reset(static_cast<CNavMoveEntitiesOstra*>(mesh->CreateMoveEntities()));
  }
  // Releases the agents while their crowd still exists, then drops the crowd while the mesh is
  // alive.
  void TearDown() override {
    for (CNavMoveEntity* e : entities) e->Release();
    crowd.reset();
  }
  // Lists each agent that was really added, for TearDown to release. A test that releases one
  // itself must take it off the list first, or use the crowd directly.
  CNavMoveEntity* Add(float x, float z, int type = 0) {
    CNavMoveEntity* e = crowd->AddEntity(type, CMatVector3(x, 0, z));
    if (e) entities.push_back(e);
    return e;
  }
  // A step is 0.05 seconds, so 60 steps are 3 seconds.
  void Run(int steps) {
    for (int i = 0; i < steps; ++i) crowd->Update(0.05f);
  }

  std::unique_ptr<Navigation::CNavMeshRECAST> mesh;
  std::unique_ptr<CNavMoveEntitiesOstra> crowd;
  std::vector<CNavMoveEntity*> entities;
};

}  // namespace

TEST_F(MoveEntitiesTest, AddingAgents) {
  CNavMoveEntity* e = Add(50, 50);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetState(), 1);
  // At the default speed of 35, or 3.5 Detour units, 3.5 squared is 12.25; divided by 16 that is
  // 0.765625, or 7.65625 world units.
  EXPECT_FLOAT_EQ(e->GetStoppingDistance(), 7.65625f);
  EXPECT_FLOAT_EQ(e->GetMaxSpeed(), 35.0f);
  EXPECT_EQ(Add(50, 50, 3), nullptr);  // no filters for that movement type
  EXPECT_EQ(Add(50, 50, -1), nullptr);
  const int next = Add(60, 50)->GetAgentIndex();
  EXPECT_EQ(Add(900, 50), nullptr);                   // off the mesh
  EXPECT_EQ(Add(70, 50)->GetAgentIndex(), next + 1);  // and no slot was spent on it
  e->SetMaxSpeed(20);
  EXPECT_FLOAT_EQ(e->GetMaxSpeed(), 20.0f);
}

TEST_F(MoveEntitiesTest, TheCrowdHoldsTwoHundredAndFiftySixAgents) {
  // The agents stand 12 units apart in 8 rows of 32, up to x = 377 and z = 89, so all are on the
  // floor and a refusal can only come from the limit.
  for (int i = 0; i < 256; ++i)
    ASSERT_NE(Add(5.0f + (i % 32) * 12.0f, 5.0f + (i / 32) * 12.0f), nullptr) << i;
  EXPECT_EQ(Add(200, 150), nullptr);
  CNavMoveEntity* last = entities.back();
  // Taken off the list because it is released here; otherwise TearDown would release it a second
  // time.
  entities.pop_back();
  const int freed = last->GetAgentIndex();
  last->Release();
  CNavMoveEntity* again = Add(200, 150);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetAgentIndex(), freed);
}

TEST_F(MoveEntitiesTest, NearTargetsAdjustAndFarOnesPlanAnew) {
  CNavMoveEntity* e = Add(50, 50);
  Run(1);
  const int idx = e->GetAgentIndex();
  CMatVector3 near(60, 5, 50);
  // The target is passed by reference and comes back moved onto the mesh. It is 10 units away and
  // only adjusts the move in progress, while the one 50 units away starts a new path.
  ASSERT_TRUE(e->RequestMoveTarget(near));
  EXPECT_NEAR(near.y, 0.0f, 0.1f);                            // snapped
  EXPECT_EQ(crowd->GetCrowd()->getMoveRequestState(idx), 5);  // adjusted, no path request
  Run(1);
  CMatVector3 far(100, 0, 50);
  ASSERT_TRUE(e->RequestMoveTarget(far));
  EXPECT_EQ(crowd->GetCrowd()->getMoveRequestState(idx), 3);  // a new path
  CMatVector3 target;
  EXPECT_NEAR(e->GetTarget(target).x, 100.0f, 0.01f);
  // A target off the mesh is refused, and the earlier one stays in force.
  CMatVector3 off(900, 0, 50);
  EXPECT_FALSE(e->RequestMoveTarget(off));
  EXPECT_NEAR(e->GetTarget(target).x, 100.0f, 0.01f);

  // Three seconds at up to 35 units per second are ample for the 50 units to the target.
  Run(60);
  EXPECT_NEAR(e->GetPosition(target).x, 100.0f, 1.0f);
  EXPECT_NEAR(e->GetDistanceToTarget(), 0.0f, 1.0f);
}

TEST_F(MoveEntitiesTest, OffMeshAgentsBelongToTheRules) {
  CNavMoveEntity* e = Add(50, 50);
  Run(1);
  CMatVector3 before;
  e->GetPosition(before);
  EXPECT_FALSE(e->SetPosition(CMatVector3(70, 0, 70)));  // walking: the crowd places it
  CMatVector3 now;
  EXPECT_NEAR(e->GetPosition(now).x, before.x, 1e-4f);

  // Detaching leaves the agent in state 2. There a move request returns true but leaves the target
  // as it was, and SetPosition, refused while walking, now takes effect.
  crowd->GetCrowd()->detachAgent(e->GetAgentIndex());
  EXPECT_EQ(e->GetState(), 2);
  CMatVector3 target, request(120, 0, 50);
  e->GetTarget(target);
  EXPECT_TRUE(e->RequestMoveTarget(request));
  CMatVector3 unchanged;
  EXPECT_EQ(e->GetTarget(unchanged), target);
  EXPECT_TRUE(e->SetPosition(CMatVector3(70, 0, 70)));
  EXPECT_NEAR(e->GetPosition(now).z, 70.0f, 1e-4f);
  e->SetOffMesh(false);
  EXPECT_EQ(e->GetState(), 1);
  EXPECT_NEAR(e->GetTarget(target).x, 70.0f, 0.01f);  // its target is where the rules left it

  // SetParked returns true on parking and false on leaving the parked state, so the second result
  // is no failure.
  EXPECT_TRUE(e->SetParked(true));
  EXPECT_EQ(e->GetState(), 3);
  EXPECT_FALSE(e->SetParked(false));
  EXPECT_EQ(e->GetState(), 1);
  EXPECT_EQ(e->GetActiveOffMeshConnection(), 0u);
}

TEST_F(MoveEntitiesTest, StopSmoothlyTargetsTheBrakingDistance) {
  CNavMoveEntity* e = Add(20, 100);
  Run(1);
  CMatVector3 goal(380, 0, 100);
  ASSERT_TRUE(e->RequestMoveTarget(goal));
  // In 1.5 seconds the agent covers at most 52.5 of the 360 units, so it is still far from the
  // goal and at full speed.
  Run(30);
  CMatVector3 vel, pos, target;
  e->GetVelocity(vel);
  e->GetPosition(pos);
  // On open ground the agent runs at its full 35 units per second.
  ASSERT_NEAR(vel.Length(), 35.0f, 0.01f);
  e->StopSmoothly();
  // (speed x 0.1)^2 / (2 x 8) Detour units, in world units: 7.65625 at 35 units per second.
  e->GetTarget(target);
  EXPECT_NEAR(std::hypot(target.x - pos.x, target.z - pos.z), 7.65625f, 0.01f);
}

TEST_F(MoveEntitiesTest, ListenersAreCalledInOrder) {
  struct Listener : Navigation::CNavMoveListener {
    std::string* log;
    char name;
    void OnArrived() override { *log += name; }
    // Subtracting 32 turns a lower-case ASCII letter into its capital, so failures show as
    // capitals in the log: ab for the arrival, AB for the failure, then b alone once a is removed.
    void OnFailed() override { *log += char(name - 32); }
  };
  std::string log;
  Listener a, b;
  a.log = b.log = &log;
  a.name = 'a', b.name = 'b';
  CNavMoveEntity* e = Add(50, 50);
  e->AddListener(&a);
  e->AddListener(&b);
  e->NotifyArrived();
  e->NotifyFailed();
  e->RemoveListener(&a);
  e->NotifyArrived();
  EXPECT_EQ(log, "abABb");
}

TEST(MoveEntitiesOffMesh, AgentsStopAtLinksAndCrossThemWhenTheRulesSaySo) {
  auto mesh = NavTest::LoadLevel(NavTest::TestLevel());
  ASSERT_TRUE(mesh);
  // Declared after the mesh, so that it is destroyed before it.
  std::unique_ptr<CNavMoveEntitiesOstra> crowd(
      static_cast<CNavMoveEntitiesOstra*>(mesh->CreateMoveEntities()));
  CNavMoveEntity* e = crowd->AddEntity(0, CMatVector3(150, 0, 20));
  ASSERT_NE(e, nullptr);
  crowd->Update(0.05f);
  CMatVector3 island(320, 0, 20);
  ASSERT_TRUE(e->RequestMoveTarget(island));
  uint32_t link = 0;
  // Runs for at most 10 seconds and stops at the first step that sees the link ahead, which leaves
  // the agent's corners as that step computed them.
  for (int i = 0; i < 200 && !link; ++i) {
    crowd->Update(0.05f);
    link = e->GetOffMeshConnectionAhead();
  }
  ASSERT_NE(link, 0u);
  EXPECT_EQ(mesh->GetOffMeshConnectionId(link), 77u);
  EXPECT_NE(e->FindCorridorPolygon(1, 1, 256), 0u);  // ground of area 1 with flag 1 on the way
  EXPECT_EQ(e->FindCorridorPolygon(1, 2, 256), 0u);  // nothing carries flag 2

  // The link's corner counts only strictly within the radius.
  const Navigation::Crowd::dtCrowdAgent* ag = crowd->GetCrowd()->getAgent(e->GetAgentIndex());
  // The last corner is the link's start. Corners are stored as x, y, z triples in Detour units,
  // the same units as npos, so the distance needs no conversion.
  const float* corner = &ag->cornerVerts[(ag->ncorners - 1) * 3];
  const float dist = std::hypot(corner[0] - ag->npos[0], corner[2] - ag->npos[2]);
  EXPECT_EQ(crowd->GetCrowd()->findOffMeshConnectionAhead(e->GetAgentIndex(), dist * 1.001f), link);
  EXPECT_EQ(crowd->GetCrowd()->findOffMeshConnectionAhead(e->GetAgentIndex(), dist * 0.999f), 0u);

  // The test plays the part of the rules: it takes the agent off the mesh, puts it at the link's
  // far end, x = 305, and hands it back to the crowd.
  e->SetOffMesh(true);
  EXPECT_EQ(e->GetState(), 2);
  EXPECT_TRUE(e->SetPosition(CMatVector3(305, 0, 20)));
  e->SetOffMesh(false);
  EXPECT_EQ(e->GetState(), 1);
  CMatVector3 pos, target;
  EXPECT_NEAR(e->GetTarget(target).x, e->GetPosition(pos).x, 0.01f);
  EXPECT_NEAR(pos.x, 305.0f, 1.0f);
  CMatVector3 further(330, 0, 30);
  ASSERT_TRUE(e->RequestMoveTarget(further));
  for (int i = 0; i < 60; ++i) crowd->Update(0.05f);
  EXPECT_NEAR(e->GetPosition(pos).x, 330.0f, 1.0f);
  EXPECT_NEAR(e->GetDistanceToTarget(), 0.0f, 1.0f);
  e->Release();
}

TEST_F(MoveEntitiesTest, AnAgentPutWhereAnotherStandsStandsExactlyThere) {
  // A soldier's stored position is the one its agent reported; loaded, it must not move by a last place.
  int moved = 0, first = -1;
  for (int i = 0; i < 400; ++i) {
    // The odd step widths spread 400 starts over the floor, up to about (397, 196), and give
    // coordinates that are not round numbers.
    const CMatVector3 start(3.0f + float(i) * 0.98731f, 0.0f, 2.0f + float(i) * 0.48713f);
    CNavMoveEntity* a = crowd->AddEntity(0, start);
    ASSERT_NE(a, nullptr) << i;
    CMatVector3 there;
    a->GetPosition(there);
    // Removed before the second agent is added, so the two never stand on the same spot.
    a->Release();
    CNavMoveEntity* b = crowd->AddEntity(0, there);
    ASSERT_NE(b, nullptr) << i;
    CMatVector3 again;
    b->GetPosition(again);
    b->Release();
    // Compared exactly, without a tolerance, since a difference in the last bit already counts as
    // a move.
    if (again.x != there.x || again.y != there.y || again.z != there.z) {
      ++moved;
      if (first < 0) first = i;
    }
  }
  EXPECT_EQ(moved, 0) << "first at " << first;
}
