/*
 * Carries out a close combat blow against a soldier or a vehicle. Start checks the target and
 * queues the approach, the turn and, if needed, an upright stance. Update checks the target again
 * on each call, waits for m_done and then lands the blow. A soldier is hit through Strike, which
 * also records the push, the mutual sighting and the statistics, while a vehicle just takes
 * damage. GetMeleeDamage supplies the amount in both cases.
 */
#include "game/logic/tactical/CPlayerActionMeleeAttack.h"

#include <algorithm>
#include <cmath>

#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerActionIntercept.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerListener.h"
#include "game/logic/tactical/CVehicle.h"
#include "platform/win32/WinCrt.h"

namespace Logic::BK {

namespace {

constexpr float kMeleeReach = 30.0f;
constexpr int32_t kMeleeWeaponClass = 3;
constexpr int32_t kMeleeWholeBody = 5;
constexpr int32_t kMeleeUnalerted = 1;

bool MeleeSoldierUp(const CPlayer& p) {
  return p.IsActive() && (p.GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD)) == 0;
}

}  // namespace

// A third of strength, plus the damage of a weapon of the melee class, is scaled by the attacker's
// traits, which multiply when both are present. With strength 60, a weapon of 10 and trait 14 this
// gives 20 + 10 = 30, then 36; an unalerted target makes it 108, and trait 27 on the target cuts
// that to 86 after truncation. The caller's flags are overwritten, and a null target skips both
// target steps.
int32_t GetMeleeDamage(const CPlayer& attacker, const CPlayer* target, uint32_t& flags) {
  const CWorldCharacter& c = attacker.GetCharacter();
  float d = static_cast<float>(c.GetEffectiveValue(CHARVAL_STRENGTH)) / 3.0f;
  if (const CItemDescription* w = c.inventory.GetWeapon();
      w && w->GetWeapon().weaponClass == kMeleeWeaponClass)
    d += static_cast<float>(w->GetWeapon().damage);
  if (c.HasTrait(14)) d *= 1.2f;
  if (c.HasTrait(15)) d *= 1.4f;
  flags = 0;
  if (target && target->GetAlertLevel() == kMeleeUnalerted) {
    d *= 3.0f;
    flags |= CPlayerActionMeleeAttack::kSneakHitFlag;
  }
  int32_t damage = static_cast<int32_t>(d);
  if (target && target->GetCharacter().HasTrait(27))
    damage = static_cast<int32_t>(static_cast<float>(damage) * 0.8f);
  return std::max(0, damage);
}

CPlayerActionMeleeAttack::CPlayerActionMeleeAttack(CCombat& level, CPlayer& player, int32_t target,
                                                   int32_t kind, bool repeat)
    : CPlayerAction(level, player, 1.0f, ACTION_ATTACK), m_target(target), m_kind(kind), m_repeat(repeat) {}

// Start and Update both ask this, so a target that drops out in between ends the order. An unknown
// kind is refused, which lets the else branches of both methods treat the target as a vehicle and
// use its pointer without a null test.
bool CPlayerActionMeleeAttack::TargetQualifies() const {
  if (m_kind == kTargetSoldier) {
    const CPlayer* p = m_level.GetPlayer(m_target);
    return p && MeleeSoldierUp(*p);
  }
  if (m_kind == kTargetVehicle) {
    const CVehicle* v = m_level.GetVehicle(m_target);
    return v && v->IsAttackable() && v->GetHealth() >= 1;
  }
  return false;
}

int32_t CPlayerActionMeleeAttack::Start(CCharacterEventQueue&) {
  if (!TargetQualifies()) return ACTION_FAILED;
  // The soldier is passed by id, so the turn can look up its current position; the vehicle's
  // position is read once here and stays fixed for both steps.
  if (m_kind == kTargetSoldier) {
    PushPreStep(new CPlayerActionIntercept(m_level, m_player, m_target, 0, 10.0f));
    PushPreStep(new CPlayerActionRotateTo(m_level, m_player, m_target));
  } else {
    const CMatVector3 at = m_level.GetVehicle(m_target)->GetPosition();
    PushPreStep(new CPlayerActionGoto(m_level, m_player, at, 0, 10.0f));
    PushPreStep(new CPlayerActionRotateTo(m_level, m_player, at));
  }
  if (m_player.GetStance() < STANCE_UPRIGHT)
    PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_UPRIGHT));
  return ACTION_RUNNING;
}

int32_t CPlayerActionMeleeAttack::Update(float, CCharacterEventQueue& queue, const CListeners& listeners) {
  if (!TargetQualifies()) return ACTION_FAILED;
  NotifyListeners(listeners);
  if (!m_done) return ACTION_RUNNING;
  CPlayer* soldier = m_kind == kTargetSoldier ? m_level.GetPlayer(m_target) : nullptr;
  // The soldier may have moved since the approach, so reach is measured at the moment of the blow,
  // before listeners or target are touched. Vehicles get no such test.
  if (soldier && CMatVector3::Distance(soldier->GetPosition(), m_player.GetPosition()) > kMeleeReach)
    return ACTION_FAILED;
  for (CPlayerListener* l : listeners)
    if (l) l->OnOutOfAmmunition();
  if (soldier) {
    Strike(*soldier);
  } else {
    uint32_t flags = 0;
    m_level.GetVehicle(m_target)->TakeDamage(m_player.GetId(), GetMeleeDamage(m_player, nullptr, flags), 0);
  }
  // A repeated attack resets and keeps running, so it does not end with ACTION_FINISHED but with
  // ACTION_FAILED from the checks above, or by being cancelled.
  if (!m_repeat) return ACTION_FINISHED;
  Reset(queue);
  return ACTION_RUNNING;
}

void CPlayerActionMeleeAttack::Strike(CPlayer& target) {
  uint32_t flags = 0;
  const int32_t blow = GetMeleeDamage(m_player, &target, flags);
  const bool sneak = (flags & kSneakHitFlag) != 0;
  uint32_t damage = static_cast<uint32_t>(blow);
  target.TakeDamage(m_level, kMeleeWholeBody, damage, flags, 0.0f, m_player.GetId(), true, 0);
  // The aim is raised by 5 so that the push also lifts the target. The length test avoids a
  // division by zero, and the random factor puts the strength between 50000 and 99950; a remainder
  // of 500 gives 75000.
  CMatVector3 push = target.GetPosition() + CMatVector3(0.0f, 5.0f, 0.0f) - m_player.GetPosition();
  if (push.Length() > 0.0f) push *= 1.0f / push.Length();
  const float strength = 50000.0f + 50000.0f * static_cast<float>(::Win32::rand() % 1000) * 0.001f;
  target.RecordHitImpulse(push * strength, kMeleeWholeBody);
  const CPerceptionResult seen{100.0f, PERCEIVED_SEEN};
  if (CPlayerPerception* perception = target.GetPerception())
    perception->GetKnowledge().UpdatePlayer(CKnowledgePlayer(target.GetId(), m_player, seen));
  if (CPlayerPerception* perception = m_player.GetPerception())
    perception->GetKnowledge().UpdatePlayer(CKnowledgePlayer(m_player.GetId(), target, seen));
  CWorldCharacterStatistics& stats = m_player.GetCharacter().statistics;
  stats.Add(0, 1);
  const int32_t relation = GetSideRelation(m_player.GetSide(), target.GetSide());
  if (relation == 2) {
    stats.Add(12, blow);
    // The points are read after TakeDamage, so the effect of this blow counts. Only relation 2 can
    // add to 11 and 37; relation 0 just has its damage summed under 13.
    if (target.GetCharacter().GetRoundedPoints(0) <= 0) {
      stats.Add(11, 1);
      stats.Add(37, 1);
    }
  } else if (relation == 0) {
    stats.Add(13, blow);
  }
  if (sneak) stats.Add(10, 1);
}

void CPlayerActionMeleeAttack::Notify(CPlayerListener& listener) {
  const CPlayer* target = m_kind == kTargetSoldier ? m_level.GetPlayer(m_target) : nullptr;
  // A vehicle, or a soldier no longer found, is reported with the stance value 2.
  listener.OnMeleeAttack(target ? target->GetStance() : 2);
}

}  // namespace Logic::BK
