// The jam test of an attack: never at 0.9 x Quality or above, else a chance of d x d / (q x q).
#include <gtest/gtest.h>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayerActionAttack.h"
#include "game/logic/tests/ShootingScene.h"

namespace {

TEST(shootingJamTest, ChanceByWear) {
  // the rifle has Quality 100: q = 90
  for (int16_t condition : {int16_t(100), int16_t(90), int16_t(89), int16_t(45), int16_t(0)}) {
    LogicTest::CShootingScene s;
    Logic::BK::CPlayer* p = s.Soldier(4, 1, 50, 50, LogicTest::kCharRifle);
    p->GetCharacter().inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0).condition = condition;
    Logic::BK::CPlayerActionAttack attack(*s.level, *p, CMatVector3(100, 10, 50));
    s.world.random.Seed(1234);
    CBaseRandom mirror(1234);
    const int64_t d = 90 - condition;
    int jams = 0;
    for (int i = 0; i < 400; ++i) {
      const bool jam = attack.CheckJam();
      jams += jam;
      if (d >= 1) {
        const uint64_t r = mirror.NextU32();
        EXPECT_EQ(jam, static_cast<int64_t>((r * 8100u) >> 32) < d * d);
      }
    }
    if (d < 1) EXPECT_EQ(jams, 0) << condition;
    if (condition == 0) EXPECT_EQ(jams, 400);
    if (condition == 45) {
      EXPECT_GT(jams, 60);  // a chance of one in four
      EXPECT_LT(jams, 140);
    }
  }
  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* unarmed = s.Soldier(5, 1, 60, 50);
  Logic::BK::CPlayerActionAttack attack(*s.level, *unarmed, CMatVector3(100, 10, 50));
  EXPECT_FALSE(attack.CheckJam());
}

}  // namespace
