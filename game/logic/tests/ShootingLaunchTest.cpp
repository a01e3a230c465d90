// Rockets and launcher grenades: what the shot creates instead of tracing bullets.
#include <gtest/gtest.h>

#include <cmath>

#include "code_shared/base/CMatMatrix33.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/logic/tactical/CCombatItemMissile.h"
#include "game/logic/tactical/CTargetChoice.h"
#include "game/logic/tactical/Trajectory.h"
#include "game/logic/tests/ShootingRange.h"

namespace {

using Logic::BK::CPlayerActionAttack;
using LogicTest::CShotTestRange;

// Checks the launched projectiles: where a rocket or a launcher grenade appears, which way it goes
// and which statistics the shot touches. The two firing tests load a kind of round, call Fire once
// and look up the created item in the level, then rebuild the expected pose from the shooter's own
// data. Between them a test of GetLauncherVelocity alone covers targets within reach, too far away
// and too high. This constant is twenty degrees in radians, the elevation of the launcher's arc.
constexpr float kLaunchTestElevation = 0.34906585f;

// Measured against the horizontal length, so the result does not depend on the compass direction
// of the shot.
float ElevationOf(const CMatVector3& v) { return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)); }

TEST(shootingLaunchTest, ARocketLeavesBesideTheShoulderAlongTheShot) {
  for (const float heading : {0.0f, 1.5707964f, -2.0f}) {
    CShotTestRange t(0, 2, 120);
    t.LoadRounds(14);
    t.shooter->SetHeading(heading);
    // The aim point lies 30 units straight ahead for whichever heading is tested, so the shooter
    // already faces it.
    const CMatVector3 at = t.shooter->GetPosition() +
                           CMatVector3(std::cos(heading), 0, std::sin(heading)) * 30.0f +
                           CMatVector3(0, 12, 0);
    CPlayerActionAttack attack(*t.s.level, *t.shooter, at, 1);
    ASSERT_TRUE(attack.Fire(t.shooter->GetCharacter().events));
    const auto missiles = t.Items(Logic::BK::ITEMKIND_MISSILE);
    ASSERT_EQ(missiles.size(), 1u) << heading;
    const auto* missile = static_cast<Logic::BK::CCombatItemMissile*>(missiles[0]);
    float forward = 0, eye = 0;
    Logic::BK::CPlayerPose::GetStandardOffset(1, Logic::BK::STANCE_UPRIGHT, forward, eye);
    const float c = std::cos(heading), s = std::sin(heading);
    // (3, eye height, -2) turned about the up axis by the yaw
    const CMatVector3 expected = t.shooter->GetPosition() + CMatVector3(3 * c + 2 * s, eye, 3 * s - 2 * c);
    EXPECT_NEAR((missile->GetPosition() - expected).Length(), 0.0f, 1e-4f) << heading;
    EXPECT_EQ(missile->GetOwnerId(), 4);
    EXPECT_EQ(missile->GetOwnerSide(), 0);
    EXPECT_EQ(missile->GetDamage(), 120);
    // The shot merely creates the missile; it has not begun to move yet.
    EXPECT_EQ(missile->GetSpeed(), 0.0f);
    // it looks along the shot: from the weapon point to the aim point
    const Logic::BK::CPlayerPose pose = t.ShooterPose(at);
    const CMatVector3 shot =
        (at - pose.GetBodyPoint(Logic::BK::CPlayerPose::kPointWeapon, true)).Normalized();
    // Row 2 of the rotation is the missile's forward axis. The direction runs from the weapon
    // point, not from the missile's own place beside the shoulder.
    EXPECT_NEAR((missile->GetItemPose().rotation.row[2] - shot).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(t.Counter(6), 1);
    EXPECT_EQ(t.Counter(7), 0);  // no bullet traced
    EXPECT_TRUE(t.Items(Logic::BK::ITEMKIND_BULLET_IMPACT).empty());
    EXPECT_EQ(t.Events(12), 0);  // a rocket is no miss to remark on
    EXPECT_EQ(t.shooter->GetCharacter().inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0).count, 29);
  }
}

TEST(shootingLaunchTest, LauncherVelocityStaysWithinReachAtTwentyDegrees) {
  const float bestRange = 10.0f;
  // The speed limit follows from the best range alone: the root of 10 x 20 x 92 is about 135.6.
  const float maxSpeed = std::sqrt(bestRange * 20.0f * 92.0f);
  const CMatVector3 start(0, 10, 0);
  const CMatVector3 facing(1, 0, 0);
  struct Case {
    CMatVector3 target;
    bool fullSpeed;
    CMatVector3 heading;  // expected horizontal direction
  };
  for (const Case& c : {Case{CMatVector3(40, 0, 0), false, CMatVector3(1, 0, 0)},
                        Case{CMatVector3(0, 0, -400), true, CMatVector3(0, 0, -1)},
                        // above the launch line: the arc cannot come down on it
                        Case{CMatVector3(10, 60, 10), true, CMatVector3(0.70710677f, 0, 0.70710677f)},
                        // straight above: along the facing
                        Case{CMatVector3(0, 80, 0), true, CMatVector3(1, 0, 0)}}) {
    const CMatVector3 v = Logic::BK::GetLauncherVelocity(start, c.target, facing, bestRange);
    // The last two targets would break a plain solution. The one 60 up is some 14 units away,
    // where a line at twenty degrees from the start reaches only about 15, so no arc fits; the one
    // straight above has no horizontal direction to normalise.
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_NEAR(ElevationOf(v), kLaunchTestElevation, 1e-4f) << c.target.x << " " << c.target.y;
    const CMatVector3 flat = CMatVector3(v.x, 0, v.z).Normalized();
    EXPECT_NEAR((flat - c.heading).Length(), 0.0f, 1e-4f);
    if (c.fullSpeed) {
      EXPECT_NEAR(v.Length(), maxSpeed, maxSpeed * 1e-4f);
    } else {
      EXPECT_LT(v.Length(), maxSpeed);
      // Within reach the velocity must be the exact ballistic one, not merely a slower shot in the
      // right direction.
      const CMatVector3 exact = Logic::BK::ComputeBallisticVelocity(start, c.target, kLaunchTestElevation);
      EXPECT_NEAR((v - exact).Length(), 0.0f, 1e-3f);
    }
  }
}

TEST(shootingLaunchTest, ALauncherGrenadeStartsAheadOfTheWeaponWithSixHundredTimesItsVelocity) {
  // One point near by, one far off and one high overhead, so that both fitted and full-speed
  // launches can occur.
  for (const CMatVector3& at : {CMatVector3(100, 0, 60), CMatVector3(600, 0, 50), CMatVector3(60, 200, 50)}) {
    CShotTestRange t(2, 0, 80);
    t.LoadRounds(15);
    CPlayerActionAttack attack(*t.s.level, *t.shooter, at, 0);
    ASSERT_TRUE(attack.Fire(t.shooter->GetCharacter().events));
    const auto grenades = t.Items(Logic::BK::ITEMKIND_GRENADE);
    ASSERT_EQ(grenades.size(), 1u);
    const auto* grenade = static_cast<Logic::BK::CCombatItemGrenade*>(grenades[0]);
    Logic::BK::CAttackerPose pose;
    pose.InitFromPlayer(*t.shooter);
    pose.SetAimPoint(at);
    // The arc is fitted from this point three units ahead of the weapon, so the same start has to
    // go into GetLauncherVelocity below.
    const CMatVector3 start =
        pose.GetBodyPoint(Logic::BK::CPlayerPose::kPointWeapon, true) + pose.GetFacing() * 3.0f;
    EXPECT_NEAR((grenade->GetPosition() - start).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(grenade->GetGrenadeType(), Logic::BK::GRENADE_LAUNCHER);
    // The grenade carries the id of the gun that fired it, not that of the round.
    EXPECT_EQ(grenade->GetItemId(), LogicTest::kShotTestGun);
    EXPECT_EQ(grenade->GetOwnerId(), 4);
    EXPECT_EQ(grenade->GetOwnerSide(), 2);
    EXPECT_EQ(grenade->GetFuse(), 6.0f);
    // the sight leaves no spread, so the launch vector is the fitted velocity itself
    const CMatVector3 v = Logic::BK::GetLauncherVelocity(start, at, pose.GetFacing(), 10.0f);
    // The tolerance grows with the speed, because the factor of 600 enlarges rounding errors as
    // well.
    EXPECT_NEAR((grenade->GetLaunchVector() - v * 600.0f).Length(), 0.0f, v.Length() * 600.0f * 1e-4f);
    // A launcher grenade counts neither in statistic 6, which a rocket raises, nor in 7, which
    // bullets raise.
    EXPECT_EQ(t.Counter(6), 0);
    EXPECT_EQ(t.Counter(7), 0);
  }
}

}  // namespace
