// The bullet shot: damage by distance, part hits and zone, friendly hits, kills and the miss remark.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayerActionAttack.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CShotSpread.h"
#include "game/logic/tests/CharacterTestItems.h"
#include "game/logic/tests/ShootingScene.h"
#include "game/logic/tests/TacticalTestListeners.h"

namespace {

using Logic::BK::CPlayerActionAttack;

constexpr int16_t kShotTestGun = 97;
constexpr int16_t kShotTestSight = 98;  // accuracy 100: a cone of 0, so every shot goes straight

// A shooter of the side at (50, 0, 50) with a straight-shooting gun, and a target at (90, 0, 50).
struct CShotTestRange {
  CShotTestRange(int32_t shooterSide, int32_t targetSide, int32_t damage, float bestRange = 10.0f) {
    Logic::BK::SWeaponData w;
    w.weaponClass = 0;
    w.caliber = 11;
    w.quality = 100;
    w.damage = damage;
    w.bestRange = bestRange;
    s.world.Add(std::make_unique<Logic::BK::CItemDescription>(kShotTestGun, 0, w), 3000);
    Logic::BK::SWeaponAttachmentData sight;
    sight.weaponClass = 0;
    sight.accuracy = 100;
    s.world.Add(std::make_unique<Logic::BK::CItemDescription>(kShotTestSight, 0, sight), 100);
    shooter = s.Soldier(4, shooterSide, 50, 50, kShotTestGun);
    target = s.Soldier(7, targetSide, 90, 50);
    target->GetCharacter().health = 1000.0f;
    shooter->SetHeading(0.0f);
    auto& inventory = shooter->GetCharacter().inventory;
    inventory.GetSlotStack(Logic::BK::SLOT_WEAPON, 0).condition = 100;
    inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0) = Logic::BK::CItemStack{LogicTest::kCharRounds, 30, 0, 0};
    inventory.GetSlotStack(Logic::BK::SLOT_ATTACHMENT, 0) = Logic::BK::CItemStack{kShotTestSight, 1, 0, 0};
  }
  // The target's body part point shifted sideways.
  CMatVector3 PartPoint(int32_t part, float sideways = 0.0f) const {
    Logic::BK::CPlayerPose pose;
    pose.InitFromPlayer(*target);
    return pose.GetBodyPartPoint(part) + CMatVector3(0, 0, sideways);
  }
  // How far the straight shot at the point travels to its first hit.
  float HitDistance(const CMatVector3& at) const {
    Logic::BK::CPlayerPose pose;
    pose.InitFromPlayer(*shooter);
    pose.SetAimPoint(at);
    const CMatVector3 muzzle = pose.GetBodyPoint(Logic::BK::CPlayerPose::kPointWeapon, true);
    const CMatVector3 d = (at - muzzle).Normalized();
    const auto* weapon = shooter->GetCharacter().inventory.GetWeapon();
    return Logic::BK::TraceProjectileRay(*weapon, 0, pose, d).m_distance;
  }
  float Damage(const CPlayerActionAttack& a) const {
    for (const auto& r : a.GetDamageRecords())
      if (r.characterId == 7) return r.damage;
    return 0.0f;
  }
  int32_t Counter(int32_t i) const { return shooter->GetCharacter().statistics.Get(i); }
  int32_t Events(int32_t type) const {
    int32_t n = 0;
    for (const auto& e : shooter->GetCharacter().events.GetEvents()) n += e.type == type;
    return n;
  }

  LogicTest::CShootingScene s;
  Logic::BK::CPlayer* shooter = nullptr;
  Logic::BK::CPlayer* target = nullptr;
};

TEST(shootingShotTest, DamageByPartHitZoneAndDistance) {
  struct Case {
    int32_t part;
    float sideways;
    float fullRangeOverDistance;  // effective best range x 10 over the hit distance
    float zoneFactor;
    bool critical;
  };
  // The head part hit deals twice the base; a torso hit off every part point 0.75 x (0.9 .. 1.1); damage
  // is full to ten times the effective best range, falls linearly to 0 at twenty times.
  for (const Case& c : {Case{0, 0.0f, 4.0f, 1.0f, true}, Case{1, 0.0f, 4.0f, 0.75f, true},
                        Case{1, 1.8f, 4.0f, 0.75f, false}, Case{0, 0.0f, 1.0f / 1.5f, 1.0f, true},
                        Case{0, 0.0f, 1.0f / 2.5f, 1.0f, true}}) {
    float bestRange = 10.0f;
    float distance = 0.0f;
    {
      CShotTestRange probe(0, 2, 100);
      distance = probe.HitDistance(probe.PartPoint(c.part, c.sideways));
      const float perUnit = probe.shooter->GetCharacter().GetDerivedValue(8, nullptr) / 10.0f;
      bestRange = distance * c.fullRangeOverDistance / (10.0f * perUnit);
    }
    CShotTestRange t(0, 2, 100, bestRange);
    auto& queue = t.shooter->GetCharacter().events;
    const CMatVector3 at = t.PartPoint(c.part, c.sideways);
    CPlayerActionAttack attack(*t.s.level, *t.shooter, at, 1);
    ASSERT_TRUE(attack.Fire(queue));
    const float full = t.shooter->GetCharacter().GetDerivedValue(8, nullptr) * 10.0f;
    const float falloff = std::max(0.0f, 1.0f - std::max(0.0f, distance / full - 1.0f));
    const float base = 100.0f * falloff * c.zoneFactor;
    const float dealt = t.Damage(attack);
    if (c.critical || falloff == 0.0f) {
      EXPECT_NEAR(dealt, std::floor(2.0f * base + 0.5f), 0.01f) << c.part << " " << c.fullRangeOverDistance;
    } else {
      EXPECT_GE(dealt, std::floor(0.9f * base + 0.5f) - 0.01f);
      EXPECT_LE(dealt, std::floor(1.1f * base + 0.5f) + 0.01f);
    }
    if (falloff == 0.0f) {
      EXPECT_EQ(dealt, 0.0f);
    } else {
      ASSERT_EQ(attack.GetDamageRecords().size(), 1u);
      EXPECT_EQ((attack.GetDamageRecords()[0].flags & CPlayerActionAttack::kCriticalHitFlag) != 0, c.critical);
      EXPECT_FLOAT_EQ(t.target->GetCharacter().health, 1000.0f - dealt);
    }
    // beyond twenty times the best range the bullet does not even reach
    const bool reached = falloff > 0.0f;
    EXPECT_EQ(t.Counter(7), 1);
    EXPECT_EQ(t.Counter(8), reached ? 1 : 0);
    EXPECT_EQ(t.Counter(9), reached && c.part == 0 ? 1 : 0);
    EXPECT_EQ(t.Counter(10), reached && c.critical ? 1 : 0);
    EXPECT_EQ(t.Events(12), reached ? 0 : 1);
  }
}

TEST(shootingShotTest, FriendlyHitsDropOneInFiveOutsideSideZero) {
  struct Case {
    int32_t shooterSide, targetSide;
    bool drops;
  };
  for (const Case& c : {Case{2, 2, true}, Case{0, 0, false}, Case{2, 0, false}}) {
    int dropped = 0;
    for (int i = 0; i < 200; ++i) {
      CShotTestRange t(c.shooterSide, c.targetSide, 10);
      t.s.world.random.Seed(static_cast<uint32_t>(100 + i));
      CPlayerActionAttack attack(*t.s.level, *t.shooter, t.PartPoint(1), 0);
      ASSERT_TRUE(attack.Fire(t.shooter->GetCharacter().events));
      dropped += attack.GetDamageRecords().empty();
    }
    if (c.drops) {
      EXPECT_GT(dropped, 20);
      EXPECT_LT(dropped, 65);
    } else {
      EXPECT_EQ(dropped, 0) << c.shooterSide << " " << c.targetSide;
    }
  }
}

TEST(shootingShotTest, AKillIsToldCountedAndPushed) {
  struct Case {
    int32_t part;
    float sideways;
    int32_t event;
    int32_t value;
  };
  for (const Case& c : {Case{1, 0.0f, 19, 1}, Case{1, 1.8f, 18, 0}}) {
    std::vector<std::string> trace;
    LogicTest::CRecordingCombatListener listener(trace);
    CShotTestRange t(0, 2, 100);
    t.target->GetCharacter().health = 5.0f;
    t.s.level->AddListener(&listener);
    auto& queue = t.shooter->GetCharacter().events;
    CPlayerActionAttack attack(*t.s.level, *t.shooter, t.PartPoint(c.part, c.sideways), 1);
    ASSERT_TRUE(attack.Fire(queue));
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0], "level:OnKill(4,7," + std::to_string(c.value) + ")");
    EXPECT_EQ(t.Events(c.event), 1);
    EXPECT_EQ(t.Counter(11), 1);
    EXPECT_EQ(t.Counter(12), static_cast<int32_t>(t.Damage(attack)));
    EXPECT_EQ(t.Counter(13), 0);
    const float push = t.target->GetHitImpulse().Length();
    EXPECT_GE(push, 120000.0f);
    EXPECT_LT(push, 170000.0f);
    EXPECT_GT(t.target->GetHitImpulse().x, 0.0f);  // away from the shooter
    EXPECT_EQ(t.target->GetHitImpulseZone(), 1);
    // a second killing shot on the fallen: no second kill
    t.target->GetCharacter().flags |= 2u;
    ASSERT_TRUE(attack.Fire(queue));
    EXPECT_EQ(trace.size(), 1u);
    EXPECT_EQ(t.Counter(11), 1);
  }
}

TEST(shootingShotTest, AMissRemarksAndAHitTakesItBack) {
  CShotTestRange t(0, 2, 10);
  auto& queue = t.shooter->GetCharacter().events;
  CPlayerActionAttack remark(*t.s.level, *t.shooter, CMatVector3(90, 10, 20), 1);
  ASSERT_TRUE(remark.Fire(queue));
  EXPECT_EQ(t.Events(12), 1);
  EXPECT_FLOAT_EQ(queue.GetEvents().back().delay, 0.7f);
  EXPECT_EQ(t.Counter(8), 0);
  CPlayerActionAttack silent(*t.s.level, *t.shooter, CMatVector3(90, 10, 20), 0);
  ASSERT_TRUE(silent.Fire(queue));
  EXPECT_EQ(t.Events(12), 1);
  CPlayerActionAttack hit(*t.s.level, *t.shooter, t.PartPoint(1), 1);
  ASSERT_TRUE(hit.Fire(queue));
  EXPECT_EQ(t.Events(12), 0);  // a hit takes the remark back
}

}  // namespace
