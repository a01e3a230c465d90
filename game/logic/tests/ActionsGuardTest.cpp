// A guarding soldier on a scene with real mesh and crowd: turning to its direction, back after a drift,
// and the attack on an enemy it finds.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayerActionGuard.h"
#include "game/logic/tests/MovementScene.h"

using namespace Logic::BK;
using LogicTest::CMovementScene;

namespace {

// Frames until the guard has a step of the type in front; false when none came within the limit.
bool GuardRunsStep(CMovementScene& scene, CPlayerActionGuard& guard, int32_t type, int limit) {
  for (int i = 0; i < limit; ++i) {
    scene.t.level->UpdateBodyPoints();  // the system's step does this before the level's
    scene.Frame();
    if (!guard.GetPreSteps().empty() && guard.GetPreSteps().front()->GetType() == type) return true;
  }
  return false;
}

TEST(actionsGuardTest, AGuardTurnsBackWhenItDriftsAndAttacksAnEnemyItSees) {
  CMovementScene scene;
  auto& perception = scene.t.world.perception.values;
  perception[PERC_MIN_VIEW_DISTANCE] = perception[PERC_MAX_VIEW_DISTANCE] = 300.0f;
  perception[PERC_DEFAULT_MERC_VIEW_DISTANCE_FACTOR] = 1.0f;
  perception[PERC_GUARDING_MERC_VIEW_ANGLE_FACTOR] = 0.1f;
  CPlayer* p = scene.t.Spawn(1, 0, 50, 50, LogicTest::kCharRifle);
  for (int i = 0; i < 3; ++i) p->GetCharacter().inventory.AddItemById(LogicTest::kCharRounds, false);
  scene.Listen(*p, "1");
  p->SetTargetHeading(0.0f);
  auto* guard = new CPlayerActionGuard(*scene.t.level, *p);
  p->SetAction(guard);
  scene.Frame();
  ASSERT_EQ(guard->GetPreSteps().size(), 1u);
  EXPECT_EQ(guard->GetPreSteps().front()->GetType(), ACTION_ROTATE_TO);
  scene.Frames(120);
  EXPECT_TRUE(guard->GetPreSteps().empty());
  EXPECT_EQ(p->GetAction(), guard);
  // Drifted by more than a degree with nobody in sight: it turns back.
  p->SetHeading(0.1f);
  p->SetTargetHeading(0.1f);
  EXPECT_TRUE(GuardRunsStep(scene, *guard, ACTION_ROTATE_TO, 240));
  scene.Frames(120);
  EXPECT_LT(std::fabs(p->GetHeading()), 0.05f);
  // An enemy ahead: an attack on it, then the guard goes on.
  scene.t.Spawn(2, 2, 70, 50)->visibility = 1.0f;
  EXPECT_TRUE(GuardRunsStep(scene, *guard, ACTION_ATTACK, 240));
  EXPECT_EQ(p->GetAction(), guard);
}

}  // namespace
