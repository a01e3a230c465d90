// The aim time by stance, cadence, distance and attachment.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tactical/CPlayerActionGuard.h"
#include "game/logic/tests/ShootingScene.h"

namespace {

// Checks the aim time in two stages. A table of cases and a scoped rifle test ComputeAimTime on
// its own, then the later tests drive the aim action that counts this time down. Those call Start,
// Update, Rewind and Reset by hand and read the outcome from the returned status and from the
// events left in the soldier's own queue. Each test builds its own scene, so no soldier, wall or
// event carries over from one to the next.
struct AimCase {
  int32_t stance;
  int32_t rpm;
  float bestRange;
  bool target;
  float distance;
  float expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AimCase; without it a failing case would print as raw bytes.
void PrintTo(const AimCase& c, std::ostream* os) {
  *os << "stance " << c.stance << " rpm " << c.rpm << " range " << c.bestRange << " at " << c.distance;
}

// The plain TEST further down shares this suite name. The two do not clash because the
// instantiation prefix turns this one into Cases/shootingAimTimeTest.
class shootingAimTimeTest : public ::testing::TestWithParam<AimCase> {};

TEST_P(shootingAimTimeTest, FromStanceCadenceAndRange) {
  const AimCase& c = GetParam();
  LogicTest::CShootingScene s;
  Logic::BK::SWeaponData w;
  w.rpm = c.rpm;
  w.bestRange = c.bestRange;
  s.world.Add(std::make_unique<Logic::BK::CItemDescription>(int16_t(95), 0, w), 100);
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50, 95);
  // The stance comes from the case, not from the soldier. With a target the distance first adds
  // 0.0005 per unit, then the range factor multiplies: stance 2 at 250 gives (0.5 + 0.125) x (|25
  // - 5| / 10 + 1) = 1.875. Stances outside the table, 9 and -1, get the 2.0 of stance 4.
  EXPECT_NEAR(Logic::BK::ComputeAimTime(c.stance, p->GetCharacter(), c.target, c.distance), c.expected,
              1e-4f);
}

// RPM 240: cadence 2 / sqrt(4) = 1; RPM 60: 2 (below the cap 3); RPM 6000: 0.2, clamped to 0.5. RPM 0 or
// less reads as 600: 2 / sqrt(10). Range factor |d x 0.1 - range / 2| / range + 1; a best range too small
// to divide by gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, shootingAimTimeTest,
    ::testing::Values(AimCase{0, 240, 10, false, 0, 1.0f}, AimCase{1, 240, 10, false, 0, 1.25f},
                      AimCase{2, 240, 10, false, 0, 0.5f}, AimCase{3, 240, 10, false, 0, 1.5f},
                      AimCase{4, 240, 10, false, 0, 2.0f}, AimCase{5, 240, 10, false, 0, 0.6f},
                      AimCase{9, 240, 10, false, 0, 2.0f}, AimCase{-1, 240, 10, false, 0, 2.0f},
                      AimCase{2, 60, 10, false, 0, 1.0f}, AimCase{2, 6000, 10, false, 0, 0.25f},
                      AimCase{2, 0, 10, false, 0, 0.5f * 0.6324555f},
                      AimCase{2, -5, 10, false, 0, 0.5f * 0.6324555f}, AimCase{2, 240, 10, true, 50, 0.525f},
                      AimCase{2, 240, 10, true, 250, 0.625f * 3.0f}, AimCase{2, 240, 0, true, 250, 0.625f},
                      AimCase{2, 240, 1e-9f, true, 250, 0.625f}));

TEST(shootingAimTimeTest, AttachmentShortensTheTimeAndDoublesTheIdealRange) {
  LogicTest::CShootingScene s;
  Logic::BK::SWeaponData w;
  w.rpm = 240;
  w.bestRange = 10;
  s.world.Add(std::make_unique<Logic::BK::CItemDescription>(int16_t(95), 0, w), 100);
  Logic::BK::SWeaponAttachmentData scope;
  scope.aimTime = 50;
  scope.accuracy = 1;
  s.world.Add(std::make_unique<Logic::BK::CItemDescription>(int16_t(96), 0, scope), 100);
  s.world.definition.items = {95, 96};
  Logic::BK::CPlayer* p = s.SpawnFrom(s.world.definition, 4, 50, 50);
  // Without the scope in its slot the result below would be 0.55 x (|10 - 5| / 10 + 1) = 0.825
  // instead of 0.275, so a failed spawn is caught here first.
  ASSERT_NE(p->GetCharacter().inventory.GetItemInSlot(Logic::BK::SLOT_ATTACHMENT, 0), nullptr);
  // base 0.5 halved; ideal 10: at 100 the range factor is 1
  EXPECT_NEAR(Logic::BK::ComputeAimTime(2, p->GetCharacter(), true, 100), (0.5f + 0.05f) * 0.5f, 1e-4f);
}

}  // namespace

namespace {

using Logic::BK::CPlayerActionAim;

// Counts what has piled up in the queue since it was last cleared, not what the latest update
// added.
int32_t CountAimEvents(const Logic::BK::CPlayer& p, int32_t type) {
  int32_t n = 0;
  for (const Logic::BK::CCharacterEvent& e : p.GetCharacter().events.GetEvents())
    if (e.type == type) ++n;
  return n;
}

TEST(shootingAimActionTest, AtAPointCountsDownWhileFacing) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50);
  auto& queue = p->GetCharacter().events;
  // Heading 0 looks along +x, straight at the aim point, so the soldier starts within the allowed
  // angle.
  p->SetHeading(0.0f);
  CPlayerActionAim aim(*s.level, *p, CMatVector3(80, 0, 50));
  const float total = aim.GetAimTime();
  EXPECT_FLOAT_EQ(aim.GetAimTimeLeft(), total);
  EXPECT_EQ(aim.GetBodyPart(), 4);
  EXPECT_EQ(aim.GetTargetId(), -1);
  EXPECT_EQ(aim.Start(queue), 1);
  ASSERT_EQ(aim.GetPreSteps().size(), 1u);
  EXPECT_EQ(aim.GetPreSteps().front()->GetType(), Logic::BK::ACTION_ROTATE_TO);
  // Update returns 1 while the aim runs, 2 once it is done and 0 when it fails. Half the time
  // passes, a quarter is given back, and the remaining three quarters then finish it exactly.
  EXPECT_EQ(aim.Update(total * 0.5f, queue, {}), 1);
  aim.Rewind(total * 0.25f);
  EXPECT_NEAR(aim.GetAimTimeLeft(), total * 0.75f, 1e-5f);
  EXPECT_EQ(aim.Update(total * 0.75f, queue, {}), 2);
  // within two degrees still aims, beyond fails with event 17
  struct Case {
    float heading;
    int32_t result;
  };
  // Two degrees are 0.03491 rad, so 0.0348 and 0.0351 lie just on either side of the limit; the
  // negative headings show that it holds in both directions.
  for (const Case& c : {Case{0.0348f, 1}, Case{-0.0348f, 1}, Case{0.0351f, 0}, Case{-1.0f, 0}}) {
    // Events of an earlier case would otherwise be counted again, and the front event would not be
    // the one of this case.
    queue.Clear();
    p->SetHeading(c.heading);
    CPlayerActionAim again(*s.level, *p, CMatVector3(80, 0, 50));
    EXPECT_EQ(again.Update(0.01f, queue, {}), c.result) << c.heading;
    // Even a failed update leaves the soldier turning towards the point.
    EXPECT_FLOAT_EQ(p->GetTargetHeading(), 0.0f);
    ASSERT_EQ(CountAimEvents(*p, 17), c.result == 0 ? 1 : 0) << c.heading;
    if (c.result == 0) EXPECT_FLOAT_EQ(queue.GetEvents().front().delay, 0.2f);
  }
  // A point straight overhead has no horizontal direction to face, so the aim fails at once.
  CPlayerActionAim onTheSpot(*s.level, *p, p->GetPosition() + CMatVector3(0, 20, 0));
  EXPECT_EQ(onTheSpot.Update(0.1f, queue, {}), 0);
}

TEST(shootingAimActionTest, AtASoldierLosesSightBehindAWall) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50);
  Logic::BK::CPlayer* other = s.Soldier(7, 2, 90, 50);
  auto& queue = p->GetCharacter().events;
  p->SetHeading(0.0f);
  // No soldier has the id 99; both Start and Update must cope with a target that is not there.
  CPlayerActionAim gone(*s.level, *p, 99, 1);
  EXPECT_EQ(gone.Start(queue), 0);
  EXPECT_EQ(gone.Update(0.1f, queue, {}), 0);
  CPlayerActionAim aim(*s.level, *p, 7, 1);
  const float total = aim.GetAimTime();
  EXPECT_NEAR(total, Logic::BK::ComputeAimTime(p->GetStance(), p->GetCharacter(), true, 40.0f), 1e-5f);
  EXPECT_EQ(aim.Start(queue), 1);
  EXPECT_EQ(aim.Update(0.1f, queue, {}), 1);
  EXPECT_NEAR(aim.GetAimTimeLeft(), total - 0.1f, 1e-5f);
  EXPECT_NEAR(aim.GetPoint().x, other->GetPosition().x, 1e-3f);
  // The wall stands at x 70, between the soldiers at 50 and 90, and cuts the line of sight after
  // 0.1 s of aiming.
  s.Wall(CMatVector3(70, 15, 50), CMatVector3(1, 20, 20), 0);
  // without sight the time stands until 0.6 s are lost, is then recomputed, and the aim fails at 2.0 s
  float lost = 0.0f;
  // The lost time reads 0.3, 0.6 and 0.9. Exactly 0.6 does not yet restart the aim, the third step
  // does.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(aim.Update(0.3f, queue, {}), 1);
    lost += 0.3f;
    EXPECT_NEAR(aim.GetLostSightTime(), lost, 1e-5f);
    EXPECT_NEAR(aim.GetAimTimeLeft(), i < 2 ? total - 0.1f : total, 1e-5f) << i;
  }
  // This brings the lost time to 1.9 s, just short of the limit; the next 0.11 s pass it, and
  // event 17 is queued only then.
  EXPECT_EQ(aim.Update(1.0f, queue, {}), 1);
  EXPECT_EQ(CountAimEvents(*p, 17), 0);
  EXPECT_EQ(aim.Update(0.11f, queue, {}), 0);
  EXPECT_EQ(CountAimEvents(*p, 17), 1);
}

TEST(shootingAimActionTest, AReadyGuardHalvesTheAimTime) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50);
  auto& queue = p->GetCharacter().events;
  auto* guard = new Logic::BK::CPlayerActionGuard(*s.level, *p);
  p->SetAction(guard);
  // The aim is not set as the soldier's action, so the guard stays current and its readiness can
  // count.
  CPlayerActionAim aim(*s.level, *p, CMatVector3(80, 0, 50));
  const float full = Logic::BK::ComputeAimTime(p->GetStance(), p->GetCharacter(), false, 0.0f);
  EXPECT_FLOAT_EQ(aim.GetAimTime(), full);
  while (guard->GetElapsed() <= p->GetGuardReadinessTime()) guard->Tick(0.5f, queue, {});
  // The same aim object now reports half, so the time is worked out on request; Reset then loads
  // the halved time into the countdown.
  EXPECT_FLOAT_EQ(aim.GetAimTime(), full * 0.5f);
  aim.Reset(queue);
  EXPECT_FLOAT_EQ(aim.GetAimTimeLeft(), full * 0.5f);
}

}  // namespace
