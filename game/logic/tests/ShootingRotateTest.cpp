// Turning toward a point or a soldier's body part; the soldier update turns, so the tests set headings.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tests/ShootingScene.h"

using Logic::BK::CPlayerActionRotateTo;

namespace {

TEST(shootingRotateTest, TowardAPoint) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50);
  auto& queue = p->GetCharacter().events;
  const CMatVector3 at = p->GetPosition();
  struct Case {
    CMatVector3 offset;
    float heading;
    // Start answers 2 when the soldier already faces the point, 1 when a turn is needed and 0 when
    // the point gives no heading. The limit is about one degree, 0.01745 radians, so a heading of
    // 0.0174 still counts as facing and 0.0176 does not. The point straight above has no
    // horizontal offset, which gives 0.
    int32_t start;
  };
  for (const Case& c :
       {Case{{10, 0, 0}, 0.0f, 2}, Case{{10, 0, 0}, 0.0174f, 2}, Case{{10, 0, 0}, 0.0176f, 1},
        Case{{-10, 5, 0}, 0.0f, 1}, Case{{0, 30, 0}, 0.0f, 0}, Case{{0, 0, 10}, 1.5707964f, 2}}) {
    p->SetHeading(c.heading);
    CPlayerActionRotateTo a(*s.level, *p, at + c.offset);
    EXPECT_EQ(a.GetDuration(), 10.0f);
    EXPECT_EQ(a.Start(queue), c.start) << c.offset.x << " " << c.heading;
  }
  p->SetHeading(0.0f);
  CPlayerActionRotateTo back(*s.level, *p, at + CMatVector3(-10, 0, 0));
  EXPECT_EQ(back.Update(0.1f, queue, {}), 1);
  // Straight back may come out as plus or minus pi, which are the same direction, so the sign is
  // dropped.
  EXPECT_NEAR(std::fabs(p->GetTargetHeading()), 3.1415927f, 1e-5f);
  p->SetHeading(-3.1415f);  // within a degree across the wrap
  EXPECT_EQ(back.Update(0.1f, queue, {}), 2);
}

TEST(shootingRotateTest, TowardASoldiersBodyPart) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50);
  Logic::BK::CPlayer* other = s.Soldier(7, 2, 50, 80);
  auto& queue = p->GetCharacter().events;
  p->SetHeading(0.0f);
  CPlayerActionRotateTo toward(*s.level, *p, 7);
  EXPECT_EQ(toward.GetDuration(), 100.0f);
  EXPECT_EQ(toward.GetBodyPart(), 1);
  EXPECT_EQ(toward.GetTargetId(), 7);
  EXPECT_EQ(toward.Start(queue), 1);
  // the torso part point of the target's pose (its stored body points)
  EXPECT_NEAR(toward.GetPoint().z, other->GetPosition().z, 1e-3f);
  EXPECT_EQ(toward.Update(0.1f, queue, {}), 1);
  EXPECT_NEAR(p->GetTargetHeading(), 1.5707964f, 1e-3f);
  // Update sets just the target heading. Without this step the soldier would still face 0 and the
  // next Update would answer 1 again.
  p->SetHeading(p->GetTargetHeading());
  EXPECT_EQ(toward.Update(0.1f, queue, {}), 2);
  CPlayerActionRotateTo self(*s.level, *p, 4, 0);
  EXPECT_EQ(self.Start(queue), 2);
  // No soldier 99 was spawned, so both Start and Update answer 0 and nothing turns.
  CPlayerActionRotateTo gone(*s.level, *p, 99, 2);
  EXPECT_EQ(gone.Start(queue), 0);
  EXPECT_EQ(gone.Update(0.1f, queue, {}), 0);
}

}  // namespace
