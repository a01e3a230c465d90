// The tactical soldier: construction, speed, headings, armament, listeners and its saved record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayerActionWait.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "game/logic/tests/TacticalTestListeners.h"

using namespace Logic::BK;
using LogicTest::CRecordingPlayerListener;
using LogicTest::CTacticalTestLevel;

namespace {

// Checks what a soldier derives from his character, his side and the weapon in his hand, and how
// he is saved. The tests spawn soldiers on a test level, change character values or call setters,
// and read back speed, headings, wounds, readiness and view. The record tests write one soldier to
// bytes and load them into another. Where a load must fail, the target is saved before and after,
// and equal bytes prove that nothing in its record has changed.
constexpr int16_t kTacticalPistolLike = 12;  // weapon class 2
constexpr int16_t kTacticalKnife = 13;       // weapon class 3
constexpr int16_t kTacticalOddWeapon = 14;   // weapon class 4, outside the four

class tacticalPlayerTest : public ::testing::Test {
 protected:
  // The extra weapons have to be in the world before a test spawns a soldier who holds one,
  // because the starting armament is taken from the weapon's class.
  void SetUp() override {
    ASSERT_TRUE(t.meshLoaded);
    for (auto [id, weaponClass] : {std::pair<int16_t, int32_t>{kTacticalPistolLike, 2},
                                   {kTacticalKnife, 3},
                                   {kTacticalOddWeapon, 4}}) {
      SWeaponData w;
      w.weaponClass = weaponClass;
      t.world.Add(std::make_unique<CItemDescription>(id, 0, w), 1000);
    }
  }
  static std::vector<uint8_t> SaveOf(CPlayer& p) { return LogicTest::TacticalBytesOf(p); }
  static bool LoadInto(CPlayer& p, const std::vector<uint8_t>& bytes, size_t length) {
    return LogicTest::TacticalLoad(p, bytes, length);
  }
  CTacticalTestLevel t;
};

}  // namespace

// Side 0 starts at alert level 8, the other sides tried here at 1. Weapon classes 0 to 3 become
// the armament as they are, and 4 covers the rest: empty hands, an item that is no weapon, and a
// class outside the range.
TEST_F(tacticalPlayerTest, StartingValuesBySideAndWeapon) {
  const struct {
    int32_t side;
    int16_t weapon;
    int32_t alert, armament, stance;
  } cases[] = {
      {0, -1, 8, 4, 2},
      {2, -1, 1, 4, 2},
      {3, LogicTest::kCharRifle, 1, 0, 3},  // a launcher (class 0) in hand: upright aiming
      {0, LogicTest::kCharPistol, 8, 1, 2},
      {0, kTacticalPistolLike, 8, 2, 2},
      {0, kTacticalKnife, 8, 3, 2},
      {0, kTacticalOddWeapon, 8, 4, 2},
      {0, LogicTest::kCharMedikit, 8, 4, 2},  // not a weapon
  };
  int32_t id = 0;
  for (const auto& c : cases) {
    ++id;
    CPlayer* p = t.Spawn(id, c.side, 10.0f * id, 20, c.weapon);
    EXPECT_EQ(p->GetAlertLevel(), c.alert) << id;
    EXPECT_EQ(p->GetArmament(), c.armament) << id;
    EXPECT_EQ(p->GetStance(), c.stance) << id;
    EXPECT_EQ(p->GetMoveMode(), 5);
    EXPECT_TRUE(p->IsActive());
    ASSERT_NE(p->GetAgent(), nullptr);
    EXPECT_NEAR(p->GetPosition().x, 10.0f * id, 0.5f);
  }
}

// The cases fit a base speed for stance and mode times 0.7 + 0.3 × Agility / 100, with the penalty
// taken off the Agility first. In the last case 100 - 50 leaves 50 and a factor of 0.85, so 0.35 ×
// 36 × 0.85 = 10.71. Modes 5 and 6 mean no movement.
TEST_F(tacticalPlayerTest, MoveSpeedByStanceModeAgilityAndHolding) {
  CPlayer* p = t.Spawn(1, 0, 50, 50);
  CWorldCharacter& c = p->GetCharacter();
  c.values[CHARVAL_AGILITY] = 100;
  const struct {
    int32_t stance, mode, penalty;
    float speed;
  } cases[] = {
      {2, 0, 0, 43.2f},
      {2, 2, 0, 9.0f},
      {2, 5, 0, 0.0f},
      {2, 6, 0, 0.0f},
      {0, 3, 0, 6.84f},
      {2, 0, 100, 43.2f * 0.7f},  // the penalty takes the Agility to 0
      {3, 4, 50, 0.35f * 36 * 0.85f},
  };
  for (const auto& k : cases) {
    p->SetStance(k.stance);
    p->SetMoveMode(k.mode);
    c.penalties[CHARVAL_AGILITY] = k.penalty;
    EXPECT_NEAR(p->GetMoveSpeed(), k.speed, 1e-4f) << k.stance << "/" << k.mode;
  }
  c.penalties[CHARVAL_AGILITY] = 0;
  p->SetStance(2);
  p->SetMoveMode(0);
  // This action is registered as holding but not set as the soldier's action, so the zero speed
  // comes from the holding alone. It lives on the stack and has to be taken off again before it
  // goes out of scope.
  CPlayerActionWait holder(*t.level, *p, 1.0f);
  p->AddHoldingAction(&holder);
  EXPECT_EQ(p->GetMoveSpeed(), 0.0f);
  p->RemoveHoldingAction(&holder);
  p->SetAction(new CPlayerActionWait(*t.level, *p, 1.0f));  // a leaf that is no walk
  EXPECT_EQ(p->GetMoveSpeed(), 0.0f);
  // The acceleration limit does not follow the speed down; it is still 200 for a soldier who can't
  // move.
  EXPECT_EQ(p->GetMaxAcceleration(), 200.0f);
}

TEST_F(tacticalPlayerTest, HeadingsWoundsAndGuardReadiness) {
  CPlayer* p = t.Spawn(1, 0, 50, 50);
  // Headings are kept between minus pi and pi by adding or taking off a full turn: 3.5 becomes
  // about -2.78, and -3.2 becomes about 3.08. Setting the target leaves the present heading at 0,
  // whereas SetHeading changes both.
  p->SetTargetHeading(3.5f);
  EXPECT_FLOAT_EQ(p->GetTargetHeading(), 3.5f - 6.2831853f);
  EXPECT_EQ(p->GetHeading(), 0.0f);
  p->SetHeading(-3.2f);
  EXPECT_FLOAT_EQ(p->GetHeading(), -3.2f + 6.2831853f);
  EXPECT_EQ(p->GetHeading(), p->GetTargetHeading());
  CWorldCharacter& c = p->GetCharacter();
  // The border lies at 14.5, which no longer counts as wounded, while 14.49 does.
  for (auto [health, wounded] : {std::pair{14.0f, true}, {14.5f, false}, {14.49f, true}, {40.0f, false}}) {
    c.health = health;
    EXPECT_EQ(p->IsWounded(), wounded) << health;
  }
  // Health is 40 from the last pair, so the flag alone makes him wounded.
  c.flags |= CHARFLAG_INJURED;
  EXPECT_TRUE(p->IsWounded());
  c.values[CHARVAL_AGILITY] = c.values[CHARVAL_DEXTERITY] = c.values[CHARVAL_PERCEPTION] = 50;
  c.stamina = 50.0f;
  // Both checks fit (1 - sum / 300 × 0.5) × 2 + (1 - stamina / 100), the sum being Agility,
  // Dexterity and Perception. Here 150 gives 1.5 and the stamina adds 0.5, which makes 2.0.
  EXPECT_FLOAT_EQ(p->GetGuardReadinessTime(), 2.0f);
  c.values[CHARVAL_AGILITY] = 0;
  c.stamina = 0.0f;
  const float t0 = p->GetGuardReadinessTime();
  // Agility and stamina at 0 are the extreme case and must still give a finite time, here about
  // 2.67.
  EXPECT_TRUE(std::isfinite(t0));
  EXPECT_FLOAT_EQ(t0, (1.0f - (100.0f / 300.0f) * 0.5f) * 2.0f + 1.0f);
}

TEST_F(tacticalPlayerTest, ListenersHearTheStateOnceWhenAdded) {
  std::vector<std::string> trace;
  CRecordingPlayerListener a(trace, "a"), b(trace, "b");
  CPlayer* p = t.Spawn(1, 2, 30, 40, LogicTest::kCharRifle);
  p->SetHeading(1.0f);
  p->AddListener(&a);
  // Adding the same listener again brings no second report, and adding b later does not repeat the
  // state to a.
  p->AddListener(&a);
  p->AddListener(&b);
  const std::vector<std::string> expected = {"a:OnChangeArmament(0,-1,-1,1)", "a:OnChangeStance(3,1)",
                                             "a:OnMove(30,40,v0,1,1,5)",      "b:OnChangeArmament(0,-1,-1,1)",
                                             "b:OnChangeStance(3,1)",         "b:OnMove(30,40,v0,1,1,5)"};
  EXPECT_EQ(trace, expected);
  p->Heal(5.0f);
  // The two reports of three lines fill the places 0 to 5, so the lines caused by the healing
  // begin at 6.
  EXPECT_EQ(trace[6], "a:ShowFeedbackMessage(5,0)");
  EXPECT_EQ(trace[7], "a:OnProgress(45,50)");
}

TEST_F(tacticalPlayerTest, RecordRoundTripsEveryField) {
  CPlayer* p = t.Spawn(1, 0, 50, 50);
  CPlayer* q = t.Spawn(2, 0, 60, 50);
  // Stance, alert level and move mode are moved away from the starting values 2, 8 and 5, and the
  // flags are cleared, so a field missing from the record would show on the second soldier.
  p->SetStance(1);
  p->SetAlertLevel(11);
  p->SetBodyState(4);
  p->SetMoveMode(1);
  p->SetDamageThisLevel(77);
  p->SetGuardFlag(true);
  p->SetFlags(0);
  p->GetAttackers() = {4, 9};
  p->GetPlantedCharges() = {12};
  p->GetCrowding().AddMakeWayRequest(3, CMatVector3(1, 0, 0));
  p->GetCrowding().AddMakeWayRequest(3, CMatVector3(0, 0, 1));  // the newer direction replaces
  ASSERT_EQ(p->GetCrowding().GetMakeWayRequests().size(), 1u);
  const std::vector<uint8_t> bytes = SaveOf(*p);
  ASSERT_TRUE(LoadInto(*q, bytes, bytes.size()));
  EXPECT_EQ(q->GetStance(), 1);
  EXPECT_EQ(q->GetAlertLevel(), 11);
  EXPECT_EQ(q->GetBodyState(), 4);
  EXPECT_EQ(q->GetMoveMode(), 1);
  EXPECT_EQ(q->GetDamageThisLevel(), 77u);
  EXPECT_TRUE(q->GetGuardFlag());
  EXPECT_EQ(q->GetFlags(), 0u);
  EXPECT_EQ(q->GetAttackers(), (std::vector<int32_t>{4, 9}));
  EXPECT_EQ(q->GetPlantedCharges(), std::vector<int32_t>{12});
  ASSERT_EQ(q->GetCrowding().GetMakeWayRequests().size(), 1u);
  EXPECT_EQ(q->GetCrowding().GetMakeWayRequests()[0].requesterId, 3);
  EXPECT_EQ(q->GetCrowding().GetMakeWayRequests()[0].direction, CMatVector3(0, 0, 1));
  // Saving the copy again compares the whole record, including the parts that have no check of
  // their own above.
  EXPECT_EQ(SaveOf(*q), bytes);
}

TEST_F(tacticalPlayerTest, AVersionOneRecordHasNoDamageAndNoRequests) {
  CPlayer* p = t.Spawn(1, 0, 50, 50);
  CBaseMemoryStreamOut out;
  // Same order as the present record, but with no damage between move mode and guard byte and no
  // requests at the end. The casts matter, as they fix how many bytes each field takes.
  out << kTagPlayer << uint16_t(1) << uint32_t(0) << uint32_t(3) << uint32_t(2) << uint32_t(1) << uint8_t(1)
      << uint32_t(1) << uint32_t(1) << uint32_t(6) << uint32_t(0);
  const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  ASSERT_TRUE(LoadInto(*p, bytes, bytes.size()));
  EXPECT_EQ(p->GetStance(), 0);
  EXPECT_EQ(p->GetAlertLevel(), 3);
  EXPECT_EQ(p->GetBodyState(), 2);
  EXPECT_EQ(p->GetDamageThisLevel(), 0u);
  EXPECT_EQ(p->GetAttackers(), std::vector<int32_t>{6});
  EXPECT_TRUE(p->GetCrowding().GetMakeWayRequests().empty());
}

TEST_F(tacticalPlayerTest, BadAndCutRecordsAreRefusedAndChangeNothing) {
  CPlayer* p = t.Spawn(1, 0, 50, 50);
  // The offsets further down count on exactly one attacker: the count is at 31, his id at 35, and
  // the next count at 39. Another attacker would move it by 4.
  p->GetAttackers() = {4};
  p->GetCrowding().AddMakeWayRequest(3, CMatVector3(1, 0, 0));
  const std::vector<uint8_t> good = SaveOf(*p);
  CPlayer* q = t.Spawn(2, 2, 60, 50);
  const std::vector<uint8_t> before = SaveOf(*q);
  // Saving the target after each cut shows that fields read before the end of the data were not
  // applied.
  for (size_t length = 0; length < good.size(); ++length) {
    EXPECT_FALSE(LoadInto(*q, good, length)) << length;
    EXPECT_EQ(SaveOf(*q), before) << length;
  }
  // After the 6-byte header: stance, alert level, body state, move mode, damage, guard byte, flags, then
  // the attacker count at 31, one attacker, the charge count at 39.
  const struct {
    size_t at;
    // The first three values are one above the highest allowed: stance 4, alert level 12 and body
    // state 5. The last two are counts far beyond what the record can hold, which must fail
    // instead of reserving that much.
    uint32_t value;
  } bad[] = {{6, 4}, {10, 12}, {14, 5}, {31, 0xFFFFFFFFu}, {39, 100000000u}};
  for (const auto& b : bad) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(&bytes[b.at], &b.value, 4);
    EXPECT_FALSE(LoadInto(*q, bytes, bytes.size())) << b.at;
    EXPECT_EQ(SaveOf(*q), before) << b.at;
  }
}

TEST_F(tacticalPlayerTest, PerceptionParametersBySideAlertAndGuard) {
  CPerceptionConfig& config = t.world.perception;
  // Lower and upper limits are set equal, which pins the base at 200 and 1.0 whatever the
  // character's values are. The expected numbers then come from the factors alone.
  config.values[PERC_MIN_VIEW_DISTANCE] = config.values[PERC_MAX_VIEW_DISTANCE] = 200.0f;
  config.values[PERC_MIN_HALF_VIEW_ANGLE] = config.values[PERC_MAX_HALF_VIEW_ANGLE] = 1.0f;
  config.values[PERC_DEFAULT_MERC_HALF_VIEW_ANGLE] = 0.8f;
  config.values[PERC_DEFAULT_MERC_VIEW_DISTANCE_FACTOR] = 1.5f;
  config.values[PERC_GUARDING_MERC_VIEW_ANGLE_FACTOR] = 0.5f;
  config.values[PERC_UNALERTED_VIEW_DISTANCE_FACTOR] = 0.25f;
  config.values[PERC_UNALERTED_VIEW_ANGLE_FACTOR] = 0.75f;
  CPlayer* merc = t.Spawn(1, 0, 10, 10);
  CPlayer* armed = t.Spawn(2, 0, 20, 10, LogicTest::kCharRifle);  // best range 10: sees 100 when guarding
  CPlayer* calm = t.Spawn(3, 2, 30, 10);
  CPlayer* alert = t.Spawn(4, 2, 40, 10);
  alert->SetAlertLevel(7);
  const struct {
    CPlayer* p;
    bool guarding;
    float distance, angle;
  } cases[] = {
      {merc, false, 300.0f, 0.8f}, {merc, true, 300.0f, 0.5f},   {armed, true, 100.0f, 0.5f},
      {calm, false, 50.0f, 0.75f}, {alert, false, 200.0f, 1.0f},
  };
  for (const auto& c : cases) {
    CPerceptionParameters out;
    c.p->GetPerceptionParameters(out, c.guarding);
    EXPECT_FLOAT_EQ(out.viewDistance, c.distance) << c.p->GetId() << c.guarding;
    EXPECT_FLOAT_EQ(out.halfViewAngle, c.angle) << c.p->GetId() << c.guarding;
    EXPECT_EQ(out.observerId, c.p->GetId());
    EXPECT_FLOAT_EQ(out.fixedFactor, 0.75f);
  }
  // A quarter turn points the view along z. It is also tilted down by 0.2 per unit forward and
  // then brought to length 1, hence the division by the root of 1 + 0.04.
  merc->SetHeading(1.5707964f);
  CPerceptionParameters out;
  merc->GetPerceptionParameters(out, false);
  EXPECT_NEAR(out.viewDirection.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.viewDirection.z, 1.0f / std::sqrt(1.04f), 1e-6f);
  EXPECT_NEAR(out.viewDirection.y, -0.2f / std::sqrt(1.04f), 1e-6f);
}
