// Cover and tactical movement: sheltered sectors and protection, the weighing by threat, cover point
// scores, the tactical move, the defence of a group and the stance cycle, on a level with a nav mesh built
// by the navigation builder and a cover grid over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CAIArmyController.h"
#include "game/logic/ai/CBrain.h"
#include "game/logic/ai/CPathObject.h"
#include "game/logic/ai/CPlayerControlAI.h"
#include "game/logic/ai/behaviours/CoverBehaviours.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldObject.h"
#include "game/logic/tests/AiIdleBrain.h"
#include "game/logic/tests/CharacterTestItems.h"
#include "game/logic/tests/MovementScene.h"
#include "game/logic/tests/ShootingScene.h"

using namespace Logic::BK;

namespace {

constexpr float kCoverTestPi = 3.14159265f;
constexpr float kCoverTestDegree = kCoverTestPi / 180.0f;

// A floor of 200 x 100 with a wall block at x 140..150, z 0..40.
CNavBuild CoverTestFloor() {
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 200, 0, 100));
  build.AddBox(NavTest::Box(140, -1, 0, 150, 20, 40, false));
  return build;
}

// The level with its cover grid; brains for soldiers of it.
struct SCoverFixture {
  SCoverFixture() : scene(CoverTestFloor(), CNavBuildSettings()) {
    grid = std::make_unique<CGrid>(&scene.mesh);
    scene.level = std::make_unique<CCombat>(&scene.sector, &scene.world.database, grid.get(), &scene.mesh,
                                            &scene.world.random, nullptr, false, &scene.world.perception,
                                            &scene.world.clock, &scene.world.network);
    controller.RegisterLevel(scene.level.get(), nullptr);
  }
  ~SCoverFixture() {
    brains.clear();
    controls.clear();
    scene.level.reset();
  }
  LogicTest::CIdleBrain& Brain(CPlayer& soldier) {
    controls.push_back(std::make_unique<CPlayerControlAI>(*scene.level, soldier, &controller));
    CBrainInfo info;
    info.control = controls.back().get();
    brains.push_back(std::make_unique<LogicTest::CIdleBrain>(info));
    return *brains.back();
  }
  // The AI soldiers' places in the controller's grid, as its tick enters them.
  void EnterGrid(const std::vector<const CPlayer*>& soldiers) {
    controller.GetGrid()->Clear();
    for (const CPlayer* p : soldiers) controller.GetGrid()->Insert(p->GetId(), p->GetPosition());
  }
  // Covered from every side at every stance level: the front half and the back half.
  void FillGrid() {
    grid->SetCoverProbe([](int, float) { return true; });
    grid->Build();
    for (const auto& [polygon, cell] : grid->GetCells())
      for (const auto& point : cell->points)
        for (auto& list : point->cover) list.push_back({kCoverTestPi * 0.5f, -kCoverTestPi * 0.5f});
  }
  // A record of a known player at the position with the threat score.
  void Know(CBrain& brain, int32_t id, const CMatVector3& at, float threat) {
    CKnowledgePlayer record;
    record.observedId = id;
    record.position = at;
    record.side = 0;
    record.kind = PERCEIVED_SEEN;
    record.certainty = 100.0f;
    brain.GetKnowledge().UpdatePlayer(record);
    brain.GetKnowledge().FindPlayer(id)->aiValue1 = threat;
  }

  std::unique_ptr<CGrid> grid;
  LogicTest::CShootingScene scene;
  CBaseRandom random{3};
  CAIArmyController controller{random, ""};
  std::vector<std::unique_ptr<CPlayerControlAI>> controls;
  std::vector<std::unique_ptr<LogicTest::CIdleBrain>> brains;
};

// A point at the origin sheltered at stance level 1 over the front half, x > 0.
CGridPoint CoverTestFrontPoint() {
  CGridPoint point;
  point.flags = CGridPoint::kFlagCovered;
  point.cover[1].push_back({std::atan2(-1.0f, 0.0f), kCoverTestPi * 0.5f});
  return point;
}

CKnowledgePlayer CoverTestThreatAt(float bearing, float distance, float score = 1.0f) {
  CKnowledgePlayer record;
  record.position = CMatVector3(std::cos(bearing) * distance, 0.0f, std::sin(bearing) * distance);
  record.aiValue1 = score;
  return record;
}

std::vector<int32_t> CoverTestTypes(const CBrainPlan& plan) {
  std::vector<int32_t> types;
  for (const CPlayerCommand& c : plan.commands) types.push_back(c.type);
  return types;
}

}  // namespace

TEST(aiCover, SectorsHoldTheirBearingsAlsoThroughPi) {
  struct SCase {
    CGridInterval sector;
    float bearing;
    bool inside;
  };
  const SCase cases[] = {{{-1.0f, 1.0f}, 0.0f, true},   {{-1.0f, 1.0f}, 1.0f, true},
                         {{-1.0f, 1.0f}, 1.01f, false}, {{2.5f, -2.5f}, 3.0f, true},
                         {{2.5f, -2.5f}, -3.0f, true},  {{2.5f, -2.5f}, 0.0f, false},
                         {{2.5f, -2.5f}, 2.5f, true},   {{2.5f, -2.5f}, 2.4f, false}};
  for (const SCase& c : cases)
    EXPECT_EQ(IsAngleInSector(c.sector, c.bearing), c.inside) << c.sector.from << " " << c.bearing;

  // Through pi the margin is the wrapped distance to the nearer edge.
  CGridPoint point;
  point.cover[2].push_back({2.5f, -2.5f});
  const CCoverPose pose = MakeCoverPose(point, 2, true);
  EXPECT_NEAR(GetSectorMargin(pose, CMatVector3(std::cos(3.0f), 0, std::sin(3.0f)) * 100.0f), 0.5f, 1e-5f);
  EXPECT_NEAR(GetSectorMargin(pose, CMatVector3(std::cos(-2.7f), 0, std::sin(-2.7f)) * 100.0f), 0.2f, 1e-5f);
  EXPECT_EQ(GetSectorMargin(pose, CMatVector3(100, 0, 0)), 0.0f);
  // A sector wider than pi: the margin is the way to the nearer edge, never negative.
  CGridPoint wide;
  wide.cover[1].push_back({-2.5f, 2.5f});
  const CCoverPose widePose = MakeCoverPose(wide, 1, true);
  EXPECT_NEAR(GetSectorMargin(widePose, CMatVector3(std::cos(-2.0f), 0, std::sin(-2.0f)) * 100.0f), 0.5f,
              1e-5f);
  EXPECT_NEAR(GetSectorMargin(widePose, CMatVector3(100, 0, 0)), 2.5f, 1e-5f);
  EXPECT_GT(GetProtectionAgainst(CoverTestThreatAt(-2.0f, 600.0f), widePose), 0.0f);
  // Straight above or below the pose there is no bearing.
  EXPECT_EQ(GetSectorMargin(pose, CMatVector3(0, 50, 0)), 0.0f);
  // A stance without sectors shelters nothing.
  EXPECT_EQ(GetSectorMargin(MakeCoverPose(point, 1, true), CMatVector3(-100, 0, 0)), 0.0f);
}

TEST(aiCover, ProtectionGrowsWithDistanceAndShrinksNearAnEdge) {
  const CGridPoint point = CoverTestFrontPoint();
  const CCoverPose pose = MakeCoverPose(point, 1, true);
  struct SCase {
    float inside;  // degrees inside the lower edge
    float distance;
    float protection;
  };
  const SCase cases[] = {
      {0.0f, 600.0f, 0.0f},    // on the edge
      {60.0f, 600.0f, 1.0f},   // deep inside, beyond 500
      {30.0f, 600.0f, 0.6f},   // near the edge: counts as 300
      {60.0f, 250.0f, 0.5f},   // deep inside, 250
      {90.0f, 501.0f, 1.0f},   // the middle
      {-10.0f, 600.0f, 0.0f},  // outside
  };
  for (const SCase& c : cases) {
    const CKnowledgePlayer threat =
        CoverTestThreatAt(std::atan2(-1.0f, 0.0f) + c.inside * kCoverTestDegree, c.distance);
    EXPECT_NEAR(GetProtectionAgainst(threat, pose), c.protection, 1e-4f) << c.inside << " " << c.distance;
  }
  // Exactly on the edge the margin, and the protection, is 0.
  CKnowledgePlayer edge;
  edge.position = CMatVector3(0, 0, -600);
  EXPECT_EQ(GetSectorMargin(pose, edge.position), 0.0f);
  EXPECT_EQ(GetProtectionAgainst(edge, pose), 0.0f);
}

TEST(aiCover, OnlyThreatsWithAPositiveScoreWeighAndNoneGivesNoProtection) {
  const CGridPoint point = CoverTestFrontPoint();
  const CCoverPose pose = MakeCoverPose(point, 1, true);
  const CKnowledgePlayer shielded = CoverTestThreatAt(0.0f, 600.0f, 3.0f);      // protection 1
  const CKnowledgePlayer open = CoverTestThreatAt(kCoverTestPi, 600.0f, 1.0f);  // protection 0
  const CKnowledgePlayer calm = CoverTestThreatAt(0.1f, 600.0f, -1.0f);         // not hostile
  // 3 / (3 + 1): the calm record's -1 neither weighs nor lowers the sum (it would give 2 / 3).
  EXPECT_FLOAT_EQ(GetCoverProtection({shielded, open, calm}, pose), 0.75f);
  EXPECT_FLOAT_EQ(GetCoverProtection({shielded}, pose), 1.0f);
  // Scores summing to 0, only calm records, or none at all: no protection, and no division by zero.
  EXPECT_EQ(GetCoverProtection({calm, CoverTestThreatAt(0.2f, 600.0f, -1.0f)}, pose), 0.0f);
  EXPECT_EQ(GetCoverProtection({CoverTestThreatAt(0.2f, 600.0f, 0.0f)}, pose), 0.0f);
  EXPECT_EQ(GetCoverProtection({}, pose), 0.0f);
}

TEST(aiCover, PointScoresWeighByKindAndGiveTheBonusOnlyToPointsWithFewNeighbours) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  CPlayer* soldier = f.scene.Soldier(1, 2, 20, 80);
  CBrain& brain = f.Brain(*soldier);
  // A row of three points at z 50: the middle one has two neighbours, the ends one each.
  CGrid row(&f.scene.mesh);
  row.SetCoverProbe([](int, float) { return true; });
  for (float x : {50.0f, 55.0f, 60.0f}) row.AddPoint(1, CMatVector3(x, 0, 50));
  row.LinkNeighbours();
  const auto& points = row.FindCell(1)->points;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0]->neighbours.size(), 1u);
  EXPECT_EQ(points[1]->neighbours.size(), 2u);
  for (const auto& p : points) {
    p->scratchDistance = 30.0f;  // nearness 0.5
    for (auto& list : p->cover) list.clear();
    p->cover[1].push_back({-1.0f, 1.0f});  // only crouching shelters, towards +x
  }
  f.Know(brain, 50, CMatVector3(700, 0, 50), 1.0f);  // protection 1 at every point

  const float weights[] = {0.1f, 1.0f, 3.0f, 3.0f};
  for (int32_t kind = 0; kind < 4; ++kind) {
    CTakeCoverParams params;
    params.kind = kind;
    const CCoverPose end = ScoreCoverPoint(brain, *points[0], params);
    EXPECT_NEAR(end.score, weights[kind] * 1.0f + 0.5f, 1e-4f) << kind;
    EXPECT_EQ(end.pose.GetStance(), 1);
    params.bonus = 1;
    EXPECT_NEAR(ScoreCoverPoint(brain, *points[0], params).score, weights[kind] * 2.0f + 0.5f, 1e-4f) << kind;
    EXPECT_NEAR(ScoreCoverPoint(brain, *points[1], params).score, weights[kind] * 1.0f + 0.5f, 1e-4f) << kind;
  }
  // Far points are worth nothing for nearness; a taken point, or one beside another AI soldier, nothing at
  // all.
  CTakeCoverParams params;
  params.kind = 1;
  points[2]->scratchDistance = 90.0f;
  EXPECT_NEAR(ScoreCoverPoint(brain, *points[2], params).score, 1.0f, 1e-4f);
  points[2]->flags |= CGridPoint::kFlagTaken;
  EXPECT_EQ(ScoreCoverPoint(brain, *points[2], params).score, 0.0f);
  CPlayer* merc = f.scene.Soldier(2, 0, 50, 54);  // a mercenary does not hold a point
  f.EnterGrid({soldier});
  EXPECT_GT(ScoreCoverPoint(brain, *points[0], params).score, 0.0f);
  CPlayer* ally = f.scene.Soldier(3, 2, 50, 54);
  f.EnterGrid({soldier, ally});
  EXPECT_EQ(ScoreCoverPoint(brain, *points[0], params).score, 0.0f);
  (void)merc;
  // The soldier itself does not stand in its own way.
  EXPECT_GT(ScoreCoverPoint(brain, *points[1], params).score, 0.0f);
}

TEST(aiCover, TheBestCoverIsTheBestScoredPointWithinTheRadius) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  f.FillGrid();
  CPlayer* soldier = f.scene.Soldier(1, 2, 50, 50);
  CBrain& brain = f.Brain(*soldier);
  // Nobody known: nothing shelters.
  CTakeCoverParams params;
  params.kind = 1;
  params.searchRadius = 30.0f;
  EXPECT_EQ(FindBestCover(brain, soldier->GetPosition(), params).score, 0.0f);
  // A threat to the east: protection grows with the distance from it, nearness with the closeness.
  f.Know(brain, 50, CMatVector3(190, 0, 50), 1.0f);
  const CCoverPose best = FindBestCover(brain, soldier->GetPosition(), params);
  ASSERT_NE(best.point, nullptr);
  EXPECT_GT(best.score, 0.0f);
  EXPECT_LT(best.travel, 30.0f);
  EXPECT_EQ(best.pose.GetStance(), 1);  // no prone without leave; crouching is tried first and ties win not
  // Every point in the radius scores no better.
  std::vector<CGridPoint*> near;
  f.grid->GetPointsNear(soldier->GetPosition(), 30.0f, near, 1);
  ASSERT_FALSE(near.empty());
  for (CGridPoint* p : near) EXPECT_LE(ScoreCoverPoint(brain, *p, params).score, best.score + 1e-6f);
  // Nearness outweighs the little protection distance adds: the best lies next to the soldier.
  EXPECT_LT(LogicTest::HorizontalDistance(best.pose.GetPosition(), soldier->GetPosition()), 5.0f);
}

TEST(aiCover, ATacticalMoveKeepsAwayAndWithCoverModeThreeOnlyWalks) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  f.FillGrid();
  CPlayer* soldier = f.scene.Soldier(1, 2, 20, 70);
  CBrain& brain = f.Brain(*soldier);
  CMoveRequest request;
  request.point = CMatVector3(120, 0, 70);  // 100 along the path
  request.reach = {0, 10.0f, 0};
  request.stance = 2;
  // A keep-away as long as the path, or longer: nothing.
  for (float keepAway : {100.5f, 150.0f}) {
    request.keepAway = keepAway;
    const CBrainPlan plan = PlanTacticalMove(brain, request);
    EXPECT_TRUE(plan.commands.empty()) << keepAway;
    EXPECT_EQ(plan.behaviour, BEHAVIOUR_TACTICAL_MOVE);
  }
  request.keepAway = 0.3f;
  // Cover mode 3: the stance and a walk to the step's point, 75 to 150 along the path and short of the end.
  request.coverMode = 3;
  for (int round = 0; round < 20; ++round) {
    const CBrainPlan plan = PlanTacticalMove(brain, request);
    ASSERT_EQ(CoverTestTypes(plan), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO})) << round;
    EXPECT_EQ(plan.commands[0].first, 2);
    EXPECT_EQ(plan.commands[1].first, 0);
    const CMatVector3& to = plan.commands[1].point0;
    EXPECT_GE(to.x, 95.0f - 0.5f);
    EXPECT_LE(to.x, 119.7f + 0.5f);
  }
  // Any other cover mode looks for cover first: with the grid sheltering everywhere, it finds some.
  request.coverMode = 0;
  const CBrainPlan covered = PlanTacticalMove(brain, request);
  ASSERT_FALSE(covered.commands.empty());
  const int32_t last = covered.commands.back().type;
  EXPECT_TRUE(last == CMD_WAIT || last == CMD_RELOAD) << last;
}

TEST(aiCover, AroundTheTopThreatOrTheSoldierItself) {
  SCoverFixture f;
  CPlayer* soldier = f.scene.Soldier(1, 2, 20, 70);
  CBrain& brain = f.Brain(*soldier);
  const CMoveRequest own = CMoveRequest::AroundTopThreat(brain, {1, 5.0f, 3}, 1);
  EXPECT_EQ(own.point, soldier->GetPosition());
  EXPECT_EQ(own.keepAway, 70.0f);
  EXPECT_EQ(own.coverMode, 0);
  EXPECT_EQ(own.stance, 1);
  EXPECT_EQ(own.reach.mode, 1);
  EXPECT_EQ(own.reach.tries, 3);
  f.Know(brain, 50, CMatVector3(100, 0, 30), 0.4f);
  f.Know(brain, 51, CMatVector3(60, 0, 30), 0.9f);
  EXPECT_EQ(CMoveRequest::AroundTopThreat(brain, {}, 2).point, CMatVector3(60, 0, 30));
}

TEST(aiCover, DefendingAGroupWalksIntoItUnlessItIsHeldAndQuiet) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  CLevelSector sector("test", false);
  CWorldObject location(WOBJ_LOCATION, 3, nullptr);
  location.side = 2;
  CPathObject object(0, sector, location);
  Logic::CObject marker;
  marker.m_shape = Logic::CObject::kShapeBox;
  marker.m_position = CMatVector3(40, -5, 20);
  marker.m_halfExtent = CMatVector3(20, 10, 20);  // x 40..80, z 20..60
  object.AddGroup(marker, nullptr);
  CPathGroup& group = *object.GetGroups()[0];

  CPlayer* outside = f.scene.Soldier(1, 2, 120, 80);
  CBrain& brain = f.Brain(*outside);
  EXPECT_TRUE(PlanDefendLocation(brain).commands.empty());  // no group
  brain.GetInfo().target.group = &group;
  EXPECT_TRUE(PlanDefendLocation(brain).commands.empty());  // held by the own side, nobody hostile in it
  // Held, but with an enemy inside: defended.
  Logic::CObject post;
  post.m_value = 1;
  post.m_position = CMatVector3(50, 0, 30);
  auto owned = std::make_unique<CGroupPath>(post, nullptr, 1.0f);
  CGroupPath& route = *owned;
  group.InsertPath(std::move(owned));
  group.SetPathOwner(route, outside->GetId());
  f.scene.Soldier(9, 0, 70, 50);
  f.scene.level->Update(1.0f / 60.0f);
  group.Update(0.1f, *f.scene.level);
  ASSERT_TRUE(group.IsEnemyPresent());
  ASSERT_EQ(group.GetSide(), 2);
  EXPECT_EQ(CoverTestTypes(PlanDefendLocation(brain)), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO}));
  group.SetSide(0);
  const CBrainPlan plan = PlanDefendLocation(brain);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_DEFEND_LOCATION);
  ASSERT_EQ(CoverTestTypes(plan), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO}));
  EXPECT_EQ(plan.commands[0].first, 2);  // outside the area: upright
  CPlayer* inside = f.scene.Soldier(2, 2, 60, 40);
  CBrain& keeper = f.Brain(*inside);
  keeper.GetInfo().target.group = &group;
  for (int round = 0; round < 10; ++round) {
    const CBrainPlan held = PlanDefendLocation(keeper);
    ASSERT_EQ(CoverTestTypes(held), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO})) << round;
    EXPECT_EQ(held.commands[0].first, 3);  // inside the area
    // Short walks stay inside the footprint.
    const CMatVector3& to = held.commands[1].point0;
    EXPECT_GE(to.x, 40.0f - 1.0f);
    EXPECT_LE(to.x, 80.0f + 1.0f);
    EXPECT_GE(to.z, 20.0f - 1.0f);
    EXPECT_LE(to.z, 60.0f + 1.0f);
  }
}

TEST(aiCover, AStanceCycleWaitsBetweenStancesAndNeedsRoomToLieDown) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  CPlayer* soldier = f.scene.Soldier(1, 2, 138, 20);  // beside the wall block
  CBrain& brain = f.Brain(*soldier);
  soldier->SetAlertLevel(5);
  const CBrainPlan none = PlanStanceCycle(brain, {}, 2.0f);
  EXPECT_TRUE(none.commands.empty());
  EXPECT_EQ(none.behaviour, BEHAVIOUR_TAKE_COVER);

  const CBrainPlan cycle = PlanStanceCycle(brain, {1, 2, 1}, 2.5f);
  ASSERT_EQ(CoverTestTypes(cycle),
            (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_WAIT, CMD_TAKE_STANCE, CMD_WAIT, CMD_TAKE_STANCE}));
  EXPECT_EQ(cycle.commands[2].first, 2);
  EXPECT_FLOAT_EQ(cycle.commands[1].GetValue0(), 2.5f);
  EXPECT_EQ(cycle.level, 5);
  EXPECT_EQ(cycle.behaviour, BEHAVIOUR_TAKE_COVER);

  // Lying down at the wall: the "none" plan {0, 26, 0}.
  const CBrainPlan wall = PlanStanceCycle(brain, {1, 0}, 2.0f);
  EXPECT_TRUE(wall.commands.empty());
  EXPECT_EQ(wall.level, 0);
  EXPECT_EQ(wall.behaviour, BEHAVIOUR_NONE);
  EXPECT_EQ(wall.behaviour, 26);
  EXPECT_EQ(wall.priority, 0);
}

TEST(aiCover, TakingCoverMovesIntoTheBestPoseAndReloadsAHalfEmptyClip) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  f.FillGrid();
  CPlayer* armed = f.scene.Soldier(1, 2, 50, 70, LogicTest::kCharRifle);  // no rounds: the clip is empty
  CPlayer* unarmed = f.scene.Soldier(2, 2, 50, 20);
  CBrain& rifleman = f.Brain(*armed);
  CBrain& bare = f.Brain(*unarmed);
  armed->SetStance(STANCE_UPRIGHT);  // a soldier with a weapon in hand starts aiming
  CTakeCoverParams params;
  params.kind = 1;
  params.searchRadius = 30.0f;
  EXPECT_TRUE(PlanTakeCover(rifleman, params).commands.empty());  // nobody known
  f.Know(rifleman, 50, CMatVector3(190, 0, 70), 1.0f);
  f.Know(bare, 50, CMatVector3(190, 0, 20), 1.0f);

  const CCoverPose best = FindBestCover(rifleman, armed->GetPosition(), params);
  const CBrainPlan plan = PlanTakeCover(rifleman, params);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_TAKE_COVER);
  // Upright to a crouching pose close by: walk there upright, crouch, then reload.
  ASSERT_EQ(CoverTestTypes(plan), (std::vector<int32_t>{CMD_GOTO, CMD_TAKE_STANCE, CMD_RELOAD}));
  EXPECT_EQ(plan.commands[0].point0, best.pose.GetPosition());
  EXPECT_EQ(plan.commands[0].first, 1);  // upright and closer than 20
  EXPECT_EQ(plan.commands[1].first, 1);
  EXPECT_EQ(CoverTestTypes(PlanTakeCover(bare, params)), (std::vector<int32_t>{CMD_GOTO, CMD_TAKE_STANCE}));
}

TEST(aiCover, TakingCoverHealsBelowFourFifthsOfStrengthWhenAHealingItemIsCarried) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  f.FillGrid();
  CPlayer* soldier = f.scene.Soldier(1, 2, 50, 20);
  CBrain& brain = f.Brain(*soldier);
  CTakeCoverParams params;
  params.kind = 1;
  params.searchRadius = 30.0f;
  f.Know(brain, 50, CMatVector3(190, 0, 20), 1.0f);
  CWorldCharacter& character = soldier->GetCharacter();
  CWorldCharacterInventory& inventory = character.inventory;
  character.health = 30.0f;  // 0.6 of 50, but nothing to heal with
  EXPECT_EQ(CoverTestTypes(PlanTakeCover(brain, params)), (std::vector<int32_t>{CMD_GOTO, CMD_TAKE_STANCE}));
  inventory.AddItemById(LogicTest::kCharMedikit, false);
  character.health = 40.0f;  // exactly 0.8: not wounded enough, and the item stays in the backpack
  EXPECT_EQ(CoverTestTypes(PlanTakeCover(brain, params)), (std::vector<int32_t>{CMD_GOTO, CMD_TAKE_STANCE}));
  EXPECT_EQ(inventory.GetEquippedItem(), nullptr);
  character.health = 30.0f;
  const CBrainPlan plan = PlanTakeCover(brain, params);
  ASSERT_EQ(CoverTestTypes(plan), (std::vector<int32_t>{CMD_GOTO, CMD_TAKE_STANCE, CMD_HEAL}));
  EXPECT_EQ(plan.commands[2].first, soldier->GetId()) << "the soldier heals itself";
  ASSERT_NE(inventory.GetEquippedItem(), nullptr);
  EXPECT_EQ(inventory.GetEquippedItem()->GetId(), LogicTest::kCharMedikit);
}

TEST(aiCover, ATacticalMoveLooksForCoverAsArmedOrUnarmedAsTheSoldierIs) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  f.FillGrid();
  // The step always ends 75 along the way, at x 85: a block of points 19 to 31 behind it, one lone point
  // about 10 ahead.
  const CMatVector3 step(85, 0, 50);
  const CGridPoint* lone = nullptr;
  for (const auto& [polygon, cell] : f.grid->GetCells())
    for (const auto& point : cell->points)
      if (std::fabs(point->position.z - 50.0f) < 7.0f && point->position.x > 92.0f &&
          point->position.x < 100.0f &&
          (!lone || std::fabs(point->position.z - 50.0f) < std::fabs(lone->position.z - 50.0f)))
        lone = point.get();
  ASSERT_NE(lone, nullptr);
  const CMatVector3 lonePosition = lone->position;
  const auto keep = [&](const CMatVector3& p) {
    const bool block = p.x >= step.x - 31.0f && p.x <= step.x - 19.0f && std::fabs(p.z - 50.0f) <= 6.0f;
    return block || CMatVector3::Distance(p, lonePosition) < 0.01f;
  };
  for (const auto& [polygon, cell] : f.grid->GetCells())
    cell->points.erase(
        std::remove_if(cell->points.begin(), cell->points.end(),
                       [&](const std::unique_ptr<CGridPoint>& p) { return !keep(p->position); }),
        cell->points.end());
  f.grid->LinkNeighbours();
  CPlayer* armed = f.scene.Soldier(1, 2, 10, 50, LogicTest::kCharRifle);
  CPlayer* unarmed = f.scene.Soldier(2, 2, 10, 50);
  CBrain& rifleman = f.Brain(*armed);
  CBrain& bare = f.Brain(*unarmed);
  CMoveRequest request;
  request.point = CMatVector3(190, 0, 50);
  request.keepAway = 105.0f;  // 180 long: the step is held to 75
  request.reach = {0, 1.0f, 0};
  request.stance = 2;
  request.coverMode = 0;
  const auto goal = [&](CBrain& brain) {
    for (const CPlayerCommand& c : PlanTacticalMove(brain, request).commands)
      if (c.type == CMD_GOTO) return c.point0;
    return CMatVector3(-1, -1, -1);
  };
  // The same draws for both: only the flag of a weapon differs between the two searches.
  int apart = 0;
  for (int round = 0; round < 20; ++round) {
    const CBaseRandom before = f.scene.world.random;
    const CMatVector3 bareGoal = goal(bare);
    f.scene.world.random = before;
    const CMatVector3 armedGoal = goal(rifleman);
    EXPECT_FALSE(armedGoal.x < step.x - 15.0f) << round << ": a soldier with a weapon takes the lone point";
    if (bareGoal.x < step.x - 15.0f) {
      ++apart;
      EXPECT_NEAR(armedGoal.x, lonePosition.x, 0.5f) << round;
      EXPECT_NEAR(armedGoal.z, lonePosition.z, 0.5f) << round;
    }
  }
  EXPECT_GT(apart, 0) << "facing ahead, the unarmed soldier shelters in the block further from the threat";
}

TEST(aiCover, CoverBeforeCombatShieldsFromAThreatAheadThenLooksAroundAndReloadsOrWaits) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  CPlayer* armed = f.scene.Soldier(1, 2, 50, 70, LogicTest::kCharRifle);
  CPlayer* unarmed = f.scene.Soldier(2, 2, 50, 20);
  CBrain& rifleman = f.Brain(*armed);
  CBrain& bare = f.Brain(*unarmed);
  CCoverRequest request;
  request.position = armed->GetPosition();
  request.direction = CMatVector3(1, 0, 0);
  request.searchDistance = 50.0f;
  // No grid point shelters yet: nothing.
  EXPECT_TRUE(PlanTakeCoverPreCombat(rifleman, request).commands.empty());
  f.FillGrid();
  const CBrainPlan plan = PlanTakeCoverPreCombat(rifleman, request);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_TAKE_COVER_PRECOMBAT);
  const std::vector<int32_t> types = CoverTestTypes(plan);
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(types.end() - 3, types.end()),
            (std::vector<int32_t>{CMD_ROTATE_TO, CMD_WAIT, CMD_RELOAD}));
  // The look goes the way of the request: along +x, 100 out from the head of the pose walked to.
  const CPlayerCommand& look = plan.commands[types.size() - 3];
  ASSERT_EQ(types[std::find(types.begin(), types.end(), CMD_GOTO) - types.begin()], CMD_GOTO);
  const CMatVector3& at =
      plan.commands[std::find(types.begin(), types.end(), CMD_GOTO) - types.begin()].point0;
  EXPECT_NEAR(look.point0.x - at.x, 100.0f, 1.0f);
  EXPECT_NEAR(look.point0.z, at.z, 1.0f);
  EXPECT_LE(plan.commands[types.size() - 2].GetValue0(), 5.0f);
  request.position = unarmed->GetPosition();
  const std::vector<int32_t> bareTypes = CoverTestTypes(PlanTakeCoverPreCombat(bare, request));
  ASSERT_GE(bareTypes.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(bareTypes.end() - 3, bareTypes.end()),
            (std::vector<int32_t>{CMD_ROTATE_TO, CMD_WAIT, CMD_WAIT}));
  // Facing away from every sheltered sector: nothing.
  for (const auto& [polygon, cell] : f.grid->GetCells())
    for (const auto& point : cell->points)
      for (auto& list : point->cover) list = {{-0.5f, 0.5f}};
  request.direction = CMatVector3(-1, 0, 0);
  EXPECT_TRUE(PlanTakeCoverPreCombat(bare, request).commands.empty());
}

TEST(aiCover, AStanceCycleInTheOpenMayLieDown) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  CPlayer* soldier = f.scene.Soldier(1, 2, 60, 70);
  CBrain& brain = f.Brain(*soldier);
  const CBrainPlan plan = PlanStanceCycle(brain, {2, 0}, 1.0f);
  ASSERT_EQ(CoverTestTypes(plan), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_WAIT, CMD_TAKE_STANCE}));
  EXPECT_EQ(plan.commands[2].first, 0);
}

TEST(aiCover, CoverBeforeCombatPrefersALonePointOnlyWithAWeapon) {
  SCoverFixture f;
  ASSERT_TRUE(f.scene.meshLoaded);
  f.FillGrid();
  // Keep a block of 3 x 3 points well back (at least 3 neighbours each) and one lone point ahead.
  const auto keep = [](const CMatVector3& p) {
    const bool block = p.x >= 29.0f && p.x <= 41.0f && p.z >= 44.0f && p.z <= 56.0f;
    const bool lone = std::fabs(p.x - 70.0f) < 1.0f && std::fabs(p.z - 50.0f) < 1.0f;
    return block || lone;
  };
  for (const auto& [polygon, cell] : f.grid->GetCells())
    cell->points.erase(
        std::remove_if(cell->points.begin(), cell->points.end(),
                       [&](const std::unique_ptr<CGridPoint>& p) { return !keep(p->position); }),
        cell->points.end());
  f.grid->LinkNeighbours();
  CPlayer* soldier = f.scene.Soldier(1, 2, 60, 50);
  CBrain& brain = f.Brain(*soldier);
  CCoverRequest request;
  request.position = CMatVector3(60, 0, 50);
  request.direction = CMatVector3(1, 0, 0);  // the threat stands at x 210
  request.searchDistance = 50.0f;
  const auto target = [&](uint8_t hasWeapon) {
    request.hasWeapon = hasWeapon;
    for (const CPlayerCommand& c : BuildCoverMove(brain, request))
      if (c.type == CMD_GOTO) return c.point0;
    return CMatVector3(-1, -1, -1);
  };
  // Without a weapon the point furthest from the threat shelters best (180 away: 0.36 against 0.28).
  const CMatVector3 back = target(0);
  EXPECT_NEAR(back.x, 30.0f, 0.5f);
  // With one, the lone point's +1 outweighs that; the block's points have too many neighbours for it.
  const CMatVector3 ahead = target(1);
  EXPECT_NEAR(ahead.x, 70.0f, 0.5f);
  EXPECT_NEAR(ahead.z, 50.0f, 0.5f);
}
