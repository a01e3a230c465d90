// Perception: hearing falloff, view sector and cone, the passes' rates and filters, sure sight close by,
// guarding, body point offsets and illumination.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/physics/CPskActor.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskRagdoll.h"
#include "engine/physics/CPskRagdollLayout.h"

#include "game/logic/ai/CLevelLights.h"
#include "game/logic/ai/CPlayerBodyPoints.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tests/MovementScene.h"
#include "game/logic/tests/TacticalTestLevel.h"

using namespace Logic::BK;

namespace {

// Builds an observer whose eye is 10 up. The heading is in radians but the half angle in degrees.
// Heading 0 looks along +x and grows towards +z, and the view direction is derived from the same
// heading so that the two agree.
CPerceptionParameters AiPerceptionLooking(float heading, float halfAngle = 45.0f, float distance = 100.0f) {
  CPerceptionParameters p;
  p.eyePosition = CMatVector3(0, 10, 0);
  p.heading = heading;
  p.halfViewAngle = halfAngle;
  p.viewDistance = distance;
  p.viewDirection = CMatVector3(std::cos(heading), 0.0f, std::sin(heading));
  return p;
}

// Runs passes until one ran; the number of steps of dt it took.
int AiPerceptionStepsToPass(CPlayerPerception& perception, CCombat& level, float dt) {
  for (int i = 1; i < 1000; ++i)
    if (perception.Update(dt, level)) return i;
  // No pass in 999 steps. At 0.01 a step that is nearly ten seconds, while the slowest observer in
  // these tests passes about once a second.
  return -1;
}

// Without EF_SOURCE_DIR the path starts at the current directory. A file that cannot be opened
// gives an empty string and no error at this point.
std::string AiPerceptionSampleText(const std::string& name) {
  const char* root = std::getenv("EF_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/sample/configs/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A small level whose soldiers wear the sample ragdoll, as the presentation binds it, so that eyes and
// body parts stand where a standing soldier has them; walls are static boxes of the physics scene.
class aiPerceptionBodiesTest : public ::testing::Test {
 protected:
  aiPerceptionBodiesTest() : layout(*t.physics, AiPerceptionSampleText("ragdoll01.txt")) {
    // The least and greatest value of each range are set equal, which fixes view distance, half
    // angle and hearing distance whatever would otherwise scale between them.
    CPerceptionConfig& c = t.world.perception;
    c.values[PERC_MIN_VIEW_DISTANCE] = c.values[PERC_MAX_VIEW_DISTANCE] = 300.0f;
    c.values[PERC_MIN_HALF_VIEW_ANGLE] = c.values[PERC_MAX_HALF_VIEW_ANGLE] = 45.0f;
    c.values[PERC_MIN_HEAR_DISTANCE] = c.values[PERC_MAX_HEAR_DISTANCE] = 400.0f;
    c.values[PERC_DEFAULT_MERC_VIEW_DISTANCE_FACTOR] = 1.0f;
  }
  // The walls are raw pointers, so they are released by hand. This body runs before the members
  // are destroyed, while the physics scene inside t still exists.
  ~aiPerceptionBodiesTest() override {
    ragdolls.clear();
    for (CPskActor* wall : walls) wall->Release();
  }
  CPlayer* Spawn(int32_t id, int32_t side, float x, float z, int32_t bodyType = 0) {
    t.definitions.push_back(t.world.definition);
    t.definitions.back().side = side;
    t.definitions.back().npcType = bodyType;
    CPlayer* p = t.SpawnFrom(t.definitions.back(), id, x, z);
    p->visibility = 1.0f;
    ragdolls.push_back(std::make_unique<CPskRagdoll>(layout, CMatMatrix43(CMatMatrix33(), p->GetPosition())));
    // Bind gets a raw pointer, and unique_ptr keeps the ragdoll at its address when the vector
    // grows with the next soldier. The ragdoll is placed once, at the spawn position; the fixture
    // does not move it afterwards.
    p->GetBodyPoints().Bind(ragdolls.back().get());
    return p;
  }
  // The half extents reach out from the centre both ways: centre (75, 25, 50) with (1, 25, 40)
  // covers x 74..76, y 0..50 and z 10..90. The layout is released once the actor exists, while the
  // actor is kept for the destructor to release.
  void Wall(const CMatVector3& centre, const CMatVector3& halfExtents) {
    CPskActorLayout* box = t.physics->CreateActorLayout("wall", true, false, 0);
    box->AddBox(t.physics->CreateMaterial("wall"), halfExtents, CMatMatrix43());
    walls.push_back(t.physics->CreateActor(box, CMatMatrix43(CMatMatrix33(), centre)));
    box->Release();
  }
  // Passes of the perception; how often the target's record was seen and heard (the knowledge is emptied
  // after each pass).
  void Passes(CPlayerPerception& perception, int32_t target, int count, int& seen, int& heard) {
    seen = heard = 0;
    for (int pass = 0; pass < count; ++pass) {
      AiPerceptionStepsToPass(perception, *t.level, 0.01f);
      if (const CKnowledgePlayer* r = perception.GetKnowledge().FindPlayer(target)) {
        seen += r->kind == PERCEIVED_SEEN;
        heard += r->kind == PERCEIVED_HEARD;
      }
      perception.GetKnowledge().Reset();
    }
  }

  // The order of these members counts: the layout is built from t.physics, so t has to be
  // declared, and thereby constructed, before it. Destruction runs in reverse and takes the layout
  // down before t.
  LogicTest::CTacticalTestLevel t;
  CPskRagdollLayout layout;
  std::vector<std::unique_ptr<CPskRagdoll>> ragdolls;
  std::vector<CPskActor*> walls;
};

}  // namespace

TEST_F(aiPerceptionBodiesTest, BoundRagdollsPlaceTheBodyPointsByBodyType) {
  const CPlayer* types[3] = {Spawn(1, 2, 50, 50, 0), Spawn(2, 2, 50, 50, 1), Spawn(3, 2, 50, 50, 2)};
  const CPlayerBodyPoints& plain = const_cast<CPlayer*>(types[0])->GetBodyPoints();
  ASSERT_TRUE(plain.IsBound());
  // The eye sits in the head body (3.36 script units up), near the standing eye height of the rules.
  EXPECT_NEAR(plain.GetPoint(1).y, 3.36f * 5.3f, 0.01f);
  EXPECT_NEAR(plain.GetPoint(1).x, 50.0f, 0.01f);
  for (int type = 1; type < 3; ++type) {
    const CPlayerBodyPoints& slim = const_cast<CPlayer*>(types[type])->GetBodyPoints();
    for (int i = 0; i < CPlayerBodyPoints::kPointCount; ++i) {
      const bool differs = i == 4 || i == 6 || i == 7 || i == 8;
      EXPECT_EQ(CMatVector3::Distance(plain.GetPoint(i), slim.GetPoint(i)) > 0.01f, differs)
          << i << " type " << type;
    }
  }
}

// One perception goes through three stages: open ground, a wall with occluded hearing at 1, and
// the same wall with it at 0. The configuration changes while the perception lives, so its passes
// must read the current value and not one kept from construction.
TEST_F(aiPerceptionBodiesTest, AWallOverAllFourPartsLeavesOnlyTheOccludedHearing) {
  CPlayer* observer = Spawn(1, 2, 50, 50);
  observer->SetAlertLevel(4);
  observer->SetHeading(0.0f);
  CPlayer* target = Spawn(2, 0, 100, 50);  // straight ahead, 50 away
  t.level->Update(0.0f);
  target->noiseLevel = 1000.0f;
  CPlayerPerception perception(false, *t.level, *observer);
  int seen = 0, heard = 0;
  Passes(perception, 2, 20, seen, heard);
  EXPECT_GT(seen, 0);  // in the open
  Wall(CMatVector3(75, 25, 50), CMatVector3(1, 25, 40));
  t.world.perception.values[PERC_OCCLUDED_HEARABILITY] = 1.0f;
  Passes(perception, 2, 20, seen, heard);
  EXPECT_EQ(seen, 0);
  EXPECT_GT(heard, 0);
  t.world.perception.values[PERC_OCCLUDED_HEARABILITY] = 0.0f;  // the occluded noise counts for nothing
  Passes(perception, 2, 20, seen, heard);
  EXPECT_EQ(seen + heard, 0);
}

TEST_F(aiPerceptionBodiesTest, AnUnalertedObserverCountsOnlyThePartsInItsCone) {
  t.world.perception.values[PERC_MIN_HEAR_DISTANCE] = t.world.perception.values[PERC_MAX_HEAR_DISTANCE] =
      0.0f;
  CPlayer* observer = Spawn(1, 2, 50, 50);
  observer->SetHeading(0.0f);
  // 42 degrees off the facing: inside the 45-degree sector, outside the cone of 45 less 0.1 radians.
  const float bearing = 42.0f * 3.14159265f / 180.0f;
  // At 40 away this puts the target near (79.7, 76.8). The cone ends at 45 - 5.73 = 39.27 degrees,
  // so 42 falls between the two limits and the alert level alone decides.
  Spawn(2, 0, 50 + 40 * std::cos(bearing), 50 + 40 * std::sin(bearing));
  t.level->Update(0.0f);
  int seen = 0, heard = 0;
  observer->SetAlertLevel(1);
  CPlayerPerception calm(false, *t.level, *observer);
  Passes(calm, 2, 20, seen, heard);
  EXPECT_EQ(seen, 0);
  observer->SetAlertLevel(4);
  CPlayerPerception alert(false, *t.level, *observer);
  Passes(alert, 2, 20, seen, heard);
  EXPECT_GT(seen, 0);
}

TEST(aiPerceptionTest, HearingFalloff) {
  const CMatVector3 a(0, 0, 0);
  // The falloff is linear, 1 - distance / range: 1 - 25 / 100 is 0.75. Past the range it is held
  // at 0 and does not turn negative.
  EXPECT_FLOAT_EQ(GetHearingFalloff(a, CMatVector3(25, 0, 0), 100.0f), 0.75f);
  EXPECT_FLOAT_EQ(GetHearingFalloff(a, CMatVector3(101, 0, 0), 100.0f), 0.0f);
  EXPECT_FLOAT_EQ(GetHearingFalloff(a, a, 100.0f), 1.0f);
  // A hearing distance of 0 hears nothing, on the spot included (no 0 / 0).
  const float zero = GetHearingFalloff(a, a, 0.0f);
  EXPECT_FALSE(std::isnan(zero));
  EXPECT_EQ(zero, 0.0f);
  EXPECT_EQ(GetHearingFalloff(a, CMatVector3(1, 0, 0), 0.0f), 0.0f);
}

TEST(aiPerceptionTest, ViewSectorAndCone) {
  const CPerceptionParameters p = AiPerceptionLooking(0.0f);
  // There is no bearing from the eye to itself, so such a point counts as inside; an offset as
  // small as 1e-8 is treated alike.
  EXPECT_TRUE(IsInViewSector(p.eyePosition, p));  // at the eye
  EXPECT_TRUE(IsInViewSector(p.eyePosition + CMatVector3(0, 0, 1e-8f), p));
  // The eye is 10 up and this point lies on the ground, but the bearing uses x and z alone:
  // atan(40 / 50) is 38.7 degrees.
  EXPECT_TRUE(IsInViewSector(CMatVector3(50, 0, 40), p));   // 38.7 degrees
  EXPECT_FALSE(IsInViewSector(CMatVector3(40, 0, 50), p));  // 51.3 degrees
  EXPECT_FALSE(IsInViewSector(CMatVector3(-50, 0, 0), p));
  EXPECT_FALSE(IsInViewSector(CMatVector3(101, 10, 0), p));  // beyond the view distance
  const CPerceptionParameters back = AiPerceptionLooking(3.1f);
  // The point's bearing is about -3.12 and the heading 3.1. Their plain difference of 6.22 radians
  // would put the point far outside; wrapped round the circle it is 0.06, or 3.5 degrees.
  EXPECT_TRUE(IsInViewSector(CMatVector3(-50, 10, -1), back));  // across the wrap of the bearing

  // The cone's half angle is 45 degrees less 0.1 radians (39.27 degrees); vertical deviations count 4/3.
  EXPECT_TRUE(IsInViewCone(p.eyePosition + CMatVector3(100, 0, 80), p));   // 38.7 horizontal
  EXPECT_FALSE(IsInViewCone(p.eyePosition + CMatVector3(100, 0, 84), p));  // 40.0 horizontal
  const float vertical = std::tan(30.0f * 3.14159265f / 180.0f) * 100.0f;  // 30 degrees, 37.6 squashed
  EXPECT_TRUE(IsInViewCone(p.eyePosition + CMatVector3(100, vertical, 0), p));
  const float steeper = std::tan(32.0f * 3.14159265f / 180.0f) * 100.0f;  // 32 degrees, 39.8 squashed
  EXPECT_FALSE(IsInViewCone(p.eyePosition + CMatVector3(100, steeper, 0), p));
  // Sideways, 84 * 0.75 = 63 is 32.2 degrees. Stretched by 4/3 as a height would be, it would come
  // to 84 again and fall outside, so horizontal deviations must stay unstretched.
  EXPECT_TRUE(IsInViewCone(p.eyePosition + CMatVector3(100, 0, 84 * 0.75f), p));
}

TEST(aiPerceptionTest, MercenariesPassTenTimesAsOftenAndSkipSomeItemKinds) {
  LogicTest::CTacticalTestLevel t;
  CPlayer* merc = t.Spawn(1, 0, 0, 0);
  CPlayer* enemy = t.Spawn(2, 2, 500, 500);
  CPlayerPerception mine(false, *t.level, *merc);
  CPlayerPerception theirs(false, *t.level, *enemy);
  EXPECT_GE(mine.GetTimer(), 0.0f);
  EXPECT_LT(mine.GetTimer(), 1.0f);
  EXPECT_NE(mine.GetTimer(), theirs.GetTimer());  // each from its own phase
  // The timers start at differing phases, so the first pass comes after a partial wait. It is run
  // and its step count dropped, and the full period is measured from there.
  AiPerceptionStepsToPass(mine, *t.level, 0.01f);
  AiPerceptionStepsToPass(theirs, *t.level, 0.01f);
  // From one pass to the next: 1.0 of perception time at 10 or 1 per second.
  EXPECT_NEAR(AiPerceptionStepsToPass(mine, *t.level, 0.01f), 11, 1);
  EXPECT_NEAR(AiPerceptionStepsToPass(theirs, *t.level, 0.01f), 101, 1);
  for (int32_t kind = 0; kind < 13; ++kind) {
    const bool hidden = kind == 2 || kind == 4 || kind == 5 || kind == 9 || kind == 10 || kind == 11;
    EXPECT_EQ(mine.ReportsItemKind(kind), !hidden) << kind;
    EXPECT_TRUE(theirs.ReportsItemKind(kind)) << kind;
  }
  // ReportsItemKind lets kind 12 through for both observers, so it is the zero range that hides
  // it. Kind 13, one past the last kind of the loop, gets a zero range too.
  EXPECT_EQ(GetItemNoticeRange(12).notice, 0.0f);  // activators are never noticed
  EXPECT_EQ(GetItemNoticeRange(1).sureSight, 30.0f);
  EXPECT_EQ(GetItemNoticeRange(6).notice, 1000.0f);
  EXPECT_EQ(GetItemNoticeRange(13).notice, 0.0f);
}

// At 10 away a soldier is seen for sure, so one pass is enough and no roll can spoil the result.
// The narrow sector and the missing hearing rule out other ways of noticing it. The far soldier is
// 100 away, well within the view distance of 300, so it is the angle that leaves it out.
TEST(aiPerceptionTest, CloseSoldierIsSeenWithoutRollInOrOutOfTheSector) {
  LogicTest::CTacticalTestLevel t;
  t.world.perception.values[PERC_MIN_VIEW_DISTANCE] = 300.0f;
  t.world.perception.values[PERC_MAX_VIEW_DISTANCE] = 300.0f;
  t.world.perception.values[PERC_MIN_HALF_VIEW_ANGLE] = 10.0f;
  t.world.perception.values[PERC_MAX_HALF_VIEW_ANGLE] = 10.0f;
  t.world.perception.values[PERC_MIN_HEAR_DISTANCE] = 0.0f;
  t.world.perception.values[PERC_MAX_HEAR_DISTANCE] = 0.0f;
  CPlayer* observer = t.Spawn(1, 2, 50, 50);
  observer->SetAlertLevel(4);
  observer->SetHeading(0.0f);
  CPlayer* behind = t.Spawn(2, 0, 40, 50);  // 10 behind the observer
  CPlayer* far = t.Spawn(3, 0, 50, 150);    // well out of the sector
  t.level->Update(0.0f);                    // fills the level's grid of soldiers
  CPlayerPerception perception(false, *t.level, *observer);
  AiPerceptionStepsToPass(perception, *t.level, 0.01f);
  const CKnowledgePlayer* seen = perception.GetKnowledge().FindPlayer(2);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->kind, PERCEIVED_SEEN);
  EXPECT_EQ(seen->certainty, 100.0f);
  EXPECT_EQ(perception.GetKnowledge().FindPlayer(3), nullptr);  // no hearing, not in view
  (void)behind;
  (void)far;
}

TEST(aiPerceptionTest, GuardingSeesAllAroundWithinReachAndNeverHears) {
  LogicTest::CTacticalTestLevel t;
  t.world.perception.values[PERC_MIN_VIEW_DISTANCE] = 300.0f;
  t.world.perception.values[PERC_MAX_VIEW_DISTANCE] = 300.0f;
  t.world.perception.values[PERC_MIN_HEAR_DISTANCE] = 400.0f;
  t.world.perception.values[PERC_MAX_HEAR_DISTANCE] = 400.0f;
  t.world.perception.values[PERC_DEFAULT_MERC_VIEW_DISTANCE_FACTOR] = 1.0f;
  t.world.perception.values[PERC_GUARDING_MERC_VIEW_ANGLE_FACTOR] = 0.1f;
  t.world.perception.values[PERC_OCCLUDED_HEARABILITY] = 0.5f;
  CPlayer* guard = t.Spawn(1, 0, 50, 50);
  guard->SetHeading(0.0f);
  // At 20 away the roll decides, unlike for the soldier 10 behind in the test above. Heading 0
  // points the other way, so it is guarding that brings this one into view.
  CPlayer* behind = t.Spawn(2, 2, 30, 50);  // 20 behind
  CPlayer* loud = t.Spawn(3, 2, 50, 150);   // out of the sector, very loud
  behind->visibility = 1.0f;
  t.level->Update(0.0f);
  loud->noiseLevel = 1000.0f;
  CPlayerPerception perception(true, *t.level, *guard);
  int seen = 0;
  for (int pass = 0; pass < 40; ++pass) {
    AiPerceptionStepsToPass(perception, *t.level, 0.01f);
    if (const CKnowledgePlayer* r = perception.GetKnowledge().FindPlayer(2); r && r->kind == PERCEIVED_SEEN)
      ++seen;
    perception.GetKnowledge().Reset();
    EXPECT_EQ(perception.GetKnowledge().FindPlayer(3), nullptr);
  }
  EXPECT_GT(seen, 20);  // the roll still decides, with its chance of the visibility factor
  // Without guarding the loud one is heard.
  CPlayerPerception plain(false, *t.level, *guard);
  bool heard = false;
  for (int pass = 0; pass < 20 && !heard; ++pass) {
    AiPerceptionStepsToPass(plain, *t.level, 0.01f);
    if (const CKnowledgePlayer* r = plain.GetKnowledge().FindPlayer(3)) heard = r->kind == PERCEIVED_HEARD;
  }
  EXPECT_TRUE(heard);
}

// These are the same four points as in the test with bound ragdolls, here read from the offsets
// directly, which takes neither a ragdoll nor a level.
TEST(aiPerceptionTest, BodyPointOffsetsDifferForTheSlimBodies) {
  for (int i = 0; i < CPlayerBodyPoints::kPointCount; ++i) {
    const bool differs = i == 4 || i == 6 || i == 7 || i == 8;
    for (int32_t type : {1, 2}) {
      const CMatVector3& a = CPlayerBodyPoints::GetOffset(0, i);
      const CMatVector3& b = CPlayerBodyPoints::GetOffset(type, i);
      EXPECT_EQ(a == b, !differs) << i << " type " << type;
    }
  }
  EXPECT_EQ(CPlayerBodyPoints::GetOffset(1, 7), CMatVector3(1.2f, 2.3f, 0));
  EXPECT_EQ(CPlayerBodyPoints::GetOffset(0, 4), CMatVector3(1.3f, -0.6f, 0));
}

TEST(aiPerceptionTest, IlluminationBySunAndSpotLight) {
  LogicTest::CTacticalTestLevel t;
  CPlayer* p = t.Spawn(1, 0, 50, 50);
  CLevelLights& lights = t.level->GetLightSampler();
  lights.m_sunDirection = CMatVector3(0.3f, -1.0f, 0.2f).Normalized();
  lights.m_ambient = 0.2f;
  lights.m_sunIntensity = 0.8f;
  // Ambient and sun add up to full light: 0.2 + 0.8 = 1.0.
  EXPECT_NEAR(ComputeIllumination(lights, *p), 1.0f, 1e-5f);

  // No sun: one spot light straight above, its cone holding the whole soldier.
  lights.m_sunIntensity = 0.0f;
  CPlayerPose pose;
  pose.InitFromPlayer(*p);
  const CMatVector3 part = pose.GetBodyPartPoint(0);
  struct Row {
    float rangeRatio;
    float expected;
  };
  // The ratio is the gap of 20 divided by the light's range: 0.5 means a range of 40, 0.85 about
  // 23.5, and 1.1 about 18.2, which is too short to reach the soldier and leaves the ambient 0.2.
  for (const Row& row : {Row{0.5f, 1.0f}, Row{0.85f, 0.5f}, Row{1.1f, 0.2f}}) {
    lights.Clear();
    CLevelLight light;
    light.position = part + CMatVector3(0, 20, 0);
    light.direction = CMatVector3(0, -1, 0);
    light.coneAngle = 1.0f;
    light.softness = 0.2f;
    light.range = 20.0f / row.rangeRatio;
    lights.AddLight(light);
    EXPECT_NEAR(ComputeIllumination(lights, *p), row.expected, 1e-4f) << row.rangeRatio;
  }
}

TEST(aiPerceptionTest, ASoldierWithoutSkeletonSeesFromWhereItStands) {
  // No ragdoll is bound: the eye and the observed parts are the standard points at the live position.
  LogicTest::CMovementScene s;
  CPerceptionConfig& c = s.t.world.perception;
  c.values[PERC_MIN_VIEW_DISTANCE] = c.values[PERC_MAX_VIEW_DISTANCE] = 300.0f;
  c.values[PERC_MIN_HALF_VIEW_ANGLE] = c.values[PERC_MAX_HALF_VIEW_ANGLE] = 60.0f;
  c.values[PERC_MIN_HEAR_DISTANCE] = c.values[PERC_MAX_HEAR_DISTANCE] = 0.0f;
  c.values[PERC_DEFAULT_MERC_VIEW_DISTANCE_FACTOR] = 1.0f;
  // A wall of the physics scene only, at x 80 from z 40 to 100, 50 high.
  CPskActorLayout* box = s.t.physics->CreateActorLayout("wall", true, false, 0);
  box->AddBox(s.t.physics->CreateMaterial("wall"), CMatVector3(1, 25, 30), CMatMatrix43());
  CPskActor* wall = s.t.physics->CreateActor(box, CMatMatrix43(CMatMatrix33(), CMatVector3(80, 25, 70)));
  box->Release();
  CPlayer* observer = s.t.Spawn(1, 2, 40, 20);
  observer->SetAlertLevel(4);
  CPlayer* target = s.t.Spawn(2, 0, 150, 20);
  target->visibility = 1.0f;
  // Has to run again after each move, because the bearing to the target changes with the
  // observer's position and the sector is limited to 60 degrees on either side.
  const auto faceTarget = [&] {
    const CMatVector3 d = target->GetPosition() - observer->GetPosition();
    observer->SetHeading(std::atan2(d.z, d.x));
    s.Frame();
  };
  const auto seenIn = [&](int passes) {
    CPlayerPerception perception(false, *s.t.level, *observer);
    int seen = 0;
    for (int pass = 0; pass < passes; ++pass) {
      AiPerceptionStepsToPass(perception, *s.t.level, 0.01f);
      const CKnowledgePlayer* r = perception.GetKnowledge().FindPlayer(2);
      seen += r && r->kind == PERCEIVED_SEEN;
      perception.GetKnowledge().Reset();
    }
    return seen;
  };
  faceTarget();
  EXPECT_GT(seenIn(20), 0) << "along z 20 the wall is not in the way";
  // The line from (40, 80) to (150, 20) crosses x 80 at about z 58, within the wall's z 40 to 100.
  // An eye left behind at the spawn point would still look along z 20, past the wall, and see the
  // target.
  s.Goto(*observer, 40, 80);
  s.RunUntilIdle(*observer, 1200);
  faceTarget();
  // Arrival is asserted first, since a soldier stopped elsewhere would make the sight check at the
  // end meaningless.
  ASSERT_LT(LogicTest::HorizontalDistance(observer->GetPosition(), CMatVector3(40, 0, 80)), 1.5f);
  CPerceptionParameters eye;
  observer->GetPerceptionParameters(eye, false);
  float forward = 0, height = 0;
  CPlayerPose::GetStandardOffset(1, observer->GetStance(), forward, height);
  EXPECT_LT(LogicTest::HorizontalDistance(eye.eyePosition, observer->GetPosition()), 0.01f);
  EXPECT_NEAR(eye.eyePosition.y, observer->GetGroundPosition().y + height, 0.01f);
  EXPECT_EQ(seenIn(20), 0) << "from z 80 the wall hides the target";
  wall->Release();
}
