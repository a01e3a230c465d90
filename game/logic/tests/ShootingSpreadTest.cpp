// The spread cone, the deviated shot direction and one ray per projectile.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CShotSpread.h"
#include "game/logic/tests/ShootingScene.h"
#include "platform/win32/WinKernel.h"

using Logic::BK::CPlayerPose;

namespace {

// The hook is a plain function without arguments, so the time it returns has to live outside the
// guard object.
int64_t g_shootingClock = 1000;
int64_t ShootingFixedClock() { return g_shootingClock; }

// The millisecond clock held still for the test.
struct ShootingClockFix {
  explicit ShootingClockFix(int64_t ms) {
    g_shootingClock = ms;
    // At 1000 counts per second one count is one millisecond, so the value set is the tick count
    // read back. The guards must not be nested: the inner one's destructor removes the hook for
    // the outer one as well.
    Win32::SetPerformanceCounterHook(&ShootingFixedClock, 1000);
  }
  ~ShootingClockFix() { Win32::SetPerformanceCounterHook(nullptr, 0); }
};

float AngleBetween(const CMatVector3& a, const CMatVector3& b) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, so it
  // is clamped first.
  return std::acos(std::clamp(a.Normalized().Dot(b.Normalized()), -1.0f, 1.0f));
}

TEST(shootingClockTest, TickCountFollowsTheCounter) {
  ShootingClockFix clock(123456);
  EXPECT_EQ(Win32::GetTickCount(), 123456u);
}

TEST(shootingSpreadTest, SpreadFromSkillStanceAndWeapon) {
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* plain = s.Soldier(4, 1, 50, 50, LogicTest::kCharRifle);
  // The trait goes into the shared definition after the first soldier was spawned, so that soldier
  // stays without it and serves as the measure for the second.
  s.world.definition.traits.push_back(Logic::BK::kTraitGunslinger);
  Logic::BK::CPlayer* slinger = s.Soldier(5, 1, 60, 50, LogicTest::kCharRifle);
  Logic::BK::CPlayer* unarmed = s.Soldier(6, 1, 70, 50);
  const Logic::BK::CWorldCharacter& c = plain->GetCharacter();
  const float a = std::atan(0.35f / c.GetDerivedValue(Logic::BK::DERIVED_WEAPON_RANGE, nullptr));
  const float marks = c.GetDerivedValue(Logic::BK::DERIVED_AIMING, nullptr);
  ASSERT_GT(marks, 0.0f);
  const float factors[4] = {1.0f, 0.9f, 0.3f, 0.8f};
  for (int stance = 0; stance < 4; ++stance) {
    CPlayerPose pose;
    pose.InitFromValues(4, plain->GetPosition(), stance, CMatVector3(1, 0, 0), true);
    // The spread grows with the second argument and shrinks with skill and stance factor, up to a
    // limit of 60 degrees (1.0471976). Stance 2 with factor 0.3 gives a cone 3.3 times as wide as
    // stance 0 with 1.0.
    EXPECT_NEAR(Logic::BK::GetSpread(pose, 1, c), std::min(1.0f / (marks * factors[stance]) * a, 1.0471976f),
                1e-6f);
    EXPECT_NEAR(Logic::BK::GetSpread(pose, 2, c), std::min(2.0f / (marks * factors[stance]) * a, 1.0471976f),
                1e-6f);
  }
  CPlayerPose upright;
  upright.InitFromValues(5, slinger->GetPosition(), 2, CMatVector3(1, 0, 0), true);
  EXPECT_NEAR(Logic::BK::GetSpread(upright, 1, slinger->GetCharacter()),
              Logic::BK::GetSpread(upright, 1, c) * 2.0f / 3.0f, 1e-6f);
  // Without a weapon the answer is -1, which is no angle; a caller has to test for it before using
  // the spread.
  EXPECT_EQ(Logic::BK::GetSpread(upright, 1, unarmed->GetCharacter()), -1.0f);
  // stance 4 (the default pose) reads the factor of stance 3, never past the table
  CPlayerPose none;
  none.InitFromValues(4, plain->GetPosition(), 4, CMatVector3(1, 0, 0), true);
  CPlayerPose aiming = none;
  aiming.SetStance(3);
  EXPECT_EQ(Logic::BK::GetSpread(none, 1, c), Logic::BK::GetSpread(aiming, 1, c));
}

TEST(shootingSpreadTest, AttachmentAndZeroFactorsStayFinite) {
  LogicTest::CShootingScene s;
  Logic::BK::SWeaponData still;
  still.bestRange = 10.0f;
  // The factor stands in the divisor, so a 0 would make the spread infinite. The result must be
  // exactly the widest cone instead.
  still.stanceFactors[0] = 0.0f;
  s.world.Add(std::make_unique<Logic::BK::CItemDescription>(int16_t(90), 0, still), 100);
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50, 90);
  CPlayerPose lying;
  lying.InitFromValues(4, p->GetPosition(), 0, CMatVector3(1, 0, 0), true);
  EXPECT_EQ(Logic::BK::GetSpread(lying, 1, p->GetCharacter()), Logic::BK::kWidestSpread);
  // no skill at all: the widest cone as well
  s.world.definition.values[Logic::BK::CHARVAL_MARKSMANSHIP] = 0;
  // The values are cleared before the second soldier is spawned, since he takes them from the
  // definition. The check below runs only if his aiming value really comes out as 0.
  for (int i = 0; i < 10; ++i) s.world.definition.values[i] = 0;
  Logic::BK::CPlayer* q = s.Soldier(5, 1, 60, 50, LogicTest::kCharRifle);
  if (q->GetCharacter().GetDerivedValue(Logic::BK::DERIVED_AIMING, nullptr) == 0.0f) {
    CPlayerPose pose;
    pose.InitFromValues(5, q->GetPosition(), 2, CMatVector3(1, 0, 0), true);
    EXPECT_EQ(Logic::BK::GetSpread(pose, 1, q->GetCharacter()), Logic::BK::kWidestSpread);
  }
}

struct DeviateCase {
  CMatVector3 d;
  float halfAngle;
};

// gtest finds this function through the parameter's type, so it must stay in the same namespace as
// DeviateCase; without it a failed case would be printed as raw bytes.
void PrintTo(const DeviateCase& c, std::ostream* os) {
  *os << "(" << c.d.x << ", " << c.d.y << ", " << c.d.z << ") at " << c.halfAngle;
}

class shootingDeviateTest : public ::testing::TestWithParam<DeviateCase> {};

// Any direction, the two along the X axis included, gives a unit direction inside the cone.
TEST_P(shootingDeviateTest, UnitDirectionInsideTheCone) {
  const DeviateCase& c = GetParam();
  const CMatVector3 from(5, 5, 5);
  for (int64_t ms : {1, 2, 77, 4000}) {
    ShootingClockFix clock(ms);
    // The direction need not have unit length: (1, 2, 3) is passed as it is, and the function must
    // normalise what it returns.
    const CMatVector3 r = Logic::BK::DeviateDirection(from, from + c.d * 50.0f, c.halfAngle);
    ASSERT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z));
    EXPECT_NEAR(r.Length(), 1.0f, 1e-5f);
    EXPECT_LE(AngleBetween(r, c.d), c.halfAngle + 1e-4f);
    if (c.halfAngle == 0.0f) {
      EXPECT_NEAR(r.x, c.d.Normalized().x, 1e-6f);
      EXPECT_NEAR(r.y, c.d.Normalized().y, 1e-6f);
      EXPECT_NEAR(r.z, c.d.Normalized().z, 1e-6f);
    }
  }
}

// Directions on or almost on the X axis are listed because a cone needs a vector across the shot,
// and a cross product with that axis shrinks to nothing there, which could end in NaN. A half
// angle of 0 must give back the aim itself.
INSTANTIATE_TEST_SUITE_P(Directions, shootingDeviateTest,
                         ::testing::Values(DeviateCase{{-1, 0, 0}, 0.3f}, DeviateCase{{1, 0, 0}, 0.3f},
                                           DeviateCase{{-1, 0, 0}, 0.0f}, DeviateCase{{0, 0, 1}, 0.1f},
                                           DeviateCase{{0, 1, 0}, 0.5f}, DeviateCase{{-1, 1e-8f, 0}, 0.3f},
                                           DeviateCase{{1, 2, 3}, 1.0471976f}, DeviateCase{{1, 2, 3}, 0.0f}));

TEST(shootingDeviateTest, SameMillisecondSameDirection) {
  const CMatVector3 from(0, 0, 0), to(100, 5, 30);
  CMatVector3 first, second, other;
  {
    ShootingClockFix clock(5000);
    first = Logic::BK::DeviateDirection(from, to, 0.2f);
    second = Logic::BK::DeviateDirection(from, to, 0.2f);
  }
  {
    // One millisecond later the direction changes, so the clock is what varies the deviation
    // between shots.
    ShootingClockFix clock(5001);
    other = Logic::BK::DeviateDirection(from, to, 0.2f);
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}

class shootingProjectileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shooter = s.Soldier(4, 1, 50, 50, LogicTest::kCharRifle);
    target = s.Soldier(7, 2, 100, 50);
    pose = LogicTest::CShootingScene::PoseToward(*shooter, target->GetPosition());
    // A backstop behind the target, with its face at x 129. Pellets 10 degrees off line have
    // strayed about 14 after 79 units, well inside its half width of 60, so those that miss the
    // soldier still hit something.
    s.Wall(CMatVector3(130, 10, 50), CMatVector3(1, 30, 60), 0);
  }
  Logic::BK::CItemDescription& Weapon(float spread, float bestRange = 10.0f) {
    Logic::BK::SWeaponData w;
    w.bestRange = bestRange;
    w.spread = spread;
    // The id grows with the number of items owned, so several weapons made in one test do not
    // share one.
    s.world.Add(std::make_unique<Logic::BK::CItemDescription>(int16_t(91 + s.world.owned.size()), 0, w), 100);
    return *s.world.owned.back();
  }
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* shooter = nullptr;
  Logic::BK::CPlayer* target = nullptr;
  CPlayerPose pose;
};

TEST_F(shootingProjectileTest, NoSpreadTracesIdenticalHits) {
  std::vector<CPskRaycastHit> hits;
  const CMatVector3 dir = (target->GetPosition() + CMatVector3(0, 10, 0) - pose.GetBodyPoint(12, true));
  Logic::BK::TraceProjectiles(dir, pose, hits, 0, Weapon(0.0f), 8);
  ASSERT_EQ(hits.size(), 8u);
  ASSERT_TRUE(hits[0].m_hit);
  EXPECT_EQ(Logic::BK::CRaycast::GetHitObjectId(hits[0]), 7);
  for (const CPskRaycastHit& h : hits) EXPECT_EQ(h.m_position, hits[0].m_position);
  // a projectile count of 0 or less still fires one
  for (int n : {0, -3}) {
    // Emptied first, so that the size counts the hits of this call alone.
    hits.clear();
    Logic::BK::TraceProjectiles(dir, pose, hits, 0, Weapon(0.0f), n);
    EXPECT_EQ(hits.size(), 1u);
  }
}

TEST_F(shootingProjectileTest, PelletsSpreadWithinTheConeAndRepeatWithTheClock) {
  const CMatVector3 dir(1, 0, 0);
  Logic::BK::CItemDescription& shotgun = Weapon(20.0f);
  std::vector<CPskRaycastHit> a, b;
  {
    ShootingClockFix clock(900);
    Logic::BK::TraceProjectiles(dir, pose, a, 0, shotgun, 6);
    Logic::BK::TraceProjectiles(dir, pose, b, 0, shotgun, 6);
  }
  ASSERT_EQ(a.size(), 6u);
  // Angles are measured from the point where the rays start; from another point the pellets could
  // seem to leave the cone.
  const CMatVector3 muzzle = pose.GetSamplePoint(true, 4, 0);
  bool differ = false;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_TRUE(a[i].m_hit);
    EXPECT_EQ(a[i].m_position, b[i].m_position);
    // The weapon's spread is the full angle in degrees: 20 means 10 to each side, or 0.1745
    // radians.
    EXPECT_LE(AngleBetween(a[i].m_position - muzzle, dir), 10.0f * 0.017453292f + 1e-4f);
    differ |= !(a[i].m_position == a[0].m_position);
  }
  // The clock stood still for the whole volley, so the pellets must also differ by something other
  // than the time, or all six would land on one point.
  EXPECT_TRUE(differ);
}

TEST_F(shootingProjectileTest, RayReachesBestRangeTimesTwentyFromAClearLine) {
  const CMatVector3 dir(0, 0, 1);  // toward open ground: nothing within 20 x 1
  // The target stands 50 units away. A best range of 1 reaches 20 and falls short, while 10
  // reaches 200 and hits.
  EXPECT_FALSE(Logic::BK::TraceProjectileRay(Weapon(0.0f, 1.0f), 0, pose, CMatVector3(1, 0, 0)).m_hit);
  EXPECT_TRUE(Logic::BK::TraceProjectileRay(Weapon(0.0f, 10.0f), 0, pose, CMatVector3(1, 0, 0)).m_hit);
  // line 3 and beyond start on line 0
  const CPskRaycastHit l0 = Logic::BK::TraceProjectileRay(Weapon(0.0f), 0, pose, CMatVector3(1, 0, 0));
  const CPskRaycastHit l5 = Logic::BK::TraceProjectileRay(Weapon(0.0f), 5, pose, CMatVector3(1, 0, 0));
  EXPECT_EQ(l0.m_position, l5.m_position);
  // a wall between body and muzzle: no shot
  s.Wall(shooter->GetPosition() + CMatVector3(1.5f, 10, 0), CMatVector3(0.2f, 10, 10), 0);
  EXPECT_FALSE(Logic::BK::TraceProjectileRay(Weapon(0.0f), 0, pose, CMatVector3(1, 0, 0)).m_hit);
  (void)dir;
}

}  // namespace
