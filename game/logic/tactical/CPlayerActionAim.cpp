/*
 * Keeps a soldier turned toward a point, or toward a body part of another soldier, until a
 * computed time has run down. Start queues the turn, and Update fails as soon as the heading is
 * off by more than a small tolerance, so the turn has to be done first. An update with a line of
 * fire lowers the remaining time; without one a second clock runs, which first restores the full
 * time and then ends the aim. Reset puts both clocks back.
 */
#include "game/logic/tactical/CPlayerActionAim.h"

#include <algorithm>
#include <cmath>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

// A base time multiplied by a cadence and a range factor. Stance 0, distance 200, 600 rpm, best
// range 40 and no attachment give (0.1 + 1.0) x 0.632 x 1.0, about 0.70 s. Without a weapon the
// base time is returned as it is.
float ComputeAimTime(int32_t stance, const CWorldCharacter& character, bool targetPresent, float distance) {
  static constexpr float kAimBases[6] = {1.0f, 1.25f, 0.5f, 1.5f, 2.0f, 0.6f};
  // Stances outside the table count as a pose without stance.
  float t = distance * 0.0005f + kAimBases[stance >= 0 && stance <= 5 ? stance : 4];
  const CItemDescription* attachment = character.inventory.GetItemInSlot(SLOT_ATTACHMENT, 0);
  if (attachment && attachment->GetKind() != ITEM_KIND_WEAPON_ATTACHMENT) attachment = nullptr;
  if (attachment && attachment->GetWeaponAttachment().aimTime >= 1)
    t -= t * static_cast<float>(attachment->GetWeaponAttachment().aimTime) * 0.01f;
  const CItemDescription* weapon = character.inventory.GetWeapon();
  if (!weapon) return t;
  const SWeaponData& w = weapon->GetWeapon();
  // A cadence of 0 or less in the data reads as the default 600.
  const float rpm = w.rpm > 0 ? static_cast<float>(w.rpm) : 600.0f;
  // Slow weapons take longer: 60 rpm gives 2.0, 600 rpm about 0.63, and from 960 rpm up the factor
  // stays at 0.5.
  const float cadence = std::clamp(2.0f / std::sqrt(rpm / 60.0f), 0.5f, 3.0f);
  float range = 1.0f;
  // Without a usable best range the distance cannot be weighed.
  if (targetPresent && w.bestRange >= 1.1920929e-7f) {
    // The factor is 1 at half the best range, or at the full best range with an accuracy
    // attachment, and grows to either side: best range 40 and distance 600 give |60 - 20| / 40 + 1
    // = 2.
    float ideal = w.bestRange * 0.5f;
    if (attachment && attachment->GetWeaponAttachment().accuracy >= 1) ideal *= 2.0f;
    range = std::fabs(distance * 0.1f - ideal) / w.bestRange + 1.0f;
  }
  return cadence * range * t;
}

namespace AimDetail {
constexpr float kAimLimit = 1.1920929e-7f;
constexpr float kAimFacingTolerance = 0.034906585f;  // two degrees
constexpr float kAimLostRecompute = 0.6f;
constexpr float kAimLostFail = 2.0f;
}  // namespace AimDetail

CPlayerActionAim::CPlayerActionAim(CCombat& level, CPlayer& player, const CMatVector3& point)
    : CPlayerAction(level, player, 3600.0f, ACTION_AIM), m_point(point) {
  m_aimTimeLeft = GetAimTime();
}

// m_point keeps its default until the first Update reads it from the target's pose.
CPlayerActionAim::CPlayerActionAim(CCombat& level, CPlayer& player, int32_t targetId, int32_t bodyPart)
    : CPlayerAction(level, player, 3600.0f, ACTION_AIM), m_targetId(targetId), m_bodyPart(bodyPart) {
  m_aimTimeLeft = GetAimTime();
}

// A bare point counts as distance 0 without a target, so neither the distance term nor the range
// factor applies to it.
float CPlayerActionAim::GetAimTime() const {
  const CPlayer* target = m_targetId >= 0 ? m_level.GetPlayer(m_targetId) : nullptr;
  const float distance = target ? (target->GetPosition() - m_player.GetPosition()).Length() : 0.0f;
  float t = ComputeAimTime(m_player.GetStance(), m_player.GetCharacter(), target != nullptr, distance);
  const CPlayerAction* current = m_player.GetAction();
  if (current && current->GetType() == ACTION_GUARD &&
      current->GetElapsed() > m_player.GetGuardReadinessTime())
    t *= 0.5f;
  return t;
}

int32_t CPlayerActionAim::Start(CCharacterEventQueue&) {
  if (m_targetId < 0) {
    PushPreStep(new CPlayerActionRotateTo(m_level, m_player, m_point));
  } else {
    if (!m_level.GetPlayer(m_targetId)) return ACTION_FAILED;
    PushPreStep(new CPlayerActionRotateTo(m_level, m_player, m_targetId, m_bodyPart));
  }
  return ACTION_RUNNING;
}

int32_t CPlayerActionAim::FailAim(CCharacterEventQueue& queue) {
  const CMatVector3& at = m_player.GetPosition();
  const float position[3] = {at.x, at.y, at.z};
  CCharacterEvent event;
  InitCharacterEvent(event, 17, position, 0.2f);
  queue.Post(event);
  return ACTION_FAILED;
}

int32_t CPlayerActionAim::Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) {
  using namespace AimDetail;
  const CPlayer* target = nullptr;
  CPlayerPose targetPose;
  if (m_targetId >= 0) {
    target = m_level.GetPlayer(m_targetId);
    if (!target) return ACTION_FAILED;
    targetPose.InitFromPlayer(*target);
    m_point = targetPose.GetBodyPartPoint(m_bodyPart);
  }
  NotifyListeners(listeners);
  const CMatVector3 d = m_point - m_player.GetPosition();
  // A point straight above or below the soldier gives no heading to turn to.
  if (std::sqrt(d.x * d.x + d.z * d.z) < kAimLimit) return ACTION_FAILED;
  const float yaw = WrapAngle(std::atan2(d.z, d.x));
  m_player.SetTargetHeading(yaw);
  if (std::fabs(WrapAngle(m_player.GetHeading() - yaw)) > kAimFacingTolerance) return FailAim(queue);
  bool lineOfFire = target == nullptr;
  if (!lineOfFire) {
    CPlayerPose pose;
    pose.InitFromPlayer(m_player);
    pose.SetAimPoint(m_point);
    float fraction = 0.0f;
    CMatVector3 point;
    int32_t line = 0;
    EvaluateLineOfFire(3, pose, targetPose, m_bodyPart, fraction, point, line);
    lineOfFire = fraction > kAimLimit;
  }
  if (lineOfFire) {
    m_aimTimeLeft -= dt;
    m_lostSightTime = 0.0f;
    return m_aimTimeLeft <= 0.0f ? ACTION_FINISHED : ACTION_RUNNING;
  }
  // With updates of 0.25 s the lost time stands at 0.75 on the fourth, which restores the full aim
  // time, and reaches 2.0 on the eighth, which fails. A shorter loss keeps the progress made.
  if (m_lostSightTime >= kAimLostRecompute) m_aimTimeLeft = GetAimTime();
  m_lostSightTime += dt;
  return m_lostSightTime < kAimLostFail ? ACTION_RUNNING : FailAim(queue);
}

void CPlayerActionAim::Reset(CCharacterEventQueue& queue) {
  m_aimTimeLeft = GetAimTime();
  m_lostSightTime = 0.0f;
  CPlayerAction::Reset(queue);
}

// Gives time back, but no more than a fresh aim would need.
void CPlayerActionAim::Rewind(float dt) { m_aimTimeLeft = std::min(m_aimTimeLeft + dt, GetAimTime()); }

void CPlayerActionAim::Notify(CPlayerListener& listener) { listener.OnIdle(); }

}  // namespace Logic::BK
