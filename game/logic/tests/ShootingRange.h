// A shooting range for the shot tests: a shooter at (50, 0, 50) facing +X with a straight-shooting gun (its
// sight has accuracy 100, a cone of 0) and 30 rounds, and a target of 1000 health at (90, 0, 50).
#pragma once

#include <memory>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayerActionAttack.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CShotSpread.h"
#include "game/logic/tests/CharacterTestItems.h"
#include "game/logic/tests/ShootingScene.h"

namespace LogicTest {

constexpr int16_t kShotTestGun = 97;
constexpr int16_t kShotTestSight = 98;
constexpr int16_t kShotTestShells = 99;  // rounds of the caliber LoadRounds names

struct CShotTestRange {
  CShotTestRange(int32_t shooterSide, int32_t targetSide, int32_t damage, float bestRange = 10.0f) {
    Logic::BK::SWeaponData w;
    w.weaponClass = 0;
    w.caliber = 11;
    w.quality = 100;
    w.damage = damage;
    w.bestRange = bestRange;
    w.burst = 3;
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
    inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0) =
        Logic::BK::CItemStack{LogicTest::kCharRounds, 30, 0, 0};
    inventory.GetSlotStack(Logic::BK::SLOT_ATTACHMENT, 0) = Logic::BK::CItemStack{kShotTestSight, 1, 0, 0};
  }
  // Loads 30 rounds of the caliber (and damage type) in place of the plain ones.
  void LoadRounds(int32_t caliber, int32_t damageType = 0) {
    Logic::BK::SAmmunitionData rounds;
    rounds.caliber = caliber;
    rounds.damageType = damageType;
    s.world.Add(std::make_unique<Logic::BK::CItemDescription>(kShotTestShells, rounds), 5);
    shooter->GetCharacter().inventory.GetSlotStack(Logic::BK::SLOT_AMMUNITION, 0) =
        Logic::BK::CItemStack{kShotTestShells, 30, 0, 0};
  }
  // The target's body part point shifted sideways.
  CMatVector3 PartPoint(int32_t part, float sideways = 0.0f) const {
    Logic::BK::CPlayerPose pose;
    pose.InitFromPlayer(*target);
    return pose.GetBodyPartPoint(part) + CMatVector3(0, 0, sideways);
  }
  Logic::BK::CPlayerPose ShooterPose(const CMatVector3& at) const {
    Logic::BK::CPlayerPose pose;
    pose.InitFromPlayer(*shooter);
    pose.SetAimPoint(at);
    return pose;
  }
  // How far the straight shot at the point travels to its first hit.
  float HitDistance(const CMatVector3& at) const {
    const Logic::BK::CPlayerPose pose = ShooterPose(at);
    const CMatVector3 muzzle = pose.GetBodyPoint(Logic::BK::CPlayerPose::kPointWeapon, true);
    const CMatVector3 d = (at - muzzle).Normalized();
    const auto* weapon = shooter->GetCharacter().inventory.GetWeapon();
    return Logic::BK::TraceProjectileRay(*weapon, 0, pose, d).m_distance;
  }
  float Damage(const Logic::BK::CPlayerActionAttack& a) const {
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
  std::vector<Logic::BK::CCombatItem*> Items(int32_t kind) const {
    std::vector<Logic::BK::CCombatItem*> out;
    s.level->GetCombatItemsOfKind(out, kind);
    return out;
  }

  CShootingScene s;
  Logic::BK::CPlayer* shooter = nullptr;
  Logic::BK::CPlayer* target = nullptr;
};

}  // namespace LogicTest
