// The aim time by stance, cadence, distance and attachment.
#include <gtest/gtest.h>

#include <cmath>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tests/ShootingScene.h"

namespace {

struct AimCase {
  int32_t stance;
  int32_t rpm;
  float bestRange;
  bool target;
  float distance;
  float expected;
};

void PrintTo(const AimCase& c, std::ostream* os) {
  *os << "stance " << c.stance << " rpm " << c.rpm << " range " << c.bestRange << " at " << c.distance;
}

class shootingAimTimeTest : public ::testing::TestWithParam<AimCase> {};

TEST_P(shootingAimTimeTest, FromStanceCadenceAndRange) {
  const AimCase& c = GetParam();
  LogicTest::CShootingScene s;
  Logic::BK::SWeaponData w;
  w.rpm = c.rpm;
  w.bestRange = c.bestRange;
  s.world.Add(std::make_unique<Logic::BK::CItemDescription>(int16_t(95), 0, w), 100);
  Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50, 95);
  EXPECT_NEAR(Logic::BK::ComputeAimTime(c.stance, p->GetCharacter(), c.target, c.distance), c.expected, 1e-4f);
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
                      AimCase{2, 0, 10, false, 0, 0.5f * 0.6324555f}, AimCase{2, -5, 10, false, 0, 0.5f * 0.6324555f},
                      AimCase{2, 240, 10, true, 50, 0.525f}, AimCase{2, 240, 10, true, 250, 0.625f * 3.0f},
                      AimCase{2, 240, 0, true, 250, 0.625f}, AimCase{2, 240, 1e-9f, true, 250, 0.625f}));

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
  ASSERT_NE(p->GetCharacter().inventory.GetItemInSlot(Logic::BK::SLOT_ATTACHMENT, 0), nullptr);
  // base 0.5 halved; ideal 10: at 100 the range factor is 1
  EXPECT_NEAR(Logic::BK::ComputeAimTime(2, p->GetCharacter(), true, 100), (0.5f + 0.05f) * 0.5f, 1e-4f);
}

}  // namespace
