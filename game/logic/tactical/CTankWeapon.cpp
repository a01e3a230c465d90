/*
 * Runs a tank gun as a state machine that Update advances by at most one state per call: aim,
 * delay, fire, reload, then aim again. Aiming holds a soldier's id and follows him, but from the
 * delay on only the point stored when the turret lined up counts, so the shell goes where he
 * stood. One timer serves three states, adding up lost-sight time while aiming and counting down
 * in delay and reload, so each change of state must leave it fit for the next.
 */
#include "game/logic/tactical/CTankWeapon.h"

#include <cmath>
#include <vector>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemGrenade.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/Trajectory.h"

namespace Logic::BK {

namespace TankWeaponDetail {
constexpr int kTankTestedPoints[8] = {0, 3, 4, 6, 7, 8, 10, 11};

CMatVector3 TankHorizontalToward(const CMatVector3& from, const CMatVector3& to) {
  CMatVector3 d(to.x - from.x, 0.0f, to.z - from.z);
  const float length = d.Length();
  // A target straight above or below has no horizontal direction; the fixed axis avoids dividing
  // by zero.
  return length > 0.0f ? d * (1.0f / length) : CMatVector3(1, 0, 0);
}

// How many of the soldier's tested body points the muzzle sees; stops at the first when asked.
int TankVisiblePoints(const CPlayer& soldier, const CMatVector3& muzzle, bool firstOnly) {
  CPlayerPose pose;
  pose.InitFromPlayer(soldier);
  int seen = 0;
  for (int point : kTankTestedPoints) {
    if (!CRaycast::IsLineFree(pose.GetBodyPoint(point, false), CRaycast::RAY_FIRE, muzzle, soldier.GetId(),
                              -1, CRaycast::kSenderNone))
      continue;
    ++seen;
    if (firstOnly) break;
  }
  return seen;
}
}  // namespace TankWeaponDetail

CTankWeapon::CTankWeapon(const CMatVector3& tankPosition, float yaw)
    : m_turretPosition(tankPosition + CMatVector3(0.0f, -0.5f, 0.0f)), m_turretYaw(yaw) {}

// The direction must have unit length, or the muzzle would not sit 60 units out from the turret.
CMatVector3 CTankWeapon::GetMuzzlePoint(const CMatVector3& direction) const {
  return m_turretPosition + CMatVector3(0.0f, 17.0f, 0.0f) + direction * 60.0f;
}

int32_t CTankWeapon::SelectTarget(CCombat& level) const {
  std::vector<CPlayer*> list;
  level.GetPlayersByRelation(list, m_side, 2);
  float best = 0.0f;
  int32_t chosen = -1;
  for (CPlayer* soldier : list) {
    const float d = (soldier->GetPosition() - m_turretPosition).Length();
    if (!(d > kMinRange && d < kMaxRange) || (soldier->GetCharacter().flags & CHARFLAG_DYING)) continue;
    const CMatVector3 muzzle =
        GetMuzzlePoint(TankWeaponDetail::TankHorizontalToward(m_turretPosition, soldier->GetPosition()));
    // Visible points are weighed against distance: 8 points at 400 score 0.2, while 3 points at
    // 120 score 0.25 and win. A soldier with no visible point scores 0 and cannot beat the
    // starting best, so -1 comes back when nobody is seen.
    const float score =
        10.0f * static_cast<float>(TankWeaponDetail::TankVisiblePoints(*soldier, muzzle, false)) / d;
    if (score > best) {
      best = score;
      chosen = soldier->GetId();
    }
  }
  return chosen;
}

void CTankWeapon::Fire(CCombat& level) {
  const CMatVector3 muzzle = GetMuzzlePoint(CMatVector3(std::cos(m_turretYaw), 0.0f, std::sin(m_turretYaw)));
  CMatVector3 v;
  // A solution that does not rise is refused as well; the gun then returns to aiming without
  // spending a reload.
  if (!TryComputeBallisticVelocity(muzzle, m_targetPoint, kElevation, v) || !(v.y > 0.0f)) {
    m_state = TANKGUN_AIM;
    return;
  }
  CCombatItemGrenade* shell = CCombatItemGrenade::Create(level, GRENADE_LAUNCHER, m_side, -1, -1, muzzle);
  shell->SetLaunchVector(v * 600.0f);
  m_timer = kReloadSeconds;
  m_state = TANKGUN_RELOAD;
}

void CTankWeapon::Update(CCombat& level, float dt) {
  switch (m_state) {
    case TANKGUN_AIM: {
      if (m_targetId == -1) m_targetId = SelectTarget(level);
      CPlayer* s = level.GetPlayer(m_targetId);
      if (!s) {
        m_targetId = -1;
        return;
      }
      bool visible = false;
      const float d = (s->GetPosition() - m_turretPosition).Length();
      if (d > kMinRange && d < kMaxRange) {
        const CMatVector3 muzzle =
            GetMuzzlePoint(TankWeaponDetail::TankHorizontalToward(m_turretPosition, s->GetPosition()));
        visible = TankWeaponDetail::TankVisiblePoints(*s, muzzle, true) > 0;
        if (visible) m_timer = 0.0f;
      }
      // Out of range counts as out of sight. Until the time runs out the turret keeps turning
      // toward the hidden soldier and can still finish its aim on him.
      if (!visible) {
        m_timer += dt;
        if (m_timer > kLostSightSeconds) {
          m_targetId = -1;
          return;
        }
      }
      const CMatVector3 to = s->GetPosition() - m_turretPosition;
      constexpr float kTwoPi = 6.2831853f;
      const float x = std::atan2(to.z, to.x) - m_turretYaw;
      // Wraps the difference into -pi to pi so the turret takes the shorter way: yaw 3.0 and
      // bearing -3.0 give x = -6.0, floor(-0.455) = -1, and so +0.283.
      const float diff = x - kTwoPi * std::floor(x / kTwoPi + 0.5f);
      if (std::fabs(diff) > kAimTolerance) {
        m_turretYaw += (diff > 0.0f ? 1.0f : -1.0f) * kTurnRate * dt;
        return;
      }
      // The id is dropped here so that the next aiming phase selects afresh.
      m_targetId = -1;
      m_targetPoint = s->GetPosition();
      m_timer = kAimDelay;
      m_state = TANKGUN_DELAY;
      return;
    }
    case TANKGUN_DELAY: {
      m_timer -= dt;
      if (!(m_timer < 0.0f)) return;
      const CMatVector3 muzzle =
          GetMuzzlePoint(CMatVector3(std::cos(m_turretYaw), 0.0f, std::sin(m_turretYaw)));
      CMatVector3 v;
      // Without a solution (the target beyond the arc's reach) the gun searches again.
      const bool solved = TryComputeBallisticVelocity(muzzle, m_targetPoint, kElevation, v);
      m_state = solved && v.y > 0.0f ? TANKGUN_FIRE : TANKGUN_AIM;
      return;
    }
    case TANKGUN_FIRE:
      Fire(level);
      return;
    case TANKGUN_RELOAD:
      m_timer -= dt;
      if (m_timer < 0.0f) m_state = TANKGUN_AIM;
      return;
    // Passes to the dead state, which the default branch leaves untouched, so the gun stays idle
    // until SetState changes it.
    case TANKGUN_DESTROYED:
      m_state = TANKGUN_DEAD;
      return;
    default:
      return;
  }
}

}  // namespace Logic::BK
