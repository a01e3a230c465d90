/*
 * Runs dtCrowd on small navigation meshes and checks how agents are admitted, slowed, steered
 * round each other, parked, detached and replanned. Most tests use the fixture, which gives each
 * test a fresh floor and a crowd of 64 slots; they add agents, request targets, run updates and
 * read the agents' state back. Requests are served during update(), and the corners one update
 * finds shape the ranges of the next, so the number of steps matters to the results. The avoidance
 * test works on dtObstacleAvoidanceQuery alone, without a mesh.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DetourCommon.h"
#include "engine/physics/navigation/crowd/CNavCrowd.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"

using namespace Navigation::Crowd;

namespace {

// A crowd over an open floor of 40 x 20 Detour units, movement types 0 and 1 with Detour's default filters.
class CrowdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CNavBuild build;
    // The box is in level units, ten to a Detour unit, so 400 by 200 becomes the 40 by 20 floor on
    // which the tests place their agents.
    build.AddBox(NavTest::Box(0, -1, 0, 400, 0, 200));
    mesh = NavTest::LoadLevel(build);
    ASSERT_TRUE(mesh);
    ASSERT_TRUE(crowd.init(64, 1.0f, mesh->GetDetourMesh()));
  }
  static dtCrowdAgentParams Params(int type = 0, unsigned char flags = DT_CROWD_ANTICIPATE_TURNS |
                                                                       DT_CROWD_OBSTACLE_AVOIDANCE) {
    // Fields not set below stay zero. The expected numbers in the tests derive from these values,
    // so changing one here means working them out again.
    dtCrowdAgentParams p{};
    p.radius = 0.3f;
    p.height = 1.8f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = 3.6f;
    p.pathOptimizationRange = 9.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = flags;
    p.obstacleAvoidanceType = 3;
    p.movementType = type;
    return p;
  }
  // Passes on addAgent()'s answer: the slot index, or a negative code that the tests below pin
  // down as -1 for a full crowd, -2 for an unusable type and -3 for no floor nearby.
  int Add(float x, float z, int type = 0) {
    const float pos[3] = {x, 0, z};
    const dtCrowdAgentParams p = Params(type);
    return crowd.addAgent(pos, &p);
  }
  bool Target(int idx, float x, float z) {
    const float pos[3] = {x, 0, z}, ext[3] = {1, 1, 1};
    float nearest[3];
    dtPolyRef ref = 0;
    // Searches 1 unit to each side, with type 0's filter whatever the agent's own type. If nothing
    // is found the ref handed on is 0.
    mesh->GetDetourQuery()->findNearestPoly(pos, ext, &crowd.getMovementType(0).filters[0], &ref, nearest);
    return crowd.requestMoveTarget(idx, ref, nearest);
  }
  void Run(int steps, float dt = 0.05f) {
    for (int i = 0; i < steps; ++i) crowd.update(dt, nullptr);
  }
  const float* Pos(int idx) { return crowd.getAgent(idx)->npos; }

  // Declared before the crowd so that it is destroyed after it, since the crowd was initialised
  // with this object's Detour mesh.
  std::unique_ptr<Navigation::CNavMeshRECAST> mesh;
  dtCrowd crowd;
};

}  // namespace

TEST_F(CrowdTest, AddAgentRefusesUnknownTypesAndGroundlessPositions) {
  const float pos[3] = {5, 0, 5};
  for (int type : {32, -1, 100}) {
    const dtCrowdAgentParams p = Params(type);
    EXPECT_EQ(crowd.addAgent(pos, &p), -2) << type;
  }
  dtCrowd fresh;
  const dtCrowdAgentParams p = Params(0);
  EXPECT_EQ(fresh.addAgent(pos, &p), -2);  // before init no type has a query object

  const int first = Add(5, 5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(Add(80, 80), -3);  // far beyond the floor
  EXPECT_EQ(Add(6, 5), 1);     // the refused agent took no slot
  EXPECT_EQ(crowd.getAgent(0)->state, DT_CROWDAGENT_STATE_WALKING);
  // No update follows, so this request is still open when the agent is removed, and the next owner
  // of the slot must not inherit it.
  ASSERT_TRUE(Target(0, 30, 15));
  crowd.removeAgent(0);
  EXPECT_EQ(Add(7, 5), 0);                     // removed slots are reused
  EXPECT_EQ(crowd.getMoveRequestState(0), 0);  // without the old agent's open request
}

TEST_F(CrowdTest, CrowdFullAnswersMinusOne) {
  // Four rows of 16 agents, two units apart, with x from 1 to 31 and z from 1 to 7: all on the
  // floor, and exactly the 64 slots given to init().
  for (int i = 0; i < 64; ++i) ASSERT_EQ(Add(1.0f + (i % 16) * 2.0f, 1.0f + (i / 16) * 2.0f), i);
  EXPECT_EQ(Add(5, 5), -1);
}

TEST_F(CrowdTest, AgentsSlowDownOverTheStoppingDistance) {
  const int idx = Add(5, 10);
  // Top speed squared over twice the acceleration: 3.5 * 3.5 / (2 * 8) = 0.765625.
  EXPECT_FLOAT_EQ(crowd.getAgentStoppingDistance(crowd.getAgent(idx)), 0.765625f);
  // Inside the stopping distance the speed shrinks in proportion to what is left: 3.5 * 0.5 /
  // 0.765625 = 2.2857143. At 2.0 the agent is still outside it and wants its full speed.
  const struct {
    float toEnd;
    float speed;
  } cases[] = {{0.5f, 2.2857143f}, {2.0f, 3.5f}};
  for (const auto& c : cases) {
    dtCrowdAgentParams p =
        Params(0, DT_CROWD_ANTICIPATE_TURNS);  // no avoidance: the desired speed shows plainly
    const float pos[3] = {5, 0, 10};
    const int a = crowd.addAgent(pos, &p);
    ASSERT_GE(a, 0);
    ASSERT_TRUE(Target(a, 5 + c.toEnd, 10));
    // A step this short plans the path and sets dvel but hardly moves the agent, so the distance
    // left is still that of the case.
    crowd.update(0.001f, nullptr);
    EXPECT_NEAR(dtVlen(crowd.getAgent(a)->dvel), c.speed, 1e-3f) << c.toEnd;
    crowd.removeAgent(a);
  }
}

TEST_F(CrowdTest, WallAndNeighbourRangesShrinkNearTheEnd) {
  // Zeroed, so the agent stands at the origin and the x of its only corner is the distance to the
  // end.
  dtCrowdAgent ag{};
  ag.params = Params();
  ag.ncorners = 1;
  ag.cornerFlags[0] = DT_STRAIGHTPATH_END;
  const struct {
    float toEnd;
    float range;
  } ranges[] = {{1.0f, 0.95f}, {0.3f, 0.25f}, {10.0f, 3.55f}};
  // The range is the distance to the end, capped at the query range of 3.6, less 0.05: 1.0 gives
  // 0.95, and 10 gives 3.55.
  for (const auto& r : ranges) {
    dtVset(ag.cornerVerts, r.toEnd, 0, 0);
    EXPECT_NEAR(dtCrowd::getBoundaryRange(ag), r.range, 1e-5f);
  }
  // Neighbours: within the wall range, but never closer than two radii (0.6).
  const struct {
    float toEnd, offset;
    int neighbours;
  } cases[] = {{1.0f, 0.9f, 1}, {1.0f, 1.0f, 0}, {0.3f, 0.55f, 1}, {0.3f, 0.65f, 0}};
  // With 1.0 to go the range is 0.95, which takes in a neighbour at 0.9 but not at 1.0. With 0.3
  // to go the wall range of 0.25 is raised to 0.6, which takes in 0.55 but not 0.65.
  for (const auto& c : cases) {
    const int a = Add(10, 10), b = Add(10, 10 + c.offset);
    ASSERT_TRUE(a >= 0 && b >= 0);
    ASSERT_TRUE(Target(a, 10 + c.toEnd, 10));
    crowd.update(0.0001f, nullptr);  // the corners found here set the next update's ranges
    crowd.update(0.0001f, nullptr);
    EXPECT_EQ(crowd.getAgent(a)->nneis, c.neighbours) << c.toEnd << " " << c.offset;
    crowd.removeAgent(a);
    crowd.removeAgent(b);
  }
}

TEST_F(CrowdTest, ParkedAgentsArePassedThroughAndDetachedOnesAvoided) {
  for (bool park : {true, false}) {
    // The other agent stands on the straight line to the target, so the walker must go either
    // through it or round it.
    const int walker = Add(5, 10), other = Add(10, 10);
    if (park) {
      ASSERT_TRUE(crowd.setAgentParked(other, true));
      EXPECT_EQ(crowd.getAgent(other)->state, DT_CROWDAGENT_STATE_PARKED);
    } else {
      crowd.detachAgent(other);
      EXPECT_EQ(crowd.getAgent(other)->state, DT_CROWDAGENT_STATE_OFFMESH);
    }
    float held[3];
    dtVcopy(held, Pos(other));
    ASSERT_TRUE(Target(walker, 15, 10));
    float closest = 100;
    // Six seconds, enough for 21 units at full speed, leave ample time for a detour on a 10-unit
    // walk.
    for (int i = 0; i < 120; ++i) {
      crowd.update(0.05f, nullptr);
      // A full-speed step covers 0.175 units, so a walker passing straight through is sampled
      // within 0.0875 of the centre, below the 0.1 asked for.
      closest = std::min(closest, dtVdist2D(Pos(walker), Pos(other)));
    }
    const float goal[3] = {15, 0, 10};
    EXPECT_NEAR(dtVdist2D(Pos(walker), goal), 0.0f, 0.2f) << park;
    EXPECT_TRUE(dtVequal(Pos(other), held)) << park;  // nobody moves an agent the caller holds
    // Two radii make 0.6, so a bound of 0.5 on the detached agent allows a slight overlap but no
    // walking through.
    if (park)
      EXPECT_LT(closest, 0.1f);
    else
      EXPECT_GT(closest, 0.5f);
    crowd.removeAgent(walker);
    crowd.removeAgent(other);
  }
}

TEST_F(CrowdTest, DetachParkAndReattach) {
  const int a = Add(5, 5);
  const float there[3] = {6, 0, 6};
  EXPECT_FALSE(crowd.setDetachedAgentPosition(a, there));  // walking: refused
  EXPECT_NEAR(Pos(a)[0], 5.0f, 1e-4f);
  EXPECT_NEAR(Pos(a)[2], 5.0f, 1e-4f);
  crowd.detachAgent(a);
  EXPECT_TRUE(crowd.setDetachedAgentPosition(a, there));
  EXPECT_TRUE(dtVequal(Pos(a), there));
  EXPECT_EQ(dtVlen(crowd.getAgent(a)->vel), 0.0f);
  EXPECT_FALSE(crowd.setAgentParked(a, true));  // detached, not walking
  EXPECT_FALSE(crowd.reattachAgent(a));         // answers false, yet walks again
  EXPECT_EQ(crowd.getAgent(a)->state, DT_CROWDAGENT_STATE_WALKING);
  EXPECT_TRUE(crowd.setAgentParked(a, true));
  // Unparking answers false as well, although the agent walks again; the state tells the outcome,
  // not the return value.
  EXPECT_FALSE(crowd.setAgentParked(a, false));
  EXPECT_EQ(crowd.getAgent(a)->state, DT_CROWDAGENT_STATE_WALKING);
  Run(3);
  // Detaching and reattaching by hand must not leave a link animation running in any slot.
  for (int i = 0; i < crowd.getAgentCount(); ++i) EXPECT_FALSE(crowd.getAgentAnimation(i)->active);
}

TEST_F(CrowdTest, MovementTypesPlanOnTheirOwnQueues) {
  int zeros[9];
  // Nine agents are one more than dtPathQueue::kMaxQueue, so the last request has to wait, while
  // the single agent of type 1 must not be held up by them.
  for (int i = 0; i < 9; ++i) zeros[i] = Add(2.0f + i, 2.0f, 0);
  const int one = Add(2, 15, 1);
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(Target(zeros[i], 30, 18));
  ASSERT_TRUE(Target(one, 30, 2));
  crowd.update(0.01f, nullptr);
  EXPECT_EQ(crowd.getMoveRequestState(one), 0);       // served at once
  EXPECT_EQ(crowd.getMoveRequestState(zeros[8]), 3);  // type 0's eight slots were busy
  crowd.update(0.01f, nullptr);
  EXPECT_EQ(crowd.getMoveRequestState(zeros[8]), 0);
}

TEST_F(CrowdTest, InvalidArgumentsAreRefused) {
  const float pos[3] = {5, 0, 5};
  EXPECT_FALSE(crowd.requestMoveTarget(-1, 1, pos));
  // The crowd has slots 0 to 63, so 64 is the first index past the end.
  EXPECT_FALSE(crowd.requestMoveTarget(64, 1, pos));
  EXPECT_FALSE(crowd.adjustMoveTarget(0, 0, pos));
  EXPECT_EQ(crowd.getAgent(64), nullptr);
  EXPECT_EQ(crowd.getObstacleAvoidanceParams(8), nullptr);
  std::vector<dtQueryFilter> two(2);
  EXPECT_FALSE(crowd.setMovementTypeFilters(0, two));
  EXPECT_FALSE(crowd.setMovementTypeFilters(32, std::vector<dtQueryFilter>(3)));
  const int a = Add(5, 5);
  // A refused update must leave the stored parameters as they were, so the agent keeps type 0.
  dtCrowdAgentParams p = Params(40);
  crowd.updateAgentParameters(a, &p);
  EXPECT_EQ(crowd.getAgent(a)->params.movementType, 0);
}

// processSample() returns a penalty, so lower is better. The wall at x = 0.5 lies across the
// candidate velocity, yet the result must equal that of open ground, while a circle in the way has
// to raise it.
TEST(CrowdAvoidance, WallsNeverLowerTheTimeOfImpact) {
  dtObstacleAvoidanceParams params{0.5f, 2.0f, 0.75f, 0.75f, 2.5f, 2.5f, 33, 7, 3, 3};
  const float pos[3] = {0, 0, 0}, vel[3] = {1, 0, 0}, dvel[3] = {1, 0, 0}, vcand[3] = {1, 0, 0};
  dtObstacleAvoidanceQuery q;
  ASSERT_TRUE(q.init(6, 8));
  q.prepare(pos, dvel);
  q.setSampling(params, 3.5f);
  const float open = q.processSample(vcand, pos, 0.3f, vel, dvel);
  const float wallP[3] = {0.5f, 0, -1}, wallQ[3] = {0.5f, 0, 1};
  q.addSegment(wallP, wallQ);
  // Needed again after each added obstacle, because prepare() works out the per-obstacle values
  // that processSample() reads.
  q.prepare(pos, dvel);
  EXPECT_FLOAT_EQ(q.processSample(vcand, pos, 0.3f, vel, dvel), open);
  const float other[3] = {0.8f, 0, 0}, still[3] = {0, 0, 0};
  // The gap to this circle is 0.8 less the two radii of 0.3, so the candidate runs into it after
  // only 0.2 units.
  q.addCircle(other, 0.3f, still, still);
  q.prepare(pos, dvel);
  EXPECT_GT(q.processSample(vcand, pos, 0.3f, vel, dvel), open);
}

namespace {

// Flags of every polygon in the tiles of one column of the tile grid.
void CrowdTestFlagTileColumn(dtNavMesh* mesh, int column, unsigned short flags) {
  // Detour keeps the non-const getTile() private, so the call has to go through a const pointer to
  // pick the public overload.
  const dtNavMesh* constMesh = mesh;
  for (int t = 0; t < mesh->getMaxTiles(); ++t) {
    const dtMeshTile* tile = constMesh->getTile(t);
    // A slot without a header holds no tile.
    if (!tile->header || tile->header->x != column) continue;
    const dtPolyRef base = mesh->getPolyRefBase(tile);
    // A polygon ref is its tile's base ref with the polygon index in the low bits, so OR-ing the
    // index in is enough.
    for (int i = 0; i < tile->header->polyCount; ++i) mesh->setPolyFlags(base | dtPolyRef(i), flags);
  }
}

}  // namespace

TEST_F(CrowdTest, AgentsReplanWhenFlagsCloseTheirWayAndGoOnOnceItOpens) {
  // The floor in tiles 4 Detour units wide: column 5 reaches from x = 20 to 24.
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 400, 0, 200));
  CNavBuildSettings settings;
  settings.tileCells = 40;
  mesh = NavTest::LoadLevel(build, settings);
  ASSERT_TRUE(mesh);
  // Replacing the mesh destroyed the one the fixture's crowd was set up with, so the crowd must be
  // initialised again before any use.
  ASSERT_TRUE(crowd.init(64, 1.0f, mesh->GetDetourMesh()));
  const int idx = Add(2, 10);
  ASSERT_GE(idx, 0);
  ASSERT_TRUE(Target(idx, 38, 10));
  // One second at no more than 3.5 units a second: the agent is under way but still well short of
  // the band at x = 20.
  Run(20);
  ASSERT_GT(Pos(idx)[0], 4.0f);
  ASSERT_LT(Pos(idx)[0], 19.0f);
  // The band closes ahead of the agent: its corridor fails the check and the new plan ends before the band.
  CrowdTestFlagTileColumn(mesh->GetDetourMesh(), 5, 0);
  // Flags of 0 share no bit with the default filter's include flags, so the band is impassable.
  // Ten seconds are plenty for the remaining 16 units or less, so the agent has come to rest when
  // it is checked.
  Run(200);
  EXPECT_LE(Pos(idx)[0], 20.01f);  // at the band's edge, never on it
  EXPECT_GT(Pos(idx)[0], 19.0f);
  EXPECT_LE(crowd.getAgent(idx)->corridor.getTarget()[0], 20.01f);  // the plan itself ends there
  EXPECT_LT(dtVlen(crowd.getAgent(idx)->vel), 0.05f);
  // Opened again, the way to the target is planned anew and walked to its end.
  CrowdTestFlagTileColumn(mesh->GetDetourMesh(), 5, 1);
  // The replanned corridor stops at the band, so the far target is requested again.
  ASSERT_TRUE(Target(idx, 38, 10));
  Run(200);
  EXPECT_NEAR(Pos(idx)[0], 38.0f, 0.5f);
}

TEST_F(CrowdTest, ALinkCornerOffTheCorridorIsNoLinkAhead) {
  // The test level's link 77 from the floor (19.5, 2) to island B (30.5, 2), in Detour units.
  mesh = NavTest::LoadLevel(NavTest::TestLevel());
  ASSERT_TRUE(mesh);
  ASSERT_TRUE(crowd.init(8, 1.0f, mesh->GetDetourMesh()));
  const float start[3] = {17, 0, 2}, far[3] = {42, 0, 2}, ext[3] = {1, 1, 1};
  const dtCrowdAgentParams p = Params(0, DT_CROWD_ANTICIPATE_TURNS);
  const int idx = crowd.addAgent(start, &p);
  ASSERT_GE(idx, 0);
  // The target lies on island B, past the link's landing point, so the path has to use the link.
  ASSERT_TRUE(Target(idx, 32, 2));
  float nearest[3];
  dtPolyRef islandC = 0;
  mesh->GetDetourQuery()->findNearestPoly(far, ext, &crowd.getMovementType(0).filters[0], &islandC, nearest);
  ASSERT_NE(islandC, 0u);
  crowd.update(0.05f, nullptr);
  const dtCrowdAgent* ag = crowd.getAgent(idx);
  ASSERT_GT(ag->ncorners, 0);
  // findCorners() stops at the first off-mesh corner, so a link can only be the last one.
  const int last = ag->ncorners - 1;
  ASSERT_TRUE(ag->cornerFlags[last] & DT_STRAIGHTPATH_OFFMESH_CONNECTION);
  const dtPolyRef link = ag->cornerPolys[last];
  // The link begins at x = 19.5, about 2.5 units ahead of the agent and so within the 5 allowed.
  EXPECT_EQ(crowd.findOffMeshConnectionAhead(idx, 5.0f), link);
  // The same corner naming a polygon the corridor does not hold (island C's) is no link to take.
  const_cast<dtCrowdAgent*>(ag)->cornerPolys[last] = islandC;
  EXPECT_EQ(crowd.findOffMeshConnectionAhead(idx, 5.0f), 0u);
  // The refusal must also leave the agent walking, not half detached.
  EXPECT_FALSE(crowd.detachAtOffMeshConnection(idx, 5.0f));
  EXPECT_EQ(ag->state, DT_CROWDAGENT_STATE_WALKING);
}
