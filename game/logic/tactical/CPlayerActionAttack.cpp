#include "game/logic/tactical/CPlayerActionAttack.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CItemDescription.h"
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
                                       float, CCharacterEventQueue&, bool&) {
  using namespace AttackDetail;
  CWorldCharacter& character = m_player.GetCharacter();
  character.statistics.Add(kCounterShotsFired, 1);
  const CItemDescription* weapon = character.inventory.GetWeapon();
  const CItemDescription* ammunition = character.inventory.GetItemInSlot(SLOT_AMMUNITION, 0);
  std::vector<CPskRaycastHit> hits;
  TraceProjectiles(direction, pose, hits, line, *weapon, ammunition->GetAmmunition().projectiles);
}

void CPlayerActionAttack::ApplyHitReports() {}

}  // namespace Logic::BK
