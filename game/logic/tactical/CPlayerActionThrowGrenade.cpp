/*
 * Carries a hand grenade from the order to its flight. The constructor fixes whether the throw is
 * far and takes its times from that and the stance; Start queues the walk, the turn and any
 * armament change; Update counts down to Release, which aims the arc, spends the charge and
 * creates the grenade. Once m_released is set, neither Update nor Reset can throw a second time.
 * The hand is checked in Start and again in Release, because the steps between them take time.
 */
#include "game/logic/tactical/CPlayerActionThrowGrenade.h"

#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/Trajectory.h"

namespace Logic::BK {

namespace ThrowGrenadeDetail {
constexpr int32_t kHandGrenade = 1;

// Returns null for an empty hand or any other item. The kind is tested before GetItem() is read,
// so the order of the conditions matters.
const CItemDescription* ThrowHandGrenade(const CPlayer& player) {
  const CItemDescription* item = player.GetCharacter().inventory.GetEquippedItem();
  return item && item->GetKind() == ITEM_KIND_ITEM && item->GetItem().itemKind == kHandGrenade ? item
                                                                                               : nullptr;
}
}  // namespace ThrowGrenadeDetail

// Measures the straight distance, height included; exactly 100 already counts as far.
bool IsFarThrow(const CMatVector3& throwPosition, const CMatVector3& target) {
  return (target - throwPosition).Length() >= 100.0f;
}

// From stance 3 up the distance makes no difference. Each duration here is longer than the
// matching release delay, for example 1.23 against 1.2 for a near throw.
float GetThrowDuration(int32_t stance, bool far) {
  if (stance >= 3) return 1.5f;
  return far ? 1.83f : 1.23f;
}

float GetThrowReleaseDelay(int32_t stance, bool far) {
  if (stance >= 3) return 1.4f;
  if (stance == 2) return far ? 1.4f : 1.2f;
  return far ? 1.3f : 1.2f;
}

// m_releaseTimer reads m_far, which works because m_far is declared first and members are
// initialised in declaration order.
CPlayerActionThrowGrenade::CPlayerActionThrowGrenade(CCombat& level, CPlayer& player,
                                                     const CMatVector3& throwerPosition,
                                                     const CMatVector3& target, float elevation)
    : CPlayerAction(level, player, 1.0f, ACTION_THROW_GRENADE),
      m_far(IsFarThrow(throwerPosition, target) ? 1 : 0),
      m_throwerPosition(throwerPosition),
      m_target(target),
      m_elevation(elevation),
      m_releaseTimer(GetThrowReleaseDelay(player.GetStance(), m_far != 0)) {
  // Replaces the 1.0 handed to the base class, which is built before m_far is known.
  m_duration = GetThrowDuration(player.GetStance(), m_far != 0);
}

int32_t CPlayerActionThrowGrenade::Start(CCharacterEventQueue&) {
  if (!ThrowGrenadeDetail::ThrowHandGrenade(m_player)) return ACTION_FAILED;
  PushPreStep(new CPlayerActionGoto(m_level, m_player, m_throwerPosition, 0, 1.5f));
  PushPreStep(new CPlayerActionRotateTo(m_level, m_player, m_target));
  // With armament 0 the soldier changes to 1 for the throw and back to 0 afterwards; any other
  // armament stays as it is.
  if (m_player.GetArmamentValue() == 0) {
    PushPreStep(new CPlayerActionChangeArmament(m_level, m_player, 1));
    PushPostStep(new CPlayerActionChangeArmament(m_level, m_player, 0));
  }
  return ACTION_RUNNING;
}

// Everything that can fail comes before the grenade is created, and the arc is tested before the
// charge is taken, so an unreachable target costs nothing.
bool CPlayerActionThrowGrenade::Release() {
  const CItemDescription* item = ThrowGrenadeDetail::ThrowHandGrenade(m_player);
  if (!item) return false;
  CPlayerPose pose;
  pose.InitFromPlayer(m_player);
  pose.SetAimPoint(m_target);
  const CMatVector3 low = pose.GetBodyPoint(CPlayerPose::kPointThrow, false);
  const CMatVector3 high = pose.GetBodyPoint(CPlayerPose::kPointThrow, true);
  // The high point serves only if nothing stands between it and the low one; otherwise the grenade
  // could start on the far side of an obstacle.
  const CMatVector3 start =
      IsLineOfSightClear(high, low, CRaycast::RAY_SAMPLE_LINE, m_player.GetId(), CRaycast::kSenderSoldier)
          ? high
          : low;
  CMatVector3 velocity;
  // An arc that cannot reach the target throws nothing, and the grenade stays in hand.
  if (!TryComputeBallisticVelocity(start, m_target, m_elevation, velocity)) return false;
  // Id and type are copied before the charge is used, so nothing below relies on the item still
  // being in hand.
  const int16_t itemId = item->GetId();
  const int32_t grenadeType = item->GetItem().subType;
  CWorldCharacter& character = m_player.GetCharacter();
  if (!character.inventory.UseItemCharge()) return false;
  const float explosives = static_cast<float>(character.GetEffectiveValue(CHARVAL_EXPLOSIVES));
  // Skill shortens the time left after landing: explosives 70 adds (100 - 70) / 30 = 1 second to
  // the flight, 100 adds none.
  const float fuse = GetFlightTime(start, velocity, m_target) + (100.0f - explosives) / 30.0f;
  CCombatItemGrenade* grenade =
      CCombatItemGrenade::Create(m_level, grenadeType, m_player.GetSide(), m_player.GetId(), itemId, start);
  grenade->SetLaunchVector(velocity * 600.0f);
  grenade->SetFuse(fuse);
  CWorldCharacterStatistics& statistics = character.statistics;
  // Counter 1 grows with every grenade thrown; the switch adds to a second counter for the four
  // types it knows.
  statistics.Add(1, 1);
  switch (grenadeType) {
    case GRENADE_SMOKE:
      statistics.Add(4, 1);
      break;
    case GRENADE_STUN:
      statistics.Add(2, 1);
      break;
    case GRENADE_FRAGMENTATION:
      statistics.Add(3, 1);
      break;
    case GRENADE_TEAR_GAS:
      statistics.Add(5, 1);
      break;
    default:
      break;
  }
  m_released = true;
  return true;
}

int32_t CPlayerActionThrowGrenade::Update(float dt, CCharacterEventQueue&, const CListeners& listeners) {
  NotifyListeners(listeners);
  if (!m_released) {
    m_releaseTimer -= dt;
    // A timer at exactly 0 waits for one more update. A failed release ends the action at once.
    if (m_releaseTimer < 0.0f && !Release()) return ACTION_FAILED;
  }
  return m_done ? ACTION_FINISHED : ACTION_RUNNING;
}

void CPlayerActionThrowGrenade::Reset(CCharacterEventQueue& queue) {
  // The grenade is already gone, so the action is moved to its end instead of starting over and
  // throwing again.
  if (m_released) {
    m_elapsed = m_duration;
    return;
  }
  CPlayerAction::Reset(queue);
  m_releaseTimer = GetThrowReleaseDelay(m_player.GetStance(), m_far != 0);
}

void CPlayerActionThrowGrenade::Notify(CPlayerListener& listener) { listener.OnThrowGrenade(m_far); }

}  // namespace Logic::BK
