// The sample harbour: its doorways are door ground, and two sample mercenaries walk from the quay into
// the net shed while a third, standing in its doorway, makes way for them and comes back.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tests/MovementScene.h"
#include "game/logic/tests/TacticalHarbour.h"

using namespace Logic::BK;

// Checks the harbour's ground, a walk through an occupied doorway and the reader of the scene's
// flags lines. The first two tests read the harbour scene into a build and its settings and make a
// CMovementScene from them; the last calls the reader directly and needs no level. In the walk two
// players carry plain Goto actions while the third is steered by a local control of an army, which
// has to be updated beside the scene's own frames.
TEST(movementHarbourTest, TheDoorwaysAreDoorGround) {
  CNavBuild build;
  CNavBuildSettings settings;
  ASSERT_TRUE(LogicTest::ReadHarbourScene(build, settings));
  LogicTest::CMovementScene s(build, settings);
  ASSERT_TRUE(s.t.meshLoaded);
  for (float x : {70.0f, 190.0f}) {
    CMatVector3 doorway(x, 0, 121);
    uint32_t polygon = 0;
    ASSERT_TRUE(Navigation::FindNearestPoint(0, s.t.mesh, doorway, polygon, 0));
    EXPECT_EQ(s.t.mesh.GetPolyArea(polygon), 4) << x;
    EXPECT_EQ(s.t.mesh.GetPolyFlags(polygon), 1) << "walkable while no door is closed on it";
  }
  EXPECT_EQ(Navigation::GetAreaAt(s.t.mesh, CMatVector3(150, 0, 60)), 1) << "the quay";
}

TEST(movementHarbourTest, TwoMercenariesWalkIntoTheNetShedWhileTheThirdMakesWayInTheDoorway) {
  CNavBuild build;
  CNavBuildSettings settings;
  ASSERT_TRUE(LogicTest::ReadHarbourScene(build, settings));
  LogicTest::CMovementScene s(build, settings);
  ASSERT_TRUE(s.t.meshLoaded);
  // The definitions must be loaded before FindCharacterDefinition can look up the cast by name.
  s.t.world.database.LoadCharacters(LogicTest::ReadSampleText("configs/main_characters.txt"));
  const struct {
    const char* name;
    float x, z;
  } cast[] = {{"Ansel Brook", 186, 70}, {"Corra Fenn", 194, 40}, {"Dorran Pike", 190, 121}};
  // Filled in the order of the cast, so one index serves mercs, cast and targets alike.
  std::vector<CPlayer*> mercs;
  int32_t id = 0;
  for (const auto& c : cast) {
    const CCharacterDefinition* def = s.t.world.database.FindCharacterDefinition(c.name);
    ASSERT_NE(def, nullptr) << c.name;
    CPlayer* p = s.t.SpawnFrom(*def, ++id, c.x, c.z);
    ASSERT_NE(p->GetAgent(), nullptr) << c.name;
    ASSERT_EQ(p->GetSide(), 0) << c.name;
    mercs.push_back(p);
  }
  CArmy army(s.t.world.random, "");
  CPlayerControlLocal* doorman = army.AddLocalControl(*mercs[2], *s.t.level, 0);
  // A copy taken before the first frame; both the way out and the return are measured from it.
  const CMatVector3 home = mercs[2]->GetPosition();
  const CMatVector3 targets[] = {CMatVector3(178, 0, 150), CMatVector3(202, 0, 160)};
  s.Goto(*mercs[0], targets[0].x, targets[0].z, 1, 2.0f);
  s.Goto(*mercs[1], targets[1].x, targets[1].z, 1, 2.0f);
  bool madeWay = false;
  float farthest = 0.0f;
  int frame = 0;
  for (; frame < 60 * 60; ++frame) {
    // Frame steps only the crowd and the level, so the army needs its own update in every pass.
    army.Update(false, LogicTest::kMovementStep, s.t.level.get());
    s.Frame();
    // Making way is over again by the time the loop ends, so it is remembered when seen.
    madeWay = madeWay || doorman->IsMakingWay();
    farthest = std::max(farthest, LogicTest::HorizontalDistance(mercs[2]->GetPosition(), home));
    // The doorman's queue must be empty too, since having no action at the moment does not mean
    // that no order is waiting.
    if (!mercs[0]->GetAction() && !mercs[1]->GetAction() && !mercs[2]->GetAction() &&
        doorman->GetQueue().empty())
      break;
  }
  // The counter reaches 3600, one minute, only if the loop never met its condition for rest.
  ASSERT_LT(frame, 60 * 60) << "everyone came to rest";
  for (int i = 0; i < 2; ++i) {
    const CMatVector3& at = mercs[i]->GetPosition();
    EXPECT_GT(at.z, 125.0f) << cast[i].name << " is inside";
    EXPECT_GT(at.x, 162.0f);
    EXPECT_LT(at.x, 218.0f);
    EXPECT_LT(LogicTest::HorizontalDistance(at, targets[i]), 8.0f) << cast[i].name;
  }
  EXPECT_TRUE(madeWay);
  // More than 5 out here and less than 4 at the end can only both hold if he left and returned.
  EXPECT_GT(farthest, 5.0f) << "stepped out of the doorway";
  EXPECT_LT(LogicTest::HorizontalDistance(mercs[2]->GetPosition(), home), 4.0f) << "and came back";
}

TEST(movementHarbourTest, SceneFlagsLinesGiveAnAreasPolygonsTheirFlagsAndBadOnesAreRefused) {
  const struct {
    const char* line;
    // Areas 0 to 63 and flags 0 to 65535 are accepted; the refused lines lie just outside these
    // ranges, are negative or lack the flags.
    bool ok;
  } cases[] = {{"flags 4 9", true},   {"flags 63 65535", true}, {"flags 0 0", true},   {"flags 64 1", false},
               {"flags -1 1", false}, {"flags 4 65536", false}, {"flags 4 -2", false}, {"flags 4", false}};
  for (const auto& c : cases) {
    CNavBuild build;
    CNavBuildSettings settings;
    std::istringstream in(std::string("box 0 -1 0 10 0 10\n") + c.line + "\n");
    std::string error;
    EXPECT_EQ(ReadNavBuildScene(in, build, settings, error), c.ok) << c.line;
    if (!c.ok) {
      EXPECT_EQ(error, "2: cannot read \"flags\"") << c.line;
    }
  }
  CNavBuild build;
  CNavBuildSettings settings;
  // A flags line is readable without any box.
  std::istringstream in("flags 4 9\n");
  std::string error;
  ASSERT_TRUE(ReadNavBuildScene(in, build, settings, error));
  EXPECT_EQ(settings.flagsByArea[4], 9);
  EXPECT_EQ(settings.flagsByArea[3], 1) << "the others keep theirs";
}
