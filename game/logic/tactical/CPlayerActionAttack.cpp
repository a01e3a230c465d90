/*
 * Carries out an attack on a point, from the count of shots to the damage and its report. The
 * constructor counts the shots, Start queues a reload if there are none and then an aim, and
 * Update tests for a jam once before it fires. Fire checks, spends ammunition and condition, and
 * then launches a rocket or a grenade or traces bullets. Bullet damage is summed per soldier in
 * the damage records, which outlive the single shot, and ApplyHitReports passes the sums on. The
 * count of shots left ties these steps together: it ends the action and tells when a burst is
 * over.
 */
#include "game/logic/tactical/CPlayerActionAttack.h"

#include "code_shared/base/CMatMath.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/CPskActor.h"
#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemBulletImpact.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/logic/tactical/CCombatItemMissile.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tactical/CPlayerActionJamming.h"
#include "game/logic/tactical/CPlayerActionReload.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CShotSpread.h"
#include "game/logic/tactical/CTargetChoice.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tactical/Trajectory.h"
#include "platform/win32/WinCrt.h"

namespace Logic::BK {

namespace AttackDetail {
constexpr int32_t kShotNoiseKind = 5;
constexpr int32_t kCaliberRocket = 14;
constexpr int32_t kCaliberGrenade = 15;
constexpr int32_t kCounterRocketsLaunched = 6;
constexpr int32_t kCounterShotsFired = 7;
constexpr int32_t kCounterShotsHit = 8;
constexpr int32_t kCounterHeadHits = 9;
constexpr int32_t kCounterCriticalHits = 10;
constexpr int32_t kCounterHostileKills = 11;
constexpr int32_t kCounterHostileKillDamage = 12;
constexpr int32_t kCounterAlliedKillDamage = 13;
constexpr uint16_t kShapeGroupSoldier = 3;
constexpr uint16_t kShapeGroupVehicle = 4;
constexpr int32_t kSurfaceAbsorbed = 22;           // a hit of which nothing got through
constexpr float kLauncherElevation = 0.34906585f;  // 20 degrees
constexpr float kLaunchForceScale = 600.0f;
constexpr float kAttackLimit = 1.1920929e-7f;
}  // namespace AttackDetail

// The shots are counted here already because Start decides by them whether to reload.
CPlayerActionAttack::CPlayerActionAttack(CCombat& level, CPlayer& player, const CMatVector3& point,
                                         int32_t missComment)
    : CPlayerAction(level, player, 3600.0f, ACTION_ATTACK), m_missComment(missComment), m_point(point) {
  m_damageRecords.reserve(16);
  PrepareBurst();
}

// The mode's shot count is capped by the loaded rounds: a burst of 3 with 2 rounds loaded fires 2.
// A mode 1 weapon with burst 0 keeps the single shot. Negative counts become 0 before the
// conversion to unsigned, which would otherwise turn them into huge numbers.
bool CPlayerActionAttack::PrepareBurst() {
  const CWorldCharacter& character = m_player.GetCharacter();
  const CItemStack& loadedStack = character.inventory.GetSlotStack(SLOT_AMMUNITION, 0);
  const uint32_t loaded =
      loadedStack.IsEmpty() || loadedStack.count < 0 ? 0u : static_cast<uint32_t>(loadedStack.count);
  uint32_t shots = 0;
  if (loaded >= 1) {
    shots = 1;
    if (const CItemDescription* weapon = character.inventory.GetWeapon()) {
      const SWeaponData& w = weapon->GetWeapon();
      if (character.fireMode == 1 && w.burst != 0)
        shots = std::min(static_cast<uint32_t>(std::max(w.burst, 0)), loaded);
      if (character.fireMode == 2) shots = std::min(static_cast<uint32_t>(std::max(w.autoFire, 0)), loaded);
    }
  }
  m_shotsInAttack = shots;
  m_shotsLeft = shots;
  return shots != 0;
}

// Runs a second time after a jam, when Update has set m_notStarted.
int32_t CPlayerActionAttack::Start(CCharacterEventQueue&) {
  if (m_shotsInAttack == 0) PushPreStep(new CPlayerActionReload(m_level, m_player));
  PushPreStep(new CPlayerActionAim(m_level, m_player, m_point));
  return ACTION_RUNNING;
}

int32_t CPlayerActionAttack::Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) {
  // m_started stays set through the Reset after a jam, so the weapon is not tested again in the
  // same attack. The second PrepareBurst picks up the rounds of the reload that Start queued.
  if (!m_started) {
    m_started = true;
    if (m_shotsInAttack == 0 && !PrepareBurst()) return ACTION_FAILED;
    if (CheckJam()) {
      Reset(queue);
      m_notStarted = 1;  // Start runs again after the jam and queues a fresh aim
      PushPreStep(new CPlayerActionJamming(m_level, m_player));
      return ACTION_RUNNING;
    }
  }
  // Checked before firing, so the action finishes one update after its last shot.
  if (m_shotsLeft == 0) return ACTION_FINISHED;
  m_nextShotTimer -= dt;
  // Fire adds one shot interval to the timer, so a long update catches up: at 600 rpm the interval
  // is 0.1 s, and a step of 0.25 s from 0 fires at -0.25, -0.15 and -0.05 and leaves 0.05 for the
  // next update. The timer starts at 0, which lets the first shot go at once.
  while (m_nextShotTimer <= 0.0f && m_shotsLeft > 0) {
    if (!Fire(queue)) return ACTION_FAILED;
    NotifyListeners(listeners);
    ApplyHitReports();
  }
  return ACTION_RUNNING;
}

void CPlayerActionAttack::Notify(CPlayerListener& listener) {
  // A single shot is announced as mode 0, whatever mode the soldier has set.
  listener.OnAttack(m_shotsInAttack > 1 ? m_player.GetCharacter().fireMode : 0);
}

void CPlayerActionAttack::PostShooterEvent(CCharacterEventQueue& queue, int32_t type, float delay) const {
  const CMatVector3& at = m_player.GetPosition();
  const float position[3] = {at.x, at.y, at.z};
  CCharacterEvent event;
  InitCharacterEvent(event, type, position, delay);
  queue.Post(event);
}

int32_t CPlayerActionAttack::GetFireLine(const CAttackerPose&) { return 0; }

// The chance is (d / q) squared, with d the wear below q. Quality 100 gives q = 90; at condition
// 45 d is 45 and the chance 2025 / 8100, a quarter. The multiply and shift map the 32-bit draw
// onto 0 to q x q - 1. A weapon at or above q takes no number from the generator.
bool CPlayerActionAttack::CheckJam() {
  const CWorldCharacterInventory& inventory = m_player.GetCharacter().inventory;
  const CItemDescription* weapon = inventory.GetWeapon();
  CBaseRandom* random = m_level.GetRandom();
  if (!weapon || !random) return false;
  const int64_t q = static_cast<int64_t>(static_cast<float>(weapon->GetWeapon().quality) * 0.9f);
  const int64_t d = q - inventory.GetSlotStack(SLOT_WEAPON, 0).condition;
  if (d < 1) return false;
  const uint64_t r = random->NextU32();
  return static_cast<int64_t>((r * static_cast<uint64_t>(q * q)) >> 32) < d * d;
}

// The refusals down to the spread test come before condition and ammunition are touched, so a shot
// refused there costs nothing. Keep new checks above that point.
bool CPlayerActionAttack::Fire(CCharacterEventQueue& queue) {
  using namespace AttackDetail;
  CWorldCharacter& character = m_player.GetCharacter();
  CWorldCharacterInventory& inventory = character.inventory;
  CAttackerPose pose;
  pose.InitFromPlayer(m_player);
  pose.SetAimPoint(m_point);
  const int32_t line = GetFireLine(pose);
  if (!IsSampleLineClear(pose, 5, line)) return false;
  CItemStack& weaponStack = inventory.GetSlotStack(SLOT_WEAPON, 0);
  if (weaponStack.condition < 1) {
    CCharacterEvent event;
    InitCharacterEventAtOrigin(event, 43, 0.2f);
    queue.Post(event);
    return false;
  }
  CItemStack& loadedStack = inventory.GetSlotStack(SLOT_AMMUNITION, 0);
  const CItemDescription* ammunition = inventory.GetItemInSlot(SLOT_AMMUNITION, 0);
  if (loadedStack.IsEmpty() || loadedStack.count <= 0 || !ammunition) return false;
  // Without a weapon or a usable best range there is no cone to deviate in: the shot cannot go, and
  // nothing is spent on it.
  const int32_t shot = static_cast<int32_t>(m_shotsInAttack - m_shotsLeft) + 1;
  // The shot number counts from 1: with 3 shots in the attack and 2 left this is shot 2.
  const float spread = GetSpread(pose, shot, character);
  const CItemDescription* weapon = inventory.GetWeapon();
  if (spread < 0.0f || !weapon) return false;
  weaponStack.condition = static_cast<int16_t>(std::max(0, weaponStack.condition - 1));
  const int32_t loadedKind = ammunition->GetKind();
  if (loadedKind == ITEM_KIND_AMMUNITION || loadedKind == ITEM_KIND_CONSUMABLE ||
      loadedKind == ITEM_KIND_COLLECTIBLE) {
    // Other kinds lose no piece here, yet the shot still counts against the attack.
    inventory.UsePiece(SLOT_AMMUNITION, 0);
  }
  // Must go down before the hits are reported: ApplyHitReports takes 0 shots left as the end of
  // the burst.
  --m_shotsLeft;
  const CMatVector3 direction = GetShotDirection(pose, m_point, spread);
  float noiseFactor = 1.0f;
  const CItemDescription* attachment = inventory.GetItemInSlot(SLOT_ATTACHMENT, 0);
  // Silencing is a percentage: 30 leaves a noise factor of 0.7, and 100 or more leaves 0. Any
  // factor below 1 also marks the bullet impacts as silenced.
  if (attachment && attachment->GetKind() == ITEM_KIND_WEAPON_ATTACHMENT)
    noiseFactor =
        std::max(0.0f, 1.0f - static_cast<float>(attachment->GetWeaponAttachment().silencing) * 0.01f);
  AddNoise(m_player, kShotNoiseKind, noiseFactor);
  const int32_t caliber = ammunition->GetAmmunition().caliber;
  if (caliber == kCaliberRocket) {
    LaunchRocket(pose, direction, *weapon);
  } else if (caliber == kCaliberGrenade) {
    // The grenade gets the spread and not the direction, because it deviates its own arc instead
    // of the straight line to the point.
    LaunchGrenade(pose, spread, *weapon);
  } else {
    bool ownBody = false;
    TraceBullets(pose, line, direction, noiseFactor, queue, ownBody);
    // The round is spent by now, but a shot into the shooter's own body fails the whole attack.
    if (ownBody) return false;
  }
  const int32_t rpm = weapon->GetWeapon().rpm;
  m_nextShotTimer += 60.0f / static_cast<float>(rpm > 0 ? rpm : 600);
  return true;
}

void CPlayerActionAttack::LaunchRocket(const CAttackerPose& pose, const CMatVector3& direction,
                                       const CItemDescription& weapon) {
  using namespace AttackDetail;
  float forward = 0.0f, eyeHeight = 0.0f;
  // Only the eye height is used; the forward offset is replaced by the fixed 3.0 below.
  CPlayerPose::GetStandardOffset(1, pose.GetStance(), forward, eyeHeight);
  // Off the shoulder: ahead of the soldier and to its side, at eye height.
  const CMatVector3 offset =
      CMatMatrix33::FromAxisRotation(1, m_player.GetHeading()).Transform(CMatVector3(3.0f, eyeHeight, -2.0f));
  const CMatVector3 launch = m_player.GetPosition() + offset;
  CCombatItemMissile::Create(m_level, m_player.GetSide(), m_player.GetId(), weapon.GetWeapon().damage, launch,
                             launch + direction);
  m_player.GetCharacter().statistics.Add(kCounterRocketsLaunched, 1);
}

CMatVector3 GetLauncherVelocity(const CMatVector3& start, const CMatVector3& point, const CMatVector3& facing,
                                float bestRange) {
  using namespace AttackDetail;
  // A best range of 50 gives sqrt(50 x 20 x 92), about 303. A negative one gives speed 0 and not
  // the root of a negative number.
  const float maxSpeed = std::sqrt(std::max(0.0f, bestRange) * 20.0f * kBallisticGravity);
  CMatVector3 target = point;
  float elevation = kLauncherElevation;
  FitTrajectory(start, target, elevation, kLauncherElevation, maxSpeed);
  CMatVector3 velocity;
  if (TryComputeBallisticVelocity(start, target, elevation, velocity)) return velocity;
  // The arc cannot come down on the target (it lies on or above the launch line): fire as far as the
  // launcher carries, along the launch angle toward it.
  CMatVector3 flat(target.x - start.x, 0.0f, target.z - start.z);
  // With the target straight above or below, the facing supplies the direction, and the x axis if
  // that is vertical too, so a zero vector is never normalized.
  if (!(flat.Length() > kAttackLimit)) flat = CMatVector3(facing.x, 0.0f, facing.z);
  flat = flat.Length() > kAttackLimit ? flat.Normalized() : CMatVector3(1.0f, 0.0f, 0.0f);
  // Cosine and sine of the same angle keep the length at 1, so the result has exactly the maximum
  // speed.
  return (flat * std::cos(kLauncherElevation) + CMatVector3(0.0f, std::sin(kLauncherElevation), 0.0f)) *
         maxSpeed;
}

void CPlayerActionAttack::LaunchGrenade(const CAttackerPose& pose, float spread,
                                        const CItemDescription& weapon) {
  using namespace AttackDetail;
  const CMatVector3 start = pose.GetBodyPoint(CPlayerPose::kPointWeapon, true) + pose.GetFacing() * 3.0f;
  const CMatVector3 velocity =
      GetLauncherVelocity(start, m_point, pose.GetFacing(), weapon.GetWeapon().bestRange);
  // Twice the spread is applied to the direction only; the speed of the computed arc is put back
  // by the multiplication.
  const CMatVector3 launch = DeviateDirection(start, start + velocity, 2.0f * spread) * velocity.Length();
  CCombatItemGrenade* grenade = CCombatItemGrenade::Create(m_level, GRENADE_LAUNCHER, m_player.GetSide(),
                                                           m_player.GetId(), weapon.GetId(), start);
  grenade->SetLaunchVector(launch * kLaunchForceScale);
}

// Works in two passes. The first gathers the projectiles' damage by the hit object's id word, the
// second applies each sum once, so several pellets in one body zone act as a single hit. The
// impacts come last because both passes can still change the list of hits.
void CPlayerActionAttack::TraceBullets(const CAttackerPose& pose, int32_t line, const CMatVector3& direction,
                                       float noiseFactor, CCharacterEventQueue& queue, bool& ownBody) {
  using namespace AttackDetail;
  CWorldCharacter& character = m_player.GetCharacter();
  // Counted per shot, not per projectile; the hit counter at the end works the same way.
  character.statistics.Add(kCounterShotsFired, 1);
  const CItemDescription* weapon = character.inventory.GetWeapon();
  const CItemDescription* ammunition = character.inventory.GetItemInSlot(SLOT_AMMUNITION, 0);
  const SAmmunitionData& rounds = ammunition->GetAmmunition();
  const int32_t projectiles = std::max(1, rounds.projectiles);
  std::vector<CPskRaycastHit> hits;
  TraceProjectiles(direction, pose, hits, line, *weapon, projectiles);
  const CMatVector3 muzzle = pose.GetBodyPoint(CPlayerPose::kPointWeapon, true);
  const float fullRange = character.GetDerivedValue(DERIVED_WEAPON_RANGE, nullptr) * 10.0f;
  CBaseRandom* random = m_level.GetRandom();
  struct CShotSoldierEntry {
    uint32_t idWord;
    float damage;
    bool critical;
  };
  struct CShotVehicleEntry {
    uint32_t idWord;
    float damage;
  };
  std::vector<CShotSoldierEntry> soldiers;
  std::vector<CShotVehicleEntry> vehicles;
  // The index is advanced by hand because erasing a hit moves the next one into its place.
  for (size_t i = 0; i < hits.size();) {
    const CPskRaycastHit& hit = hits[i];
    // A hit without an object does no damage but stays in the list for its impact.
    if (!hit.m_hit || !hit.m_userObject) {
      ++i;
      continue;
    }
    const uint32_t idWord = static_cast<uint32_t>(hit.m_userObject->m_userId);
    // Projectiles share the weapon's damage, which holds up to the full range and falls to 0 at
    // twice that range. Damage 40 over 8 projectiles is 5 each; with a full range of 400, a hit at
    // 500 keeps 0.75 of it, 3.75.
    float damage = static_cast<float>(weapon->GetWeapon().damage) / static_cast<float>(projectiles) *
                   std::max(0.0f, 1.0f - std::max(0.0f, hit.m_distance / fullRange - 1.0f));
    if (hit.m_shapeGroup == kShapeGroupVehicle) {
      auto entry = std::find_if(vehicles.begin(), vehicles.end(),
                                [idWord](const CShotVehicleEntry& e) { return e.idWord == idWord; });
      if (entry == vehicles.end())
        vehicles.push_back({idWord, damage});
      else
        entry->damage += damage;
      ++i;
      continue;
    }
    if (hit.m_shapeGroup != kShapeGroupSoldier) {
      ++i;
      continue;
    }
    // The low 24 bits hold the soldier's id, the high 8 the body zone: 0x02000011 is soldier 17,
    // zone 2.
    const int32_t victimId = static_cast<int32_t>(idWord & 0xFFFFFFu);
    if (victimId == m_player.GetId()) {
      // Nothing has been applied yet, so the other projectiles of this shot do no damage and leave
      // no impacts either.
      ownBody = true;
      return;
    }
    const CPlayer* victim = m_level.GetPlayer(victimId);
    if (!victim) {
      ++i;
      continue;
    }
    const int32_t side = victim->GetSide();
    // One chance in five for each projectile that hits a comrade. Side 0 is excepted, so its
    // soldiers are not spared by one another.
    if (side != 0 && side == m_player.GetSide() && random && random->NextUnit() < 0.2) {
      hits.erase(hits.begin() + static_cast<std::ptrdiff_t>(i));  // the bullet passes the comrade by
      continue;
    }
    CPlayerPose victimPose;
    victimPose.InitFromPlayer(*victim);
    const CMatVector3 b = hit.m_position - muzzle;
    bool critical = false;
    // A hit is critical if its ray passes within 0.5 of one of the part points 0 to 3, not
    // necessarily that of the zone hit. With the point 100 away, a tangent of 0.004 misses by 0.4
    // and counts, while 0.006 misses by 0.6 and does not. Points behind the muzzle are left out.
    for (int32_t part = 0; part < 4 && !critical; ++part) {
      const CMatVector3 a = victimPose.GetBodyPartPoint(part) - muzzle;
      const float along = a.Dot(b);
      // |a| tan(angle) = |a| |a x b| / (a . b): the miss distance of the part point from the ray.
      critical = along > 0.0f && a.Length() * CMatVector3::Cross(a, b).Length() < 0.5f * along;
    }
    // Critical hits double the damage; others vary between 0.9 and 1.1 times, or stay at 1.0
    // without a generator.
    damage *= critical ? 2.0f : 0.9f + 0.2f * static_cast<float>(random ? random->NextUnit() : 0.5);
    auto entry = std::find_if(soldiers.begin(), soldiers.end(),
                              [idWord](const CShotSoldierEntry& e) { return e.idWord == idWord; });
    if (entry == soldiers.end()) {
      soldiers.push_back({idWord, damage, critical});
    } else {
      entry->damage += damage;
      entry->critical = entry->critical || critical;
    }
    ++i;
  }
  bool hitSomething = false;
  for (const CShotSoldierEntry& entry : soldiers) {
    CPlayer* victim = m_level.GetPlayer(static_cast<int32_t>(entry.idWord & 0xFFFFFFu));
    if (!victim) continue;
    static constexpr float kZoneFactors[5] = {1.0f, 0.75f, 0.5f, 0.5f, 0.5f};
    const int32_t zone = static_cast<int32_t>(entry.idWord >> 24);
    const float factor = zone >= 0 && zone <= 4 ? kZoneFactors[zone] : 1.0f;
    // Rounded to the nearest whole number: 30.6 in zone 1 is 22.95 and becomes 23.
    uint32_t amount = SaturateFloatToInt<uint32_t>(std::floor(factor * entry.damage + 0.5f));
    CWorldCharacter& hurt = victim->GetCharacter();
    // Has to be read before the damage is applied, or a soldier felled by this very hit would look
    // as if it had been down already and the kill would not be counted.
    const bool wasDown = (hurt.flags & 2u) != 0;
    // A critical entry may wound: the character's rule rolls bleeding and injury only with the flag in.
    uint32_t flags = entry.critical ? uint32_t(kCriticalHitFlag) : 0u;
    victim->TakeDamage(m_level, zone, amount, flags, rounds.armorFactor, m_player.GetId(), false,
                       rounds.damageType);
    LearnOfEachOther(*victim);
    // Set again so that the record carries the critical bit whatever TakeDamage left in the flags.
    if (entry.critical) flags |= kCriticalHitFlag;
    auto record =
        std::find_if(m_damageRecords.begin(), m_damageRecords.end(),
                     [victim](const CAttackDamageRecord& r) { return r.characterId == victim->GetId(); });
    // One record per soldier, shared by all zones and by the later shots of the attack.
    if (record == m_damageRecords.end()) {
      m_damageRecords.push_back({victim->GetId(), static_cast<float>(amount), static_cast<int32_t>(flags)});
    } else {
      record->damage += static_cast<float>(amount);
      record->flags |= static_cast<int32_t>(flags);
    }
    hitSomething = true;
    if (zone == 0) character.statistics.Add(kCounterHeadHits, 1);
    if (entry.critical) character.statistics.Add(kCounterCriticalHits, 1);
    // Gives this zone's hits the absorbed surface for the impacts below. The shot still counts as
    // a hit, but the kill steps are skipped.
    if (amount == 0) {
      for (CPskRaycastHit& hit : hits)
        if (hit.m_hit && hit.m_userObject &&
            static_cast<uint32_t>(hit.m_userObject->m_userId) == entry.idWord &&
            hit.m_shapeGroup == kShapeGroupSoldier)
          hit.m_materialId = kSurfaceAbsorbed;
      continue;
    }
    // Health is rounded, so 0.4 counts as down and 0.5 as standing; ApplyHitReports uses the same
    // rule.
    if (std::floor(hurt.health + 0.5f) > 0.0f) continue;
    const int32_t relation = GetSideRelation(m_player.GetSide(), victim->GetSide());
    // The damage counters also grow with hits on a soldier already down; the kill itself is
    // counted once, below.
    if (relation == 2) character.statistics.Add(kCounterHostileKillDamage, SaturateToInt<int32_t>(amount));
    if (relation == 0) character.statistics.Add(kCounterAlliedKillDamage, SaturateToInt<int32_t>(amount));
    if (!wasDown) {
      m_level.NotifyKill(&m_player, victim, entry.critical ? 1 : 0);
      PostShooterEvent(queue, entry.critical ? 19 : 18, 0.2f);
      if (relation == 2) character.statistics.Add(kCounterHostileKills, 1);
    }
    CPlayerPose victimPose;
    victimPose.InitFromPlayer(*victim);
    CMatVector3 push = victimPose.GetBodyPartPoint(zone) - muzzle;
    const float length = push.Length();
    if (length > 0.0f) push = push * (1.0f / length);
    // Between 120000 and just under 170000; a remainder of 500 gives 145000. This draw leaves the
    // level's generator untouched.
    const float strength = 120000.0f + 50000.0f * static_cast<float>(::Win32::rand() % 1000) * 0.001f;
    victim->RecordHitImpulse(push * strength, zone);
  }
  for (const CShotVehicleEntry& entry : vehicles) {
    CVehicle* vehicle = m_level.GetVehicle(static_cast<int32_t>(entry.idWord & 0xFFFFFFu));
    if (!vehicle) continue;
    vehicle->TakeDamage(m_player.GetId(), SaturateFloatToInt<int32_t>(entry.damage), rounds.damageType);
    hitSomething = true;
  }
  for (const CPskRaycastHit& hit : hits)
    if (hit.m_hit)
      CCombatItemBulletImpact::Create(m_level, m_player.GetSide(), m_player.GetId(), noiseFactor < 1.0f,
                                      hit.m_position, hit.m_materialId, hit.m_normal);
  // A miss posts event 12 with a delay of 0.7 s, and a hit by a later shot takes it back. Only
  // soldiers and vehicles count as hit here.
  if (hitSomething) {
    queue.CancelEvent12();
    character.statistics.Add(kCounterShotsHit, 1);
  } else if (m_missComment == 1) {
    PostShooterEvent(queue, 12, 0.7f);
  }
}

void CPlayerActionAttack::LearnOfEachOther(CPlayer& victim) {
  const CPerceptionResult seen{100.0f, PERCEIVED_SEEN};
  if (CPlayerPerception* perception = victim.GetPerception())
    perception->GetKnowledge().UpdatePlayer(CKnowledgePlayer(victim.GetId(), m_player, seen));
  if (CPlayerPerception* perception = m_player.GetPerception())
    perception->GetKnowledge().UpdatePlayer(CKnowledgePlayer(m_player.GetId(), victim, seen));
}

// Damage is held back while a soldier stands and shots remain: hits of 10, 12 and 8 in a burst of
// 3 arrive as one report of 30. Setting the sum to 0 prevents a second report, while the record
// stays for TraceBullets to find again.
void CPlayerActionAttack::ApplyHitReports() {
  for (CAttackDamageRecord& record : m_damageRecords) {
    CPlayer* soldier = m_level.GetPlayer(record.characterId);
    if (!soldier) continue;
    // A soldier still standing hears of the burst at its end.
    if (std::floor(soldier->GetCharacter().health + 0.5f) > 0.0f && m_shotsLeft > 0) continue;
    if (record.damage == 0.0f) continue;
    soldier->ReportDamage(SaturateFloatToInt<uint32_t>(record.damage), static_cast<uint32_t>(record.flags));
    record.damage = 0.0f;
  }
}

}  // namespace Logic::BK
