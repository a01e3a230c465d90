// The builders of soldiers at peace, civilians and children: back to the post, along the route, off the map,
// strolling, begging, running to or from the mercenaries, fleeing and cowering.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/ai/CAINames.h"
#include "game/logic/ai/behaviours/PatrolBehaviours.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tests/AiMovementBlocksScene.h"

using namespace Logic::BK;

namespace {

// The floor with a tall solid wall at x 90..100 from z 0 to 60, and an island far away.
CNavBuild PatrolLevel() {
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 200, 0, 100));
  build.AddBox(NavTest::Box(90, -1, 0, 100, 40, 60, false));
  build.AddBox(NavTest::Box(300, -1, 0, 340, 0, 40));
  return build;
}

// The plain floor cut into tiles of 20, so a polygon query finds many polygons.
CNavBuildSettings PatrolTiles() {
  CNavBuildSettings settings;
  settings.tileCells = 20;
  return settings;
}

std::vector<int32_t> PatrolTypes(const CBrainPlan& plan) {
  std::vector<int32_t> out;
  for (const CPlayerCommand& c : plan.commands) out.push_back(c.type);
  return out;
}

// False as soon as one component is NaN or infinite. The mercenary standing on the soldier's own
// spot calls for this: the direction away has no length there, and normalising it without a guard
// would give 0 / 0.
bool PatrolFinite(const CMatVector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A mercenary the soldier saw a second ago at the point.
void PatrolKnow(CBrain& brain, int32_t id, const CMatVector3& at, float age = 1.0f,
                int32_t side = SIDE_PLAYER) {
  // The record goes straight into the knowledge without a perception pass, so the id need not
  // belong to a spawned soldier.
  CKnowledgePlayer r;
  r.observedId = id;
  r.side = side;
  r.position = at;
  r.kind = PERCEIVED_SEEN;
  r.certainty = 100.0f;
  r.age = age;
  brain.GetKnowledge().UpdatePlayer(r);
}

// Flips flags on the whole mesh in two steps: the visit gathers the polygon refs, then ToggleFlags
// runs over that list, so no polygon changes while the mesh is still being walked.
class PatrolMeshFlags : public Navigation::CNavMeshVisitor {
 public:
  explicit PatrolMeshFlags(Navigation::CNavMesh& mesh) : m_mesh(mesh) {}
  void VisitPolygon(const uint32_t& ref, const CMatVector3&, const std::vector<CMatVector3>&, const uint8_t&,
                    const uint8_t&, const uint16_t&) override {
    m_refs.push_back(ref);
  }
  // The refs are not emptied here, so one object serves for one call; a second call would hand
  // each ref to ToggleFlags twice.
  void Toggle(uint16_t flags) {
    m_mesh.VisitPolygons(*this);
    for (uint32_t ref : m_refs) m_mesh.ToggleFlags(ref, flags);
  }

 private:
  Navigation::CNavMesh& m_mesh;
  std::vector<uint32_t> m_refs;
};

}  // namespace

TEST(aiPatrolTest, ReturnToPostOnlyBeyondTwenty) {
  LogicTest::CMovementBlocksScene s;
  CBrain& brain = s.Brain(1, SIDE_ARMY, 50, 50);
  struct Case {
    float offset;
    bool walks;
  };
  // The limit itself still counts as being at the post: 20.0 gives no command, 20.1 gives the
  // walk.
  for (const Case& c :
       {Case{0, false}, Case{19.9f, false}, Case{20.0f, false}, Case{20.1f, true}, Case{80, true}}) {
    brain.GetInfo().target.post = brain.GetPlayer().GetPosition() + CMatVector3(0, 0, c.offset);
    const CBrainPlan plan = PlanReturnToGuardPos(brain);
    EXPECT_EQ(plan.behaviour, BEHAVIOUR_RETURN_TO_GUARD_POS);
    if (!c.walks) {
      EXPECT_TRUE(plan.commands.empty()) << c.offset;
      continue;
    }
    ASSERT_EQ(PatrolTypes(plan), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO})) << c.offset;
    EXPECT_EQ(plan.commands[0].first, 2);
    EXPECT_EQ(plan.commands[1].first, 2);
    EXPECT_EQ(plan.commands[1].point0, brain.GetInfo().target.post);
  }
}

TEST(aiPatrolTest, WanderToWaypointAndLeaveMap) {
  LogicTest::CMovementBlocksScene s;
  CBrain& brain = s.Brain(1, SIDE_CIVILIANS, 50, 50, BRAIN_WANDERER);
  brain.GetPlayer().SetAlertLevel(ALERT_UNALERTED);
  CBrainInfo& info = brain.GetInfo();
  info.order.points = {{150, 0, 20}, {20, 0, 80}};
  info.waypointIndex = 1;
  CBrainPlan plan = PlanWanderToWaypoint(brain);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_WANDER_OVER_MAP);
  EXPECT_EQ(plan.level, ALERT_UNALERTED);
  ASSERT_EQ(PatrolTypes(plan), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO}));
  EXPECT_EQ(plan.commands[1].point0, CMatVector3(20, 0, 80));
  EXPECT_EQ(plan.commands[1].first, 2);
  // Two is the number of points and -1 lies below the first, so both ends of the range are
  // covered: an index outside it gives an empty plan.
  for (int32_t index : {2, -1}) {
    info.waypointIndex = index;
    EXPECT_TRUE(PlanWanderToWaypoint(brain).commands.empty()) << index;
  }

  // PlanLeaveMap takes effect while planning: it marks the control as having left and returns no
  // commands. The check beforehand makes sure the mark was not there already.
  EXPECT_FALSE(brain.GetControl().HasLeft());
  plan = PlanLeaveMap(brain);
  EXPECT_EQ(plan.behaviour, BEHAVIOUR_WANDER_OVER_MAP);
  EXPECT_TRUE(plan.commands.empty());
  EXPECT_TRUE(brain.GetControl().HasLeft());
}

TEST(aiPatrolTest, StrollAroundThePost) {
  LogicTest::CMovementBlocksScene s(PatrolLevel());
  CBrain& brain = s.Brain(1, SIDE_ARMY, 50, 50);
  const CMatVector3 post(40, 0, 40);
  brain.GetInfo().target.post = post;
  // Zero and one pin down whether the soldier crouches, so the command list is known in advance
  // even though the goal and the wait are drawn anew for each plan.
  for (float crouch : {0.0f, 1.0f}) {
    for (int i = 0; i < 10; ++i) {
      const CBrainPlan plan = PlanStrollAround(brain, 15.0f, crouch, 2.0f, 6.0f);
      EXPECT_EQ(plan.behaviour, BEHAVIOUR_STROLL_AROUND);
      std::vector<int32_t> expected = {CMD_TAKE_STANCE, CMD_GOTO, CMD_WAIT};
      if (crouch > 0) expected.insert(expected.begin() + 2, CMD_TAKE_STANCE);
      ASSERT_EQ(PatrolTypes(plan), expected);
      EXPECT_EQ(plan.commands[0].first, 2);
      EXPECT_EQ(plan.commands[1].first, 1);
      EXPECT_LE(CMatVector3::Distance(plan.commands[1].point0, post), 15.01f);
      if (crouch > 0) {
        EXPECT_EQ(plan.commands[2].first, 1);
      }
      // The wait sits at index 2 or 3 depending on the crouch, so it is taken from the back. Its
      // range is half open: 2 may come up, 6 may not.
      const float wait = plan.commands.back().GetValue0();
      EXPECT_GE(wait, 2.0f);
      EXPECT_LT(wait, 6.0f);
    }
  }
  // A post off the mesh: no ray from it reaches anything, and no path leads there.
  brain.GetInfo().target.post = CMatVector3(250, 0, 30);
  EXPECT_TRUE(PlanStrollAround(brain, 15.0f, 0.5f, 2.0f, 6.0f).commands.empty());
}

// Varies one condition of begging at a time: the beggar's kind, a reach that still includes 30,
// the dying and dead flags, and the side of the other soldier. An unmet condition leaves the plan
// empty, but it still carries BEHAVIOUR_BEG.
TEST(aiPatrolTest, BegOnlyForKindsOneAndThree) {
  struct Case {
    int32_t kind;
    float otherDistance;
    uint32_t otherFlags;
    int32_t otherSide;
    bool begs;
  };
  const std::vector<Case> cases = {
      {0, 20, 0, SIDE_PLAYER, false},
      {1, 20, 0, SIDE_PLAYER, true},
      {2, 20, 0, SIDE_PLAYER, false},
      {3, 20, 0, SIDE_PLAYER, true},
      {4, 20, 0, SIDE_PLAYER, false},
      {1, 30, 0, SIDE_ALLIES, true},
      {1, 30.5f, 0, SIDE_PLAYER, false},
      {1, 10, CHARFLAG_DYING, SIDE_PLAYER, false},
      {1, 10, CHARFLAG_DEAD, SIDE_PLAYER, false},
      {3, 10, 0, SIDE_ARMY, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    LogicTest::CMovementBlocksScene s;
    s.world.definition.npcType = 0;
    CBrain& brain = s.Brain(1, SIDE_CIVILIANS, 20, 50, BRAIN_CIVILIAN);
    // The kind is changed after the civilian is made, so the body keeps the type 0 it was spawned
    // with and the row varies the kind alone.
    s.definitions.back().npcType = c.kind;
    CPlayer* other = s.Soldier(2, c.otherSide, 20 + c.otherDistance, 50);
    other->GetCharacter().flags = c.otherFlags;
    const CBrainPlan plan = PlanBeg(brain);
    EXPECT_EQ(plan.behaviour, BEHAVIOUR_BEG);
    if (!c.begs) {
      EXPECT_TRUE(plan.commands.empty()) << i;
      continue;
    }
    ASSERT_EQ(PatrolTypes(plan), (std::vector<int32_t>{CMD_ROTATE_TO, CMD_TAKE_STANCE, CMD_BEG})) << i;
    EXPECT_EQ(plan.commands[0].point0, other->GetPosition());
    EXPECT_TRUE(plan.commands[1].first == 1 || plan.commands[1].first == 2);
    EXPECT_GE(plan.commands[2].GetValue0(), 1.5f);
    EXPECT_LT(plan.commands[2].GetValue0(), 5.5f);
  }
}

// The kind and the body type are separate: the definition becomes kind 1 after spawning, which
// allows begging, while the body keeps type 2. That body must give stance 1 on each try; an even
// draw between 1 and 2 would get through twenty tries about once in a million.
TEST(aiPatrolTest, BegCrouchesWithBodyTypeTwo) {
  LogicTest::CMovementBlocksScene s;
  s.world.definition.npcType = 2;  // the body is a child's
  CBrain& brain = s.Brain(1, SIDE_CIVILIANS, 50, 50, BRAIN_CHILD);
  s.definitions.back().npcType = 1;
  s.Soldier(2, SIDE_PLAYER, 60, 50);
  ASSERT_EQ(brain.GetPlayer().GetBodyPoints().GetBodyType(), 2);
  for (int i = 0; i < 20; ++i) {
    const CBrainPlan plan = PlanBeg(brain);
    ASSERT_EQ(plan.commands.size(), 3u);
    EXPECT_EQ(plan.commands[1].first, 1);
  }
}

// Takes the planner through its cases by the distance to the known mercenary, with near at 20 and
// far at 60: at 75 it runs there, at 40 it turns or changes stance, at 10 it runs away or flees.
// Each child plans from its own knowledge, so they can share one scene.
TEST(aiPatrolTest, RunToFromByDistance) {
  LogicTest::CMovementBlocksScene s(PatrolLevel());
  const CRunToFromRequest request{0, 20.0f, 60.0f};
  // Each soldier knows one mercenary; its post is where it stands.
  auto child = [&](int32_t id, float x, float z) -> CBrain& {
    CBrain& brain = s.Brain(id, SIDE_CIVILIANS, x, z, BRAIN_CHILD);
    // With the post underfoot, the long way home that the next test covers cannot come into play.
    brain.GetInfo().target.post = brain.GetPlayer().GetPosition();
    return brain;
  };

  CBrain& nobody = child(1, 30, 20);
  EXPECT_TRUE(PlanRunToFrom(nobody, request).commands.empty());
  PatrolKnow(nobody, 50, CMatVector3(30, 0, 40), 5.0f);             // too old
  PatrolKnow(nobody, 51, CMatVector3(30, 0, 40), 1.0f, SIDE_ARMY);  // not allied with the mercenaries
  PatrolKnow(nobody, 52, CMatVector3(30, 0, 190), 1.0f);            // beyond 150
  // Each of the three records fails one condition and meets the others; the last is 170 away, from
  // z 20 to z 190.
  EXPECT_TRUE(PlanRunToFrom(nobody, request).commands.empty());

  // Farther than far: run to it.
  CBrain& far = child(2, 30, 20);
  PatrolKnow(far, 60, CMatVector3(30, 0, 95));
  for (int i = 0; i < 10; ++i) {
    const CBrainPlan plan = PlanRunToFrom(far, request);
    EXPECT_EQ(plan.behaviour, BEHAVIOUR_RUN_TO_FROM);
    ASSERT_EQ(PatrolTypes(plan), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_INTERCEPT}));
    EXPECT_EQ(plan.commands[0].first, 2);
    EXPECT_EQ(plan.commands[1].first, 60);
    EXPECT_GE(plan.commands[1].GetValue0(), 20.0f);
    EXPECT_LE(plan.commands[1].GetValue0(), 60.0f);
  }

  // Between near and far: turn towards it, or now and then change stance.
  CBrain& between = child(3, 30, 20);
  const CMatVector3 seen(30, 0, 60);
  PatrolKnow(between, 61, seen);
  int stances = 0;
  const int runs = 600;
  for (int i = 0; i < runs; ++i) {
    const CBrainPlan plan = PlanRunToFrom(between, request);
    ASSERT_EQ(plan.commands.size(), 1u);
    const CPlayerCommand& c = plan.commands.front();
    if (c.type == CMD_TAKE_STANCE) {
      ++stances;
      EXPECT_TRUE(c.first == 1 || c.first == 2);
    } else {
      ASSERT_EQ(c.type, CMD_ROTATE_TO);
      EXPECT_EQ(c.point0, seen);
    }
  }
  // Between 60 and 120 stance changes in 600 plans will pass. At a share of 0.15 the standard
  // deviation is about 0.015, so the tolerance is more than three times that and chance seldom
  // breaks it.
  EXPECT_NEAR(static_cast<double>(stances) / runs, 0.15, 0.05);

  // Nearer than near: run away where the mesh lets it, else flee and crouch.
  CBrain& away = child(4, 70, 80);
  PatrolKnow(away, 62, CMatVector3(80, 0, 80));
  for (int i = 0; i < 10; ++i) {
    const CBrainPlan plan = PlanRunToFrom(away, request);
    ASSERT_EQ(PatrolTypes(plan), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO, CMD_ROTATE_TO}));
    const CMatVector3 to = plan.commands[1].point0;
    const float run = CMatVector3::Distance(to, away.GetPlayer().GetPosition());
    EXPECT_GE(run, 19.5f);
    EXPECT_LE(run, 60.5f);
    EXPECT_LT(to.x, 70.0f);
    EXPECT_EQ(plan.commands[1].first, 0);
    EXPECT_EQ(plan.commands[2].point0, CMatVector3(80, 0, 80));
  }
  CBrain& walled = child(5, 85, 30);  // running away would lead through the wall
  // The child has the mercenary 10 behind it and the wall 5 ahead. Even the shortest run, 20,
  // would end at x 105, beyond the wall's far face at x 100.
  PatrolKnow(walled, 63, CMatVector3(75, 0, 30));
  // On the mercenary's own spot there is no way to run away from it.
  CBrain& onSpot = child(6, 60, 80);
  PatrolKnow(onSpot, 64, onSpot.GetPlayer().GetPosition());
  for (CBrain* brain : {&walled, &onSpot}) {
    const CBrainPlan plan = PlanRunToFrom(*brain, request);
    ASSERT_EQ(PatrolTypes(plan),
              (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO, CMD_ROTATE_TO, CMD_TAKE_STANCE}));
    EXPECT_EQ(plan.commands[3].first, 1);
    // The points of all the commands are checked, since a bad direction could show in the goto as
    // well as in the turn.
    for (const CPlayerCommand& c : plan.commands) EXPECT_TRUE(PatrolFinite(c.point0));
  }
}

// Going home has its own condition: the post must be more than 250 away, and even then it happens
// in about 0.3 of the plans. No mercenary is known here, so a plan is either the walk home or
// empty, which lets the loop count one outcome.
TEST(aiPatrolTest, RunToFromGoesHomeFromAfar) {
  LogicTest::CMovementBlocksScene s(PatrolLevel());
  CBrain& brain = s.Brain(1, SIDE_CIVILIANS, 30, 20, BRAIN_CHILD);
  const CRunToFromRequest request{0, 20.0f, 60.0f};
  struct Case {
    float postDistance;
    double homeShare;
  };
  for (const Case& c : {Case{250.0f, 0.0}, Case{251.0f, 0.3}}) {
    brain.GetInfo().target.post = brain.GetPlayer().GetPosition() + CMatVector3(0, 0, c.postDistance);
    int home = 0;
    const int runs = 600;
    for (int i = 0; i < runs; ++i) {
      const CBrainPlan plan = PlanRunToFrom(brain, request);
      if (plan.commands.empty()) continue;  // nobody known
      ASSERT_EQ(PatrolTypes(plan), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO}));
      EXPECT_EQ(plan.commands[1].point0, brain.GetInfo().target.post);
      EXPECT_EQ(plan.commands[1].first, 0);
      ++home;
    }
    EXPECT_NEAR(static_cast<double>(home) / runs, c.homeShare, 0.05) << c.postDistance;
  }
}

// Holds the goals of sixty flights against a polygon query made by the test itself: a goal passes
// within 40 of the entry point of one of the last ten polygons. The small tiles matter, because
// the floor must break into more than 20 polygons or the last ten would be most of the level.
TEST(aiPatrolTest, FleeEndsOnOneOfTheLastTenPolygons) {
  LogicTest::CMovementBlocksScene s(LogicTest::TacticalFloor(), PatrolTiles());
  ASSERT_TRUE(s.meshLoaded);
  CBrain& brain = s.Brain(1, SIDE_CIVILIANS, 10, 10, BRAIN_CIVILIAN);
  CMatVector3 from;
  brain.GetPlayer().GetAgent()->GetPosition(from);
  const std::vector<Navigation::CNavPolygonReach> records = s.mesh.QueryPolygons(from, 400.0f, 4, false);
  // This also protects the loop below, where records.size() - 10 is unsigned and would wrap round
  // on a shorter list.
  ASSERT_GT(records.size(), 20u);
  for (int i = 0; i < 60; ++i) {
    const CBrainPlan plan = PlanFlee(brain);
    EXPECT_EQ(plan.behaviour, BEHAVIOUR_FLEE);
    ASSERT_EQ(PatrolTypes(plan),
              (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_GOTO, CMD_TAKE_STANCE, CMD_WAIT}));
    EXPECT_EQ(plan.commands[0].first, 2);
    EXPECT_EQ(plan.commands[1].first, 0);
    EXPECT_EQ(plan.commands[2].first, 1);
    EXPECT_GE(plan.commands[3].GetValue0(), 5.0f);
    EXPECT_LT(plan.commands[3].GetValue0(), 10.0f);
    // The query lists the polygons as its search reaches them, so the last ten are far ones.
    const CMatVector3 to = plan.commands[1].point0;
    bool near = false;
    for (size_t k = records.size() - 10; k < records.size(); ++k)
      near = near || CMatVector3::Distance(to, records[k].entry) <= 40.01f;
    EXPECT_TRUE(near) << to.x << " " << to.z;
  }
}

TEST(aiPatrolTest, FleeNeverHeadsForTheOrigin) {
  // One polygon far from the origin: it costs nothing to reach, so no draw can make it the best.
  CNavBuild build;
  build.AddBox(NavTest::Box(500, -1, 500, 530, 0, 530));
  LogicTest::CMovementBlocksScene s(build);
  ASSERT_TRUE(s.meshLoaded);
  CBrain& brain = s.Brain(1, SIDE_CIVILIANS, 515, 515, BRAIN_CIVILIAN);
  CMatVector3 from;
  brain.GetPlayer().GetAgent()->GetPosition(from);
  ASSERT_EQ(s.mesh.QueryPolygons(from, 400.0f, 4, false).size(), 1u);
  for (int i = 0; i < 10; ++i) {
    const CBrainPlan plan = PlanFlee(brain);
    ASSERT_EQ(plan.commands.size(), 4u);
    // The origin is about 728 away from (515, 515), so a goal left as a zero vector would miss
    // this limit by far.
    EXPECT_LE(CMatVector3::Distance(plan.commands[1].point0, from), 40.01f);
  }
  // No polygon the civilians may walk: no route and no flight.
  PatrolMeshFlags(s.mesh).Toggle(4);
  EXPECT_TRUE(BuildFleeRoute(brain, 400.0f).empty());
  const CBrainPlan none = PlanFlee(brain);
  EXPECT_EQ(none.behaviour, BEHAVIOUR_FLEE);
  EXPECT_TRUE(none.commands.empty());

  const CBrainPlan cower = PlanCrouchFrightened(brain);
  EXPECT_EQ(cower.behaviour, BEHAVIOUR_CROUCH_FRIGHTENED);
  ASSERT_EQ(PatrolTypes(cower), (std::vector<int32_t>{CMD_TAKE_STANCE, CMD_WAIT}));
  EXPECT_EQ(cower.commands[0].first, 1);
  EXPECT_GE(cower.commands[1].GetValue0(), 5.0f);
  EXPECT_LT(cower.commands[1].GetValue0(), 10.0f);
}

TEST(aiPatrolTest, FleePolygonScoreAndLastEntry) {
  LogicTest::CMovementBlocksScene s;
  CBrain& brain = s.Brain(1, SIDE_CIVILIANS, 50, 50, BRAIN_CIVILIAN);
  CMatVector3 from;
  brain.GetPlayer().GetAgent()->GetPosition(from);
  struct Case {
    float distance, cost, score;
  };
  // The expected scores equal distance + distance / cost: 30 + 30 / 10 is 33, and 12 + 12 / 0.5 is
  // 36. A cost at or near 0 scores 0 instead of being divided by, as 30 / 1e-8 would outrank any
  // real candidate.
  for (const Case& c :
       {Case{30, 0, 0}, Case{30, 1e-8f, 0}, Case{30, 10, 33}, Case{0, 5, 0}, Case{12, 0.5f, 36}}) {
    Navigation::CNavPolygonReach record;
    record.cost = c.cost;
    record.entry = from + CMatVector3(c.distance, 0, 0);
    EXPECT_NEAR(ScoreFleePolygon(brain, record), c.score, 1e-4f) << c.distance << " " << c.cost;
  }
  std::vector<Navigation::CNavPolygonReach> list;
  EXPECT_EQ(PeekLastEntry(list), nullptr);
  // Setting the ref on the second of two entries shows that the end of the list is returned and
  // not its front.
  list.resize(2);
  list[1].ref = 9;
  ASSERT_NE(PeekLastEntry(list), nullptr);
  EXPECT_EQ(PeekLastEntry(list)->ref, 9u);
}
