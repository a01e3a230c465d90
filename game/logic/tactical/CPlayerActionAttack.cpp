#include "game/logic/tactical/CPlayerActionAttack.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/CPskActor.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/SideRelation.h"
#include "platform/win32/WinCrt.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionAim.h"
#include "game/logic/tactical/CPlayerActionJamming.h"
#include "game/logic/tactical/CPlayerActionReload.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CShotSpread.h"
#include "game/logic/tactical/CTargetChoice.h"

namespace Logic::BK {

namespace AttackDetail {
constexpr int32_t kShotNoiseKind = 5;
constexpr int32_t kCaliberRocket = 14;
constexpr int32_t kCaliberGrenade = 15;
constexpr int32_t kCounterShotsFired = 7;
constexpr int32_t kCounterShotsHit = 8;
constexpr int32_t kCounterHeadHits = 9;
constexpr int32_t kCounterCriticalHits = 10;
constexpr int32_t kCounterHostileKills = 11;
constexpr int32_t kCounterHostileKillDamage = 12;
constexpr int32_t kCounterAlliedKillDamage = 13;
}  // namespace AttackDetail

CPlayerActionAttack::CPlayerActionAttack(CCombat& level, CPlayer& player, const CMatVector3& point,
                                         int32_t missComment)
    : CPlayerAction(level, player, 3600.0f, ACTION_ATTACK), m_missComment(missComment), m_point(point) {
  m_damageRecords.reserve(16);
  PrepareBurst();
}

bool CPlayerActionAttack::PrepareBurst() {
  const CWorldCharacter& character = m_player.GetCharacter();
  const CItemStack& loadedStack = character.inventory.GetSlotStack(SLOT_AMMUNITION, 0);
  const uint32_t loaded = loadedStack.IsEmpty() || loadedStack.count < 0 ? 0u : static_cast<uint32_t>(loadedStack.count);
  uint32_t shots = 0;
  if (loaded >= 1) {
    shots = 1;
    if (const CItemDescription* weapon = character.inventory.GetWeapon()) {
      const SWeaponData& w = weapon->GetWeapon();
      if (character.fireMode == 1 && w.burst != 0) shots = std::min(static_cast<uint32_t>(std::max(w.burst, 0)), loaded);
      if (character.fireMode == 2) shots = std::min(static_cast<uint32_t>(std::max(w.autoFire, 0)), loaded);
    }
  }
  m_shotsInAttack = shots;
  m_shotsLeft = shots;
  return shots != 0;
}

int32_t CPlayerActionAttack::Start(CCharacterEventQueue&) {
  if (m_shotsInAttack == 0) PushPreStep(new CPlayerActionReload(m_level, m_player));
  PushPreStep(new CPlayerActionAim(m_level, m_player, m_point));
  return ACTION_RUNNING;
}

int32_t CPlayerActionAttack::Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) {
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
  if (m_shotsLeft == 0) return ACTION_FINISHED;
  m_nextShotTimer -= dt;
  while (m_nextShotTimer <= 0.0f && m_shotsLeft > 0) {
    if (!Fire(queue)) return ACTION_FAILED;
    NotifyListeners(listeners);
    ApplyHitReports();
  }
  return ACTION_RUNNING;
}

void CPlayerActionAttack::Notify(CPlayerListener& listener) {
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
  const float spread = GetSpread(pose, shot, character);
  if (spread < 0.0f) return false;
  const CItemDescription* weapon = inventory.GetWeapon();
  if (weapon) weaponStack.condition = static_cast<int16_t>(std::max(0, weaponStack.condition - 1));
  const int32_t loadedKind = ammunition->GetKind();
  if (loadedKind == ITEM_KIND_AMMUNITION || loadedKind == ITEM_KIND_CONSUMABLE || loadedKind == ITEM_KIND_COLLECTIBLE) {
    inventory.UsePiece(SLOT_AMMUNITION, 0);
  }
  --m_shotsLeft;
  const CMatVector3 direction = GetShotDirection(pose, m_point, spread);
  float noiseFactor = 1.0f;
  const CItemDescription* attachment = inventory.GetItemInSlot(SLOT_ATTACHMENT, 0);
  if (attachment && attachment->GetKind() == ITEM_KIND_WEAPON_ATTACHMENT)
    noiseFactor = std::max(0.0f, 1.0f - static_cast<float>(attachment->GetWeaponAttachment().silencing) * 0.01f);
  AddNoise(m_player, kShotNoiseKind, noiseFactor);
  const int32_t caliber = ammunition->GetAmmunition().caliber;
  if (caliber != kCaliberRocket && caliber != kCaliberGrenade && weapon) {
    bool ownBody = false;
    TraceBullets(pose, line, direction, noiseFactor, queue, ownBody);
    if (ownBody) return false;
  }
  const int32_t rpm = weapon ? weapon->GetWeapon().rpm : 0;
  m_nextShotTimer += 60.0f / static_cast<float>(rpm > 0 ? rpm : 600);
  return true;
}

void CPlayerActionAttack::TraceBullets(const CAttackerPose& pose, int32_t line, const CMatVector3& direction,
                                       float, CCharacterEventQueue& queue, bool& ownBody) {
  using namespace AttackDetail;
  CWorldCharacter& character = m_player.GetCharacter();
  character.statistics.Add(kCounterShotsFired, 1);
  const CItemDescription* weapon = character.inventory.GetWeapon();
  const CItemDescription* ammunition = character.inventory.GetItemInSlot(SLOT_AMMUNITION, 0);
  const SAmmunitionData& rounds = ammunition->GetAmmunition();
  const int32_t projectiles = std::max(1, rounds.projectiles);
  std::vector<CPskRaycastHit> hits;
  TraceProjectiles(direction, pose, hits, line, *weapon, projectiles);
  const CMatVector3 muzzle = pose.GetBodyPoint(CPlayerPose::kPointWeapon, true);
  const float fullRange = character.GetDerivedValue(8, nullptr) * 10.0f;
  CBaseRandom* random = m_level.GetRandom();
  struct CShotSoldierEntry {
    uint32_t idWord;
    float damage;
    bool critical;
  };
  std::vector<CShotSoldierEntry> soldiers;
  for (const CPskRaycastHit& hit : hits) {
    if (!hit.m_hit || !hit.m_userObject || hit.m_shapeGroup != 3) continue;
    const uint32_t idWord = static_cast<uint32_t>(hit.m_userObject->m_userId);
    const int32_t victimId = static_cast<int32_t>(idWord & 0xFFFFFFu);
    if (victimId == m_player.GetId()) {
      ownBody = true;
      return;
    }
    const CPlayer* victim = m_level.GetPlayer(victimId);
    if (!victim) continue;
    const int32_t side = victim->GetSide();
    if (side != 0 && side == m_player.GetSide() && random && random->NextUnit() < 0.2) continue;
    float damage = static_cast<float>(weapon->GetWeapon().damage) / static_cast<float>(projectiles) *
                   std::max(0.0f, 1.0f - std::max(0.0f, hit.m_distance / fullRange - 1.0f));
    CPlayerPose victimPose;
    victimPose.InitFromPlayer(*victim);
    const CMatVector3 b = hit.m_position - muzzle;
    bool critical = false;
    for (int32_t part = 0; part < 4 && !critical; ++part) {
      const CMatVector3 a = victimPose.GetBodyPartPoint(part) - muzzle;
      const float along = a.Dot(b);
      // |a| tan(angle) = |a| |a x b| / (a . b): the miss distance of the part point from the ray.
      critical = along > 0.0f && a.Length() * CMatVector3::Cross(a, b).Length() < 0.5f * along;
    }
    damage *= critical ? 2.0f : 0.9f + 0.2f * static_cast<float>(random ? random->NextUnit() : 0.5);
    auto entry = std::find_if(soldiers.begin(), soldiers.end(),
                              [idWord](const CShotSoldierEntry& e) { return e.idWord == idWord; });
    if (entry == soldiers.end()) {
      soldiers.push_back({idWord, damage, critical});
    } else {
      entry->damage += damage;
      entry->critical = entry->critical || critical;
    }
  }
  bool hitSomething = false;
  for (const CShotSoldierEntry& entry : soldiers) {
    CPlayer* victim = m_level.GetPlayer(static_cast<int32_t>(entry.idWord & 0xFFFFFFu));
    if (!victim) continue;
    static constexpr float kZoneFactors[5] = {1.0f, 0.75f, 0.5f, 0.5f, 0.5f};
    const int32_t zone = static_cast<int32_t>(entry.idWord >> 24);
    const float factor = zone >= 0 && zone <= 4 ? kZoneFactors[zone] : 1.0f;
    uint32_t amount = static_cast<uint32_t>(std::floor(factor * entry.damage + 0.5f));
    CWorldCharacter& hurt = victim->GetCharacter();
    const bool wasDown = (hurt.flags & 2u) != 0;
    uint32_t flags = 0;
    hurt.TakeDamage(zone, amount, flags, rounds.armorFactor, rounds.damageType);
    if (entry.critical) flags |= kCriticalHitFlag;
    auto record = std::find_if(m_damageRecords.begin(), m_damageRecords.end(), [victim](const CAttackDamageRecord& r) {
      return r.characterId == victim->GetId();
    });
    if (record == m_damageRecords.end()) {
      m_damageRecords.push_back({victim->GetId(), static_cast<float>(amount), static_cast<int32_t>(flags)});
    } else {
      record->damage += static_cast<float>(amount);
      record->flags |= static_cast<int32_t>(flags);
    }
    hitSomething = true;
    if (zone == 0) character.statistics.Add(kCounterHeadHits, 1);
    if (entry.critical) character.statistics.Add(kCounterCriticalHits, 1);
    if (amount == 0 || std::floor(hurt.health + 0.5f) > 0.0f) continue;
    const int32_t relation = GetSideRelation(m_player.GetSide(), victim->GetSide());
    if (relation == 2) character.statistics.Add(kCounterHostileKillDamage, static_cast<int32_t>(amount));
    if (relation == 0) character.statistics.Add(kCounterAlliedKillDamage, static_cast<int32_t>(amount));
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
    const float strength = 120000.0f + 50000.0f * static_cast<float>(::Win32::rand() % 1000) * 0.001f;
    victim->RecordHitImpulse(push * strength, zone);
  }
  if (hitSomething) {
    queue.CancelEvent12();
    character.statistics.Add(kCounterShotsHit, 1);
  } else if (m_missComment == 1) {
    PostShooterEvent(queue, 12, 0.7f);
  }
}

void CPlayerActionAttack::ApplyHitReports() {}

}  // namespace Logic::BK
