/*
 * Deals all the harm of an explosion while the object is being constructed; afterwards Update
 * merely lets it age. Blast gathers the soldiers in the radius, stuns those it can see if the kind
 * asks for it, and hands soldiers and nearby vehicles to DamagePlayer and DamageVehicle. Soldiers
 * lose health by distance and exposure, vehicles by the share of a fan of rays that strikes them.
 * Kills and damage are booked on the owner if the level still finds one.
 */
#include "game/logic/tactical/CCombatItemExplosion.h"

#include "code_shared/base/CMatMath.h"

#include <cmath>

#include "engine/physics/CPskActor.h"
#include "game/logic/CNetwork.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/SideRelation.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerPose.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CVehicle.h"
#include "platform/win32/WinCrt.h"

namespace Logic::BK {

namespace ExplosionDetail {
constexpr int32_t kBlastNoiseKind = 1;
constexpr int32_t kTraitExplosivesAdept = 12;
constexpr int32_t kTraitExplosivesExpert = 13;
constexpr int32_t kTorsoPoint = 3;
constexpr int32_t kWholeBodyZone = 5;
constexpr uint16_t kVehicleGroup = 4;

// v turned about the unit axis by angle (radians).
CMatVector3 ExplosionTurn(const CMatVector3& v, const CMatVector3& axis, float angle) {
  // Rodrigues' rotation formula; an axis that is not of unit length would also scale the result.
  const float c = std::cos(angle), s = std::sin(angle);
  return v * c + CMatVector3::Cross(axis, v) * s + axis * (axis.Dot(v) * (1.0f - c));
}

// Health counts as a whole number: 0.5 rounds to 1 and is alive, 0.4 rounds to 0 and is dead.
int32_t ExplosionRoundedHealth(const CWorldCharacter& c) {
  return static_cast<int32_t>(std::floor(c.health + 0.5f));
}
}  // namespace ExplosionDetail

CCombatItemExplosion::CCombatItemExplosion(CCombat& level, int32_t side, int32_t ownerId,
                                           const CMatVector3& position, float radius, int32_t damage,
                                           int32_t explosionKind)
    : CCombatItem(level, ITEMKIND_EXPLOSION, position, nullptr, ownerId, side, 0.0f, kLifetime),
      m_explosionKind(explosionKind),
      m_radius(radius),
      m_damage(damage) {
  m_effectId = explosionKind;
  m_effectVector = CMatVector3(radius, 0.0f, 0.0f);
  // Blast reads the radius, damage and kind, so it must follow their initialisation. It runs
  // before Create adds the explosion to the level.
  Blast();
  AddNoise(*this, ExplosionDetail::kBlastNoiseKind, 1.0f);
}

CCombatItemExplosion* CCombatItemExplosion::Create(CCombat& level, int32_t side, int32_t ownerId,
                                                   const CMatVector3& position, float radius, int32_t damage,
                                                   int32_t explosionKind) {
  auto* explosion = new CCombatItemExplosion(level, side, ownerId, position, radius, damage, explosionKind);
  level.AddCombatItem(explosion);
  return explosion;
}

bool CCombatItemExplosion::Update(float dt) {
  CCombatItem::Update(dt);
  // With dt 0.5 the life goes from 1 to 0.5 to 0, and the third call returns false.
  if (m_parameter <= 0.0f) return false;
  m_parameter -= dt;
  return true;
}

void CCombatItemExplosion::Blast() {
  // A blast without extent reaches nobody; it also keeps the fall-off below from dividing by zero.
  if (!(m_radius > 0.0f)) return;
  const CMatVector3 centre = m_pose.translation;
  std::vector<CPlayer*> soldiers;
  m_level.QueryPlayersInRadius(centre, m_radius, soldiers, -1, CPlayerFilter(), CHARFLAG_DEAD);
  for (CPlayer* soldier : soldiers) {
    CPlayerPose pose;
    pose.InitFromPlayer(*soldier);
    const CMatVector3 torso = pose.GetBodyPoint(ExplosionDetail::kTorsoPoint, true);
    const float distance = (torso - centre).Length();
    // The torso decides, so a soldier found by the query but with the torso beyond the radius gets
    // neither stun nor damage.
    if (distance > m_radius) continue;
    if (m_explosionKind == EXPLOSION_STUN) {
      float fraction = 0.0f;
      CMatVector3 mean;
      GetVisibleFraction(CRaycast::RAY_SEGMENT, centre, pose, ExplosionDetail::kWholeBodyZone, fraction, mean,
                         -1, CRaycast::kSenderNone);
      // Seeing any part of the body is enough; the stun has full length whatever the distance or
      // the visible share.
      if (fraction > 0.0f) soldier->ApplyEffect(0, m_ownerId, kStunSeconds);
    }
    // Damage does not depend on the kind, so a stun blast with a damage value hurts too.
    if (m_damage != 0) DamagePlayer(*soldier, distance, torso);
  }
  // The 40 extra units let in a vehicle whose target point is outside the radius while its hull
  // reaches in. The rays themselves still end at the radius.
  for (const auto& [id, vehicle] : m_level.GetVehicles())
    if ((vehicle->GetTargetPoint() - centre).Length() < m_radius + 40.0f && m_damage != 0)
      DamageVehicle(*vehicle);
}

void CCombatItemExplosion::DamagePlayer(CPlayer& soldier, float distance, const CMatVector3& point) {
  const CMatVector3 centre = m_pose.translation;
  // At the very centre there is no direction to push, so the impulse becomes zero as well.
  const CMatVector3 u = distance > 0.0f ? (point - centre) * (1.0f / distance) : CMatVector3();
  CPlayerPose pose;
  pose.InitFromPlayer(soldier);
  float exposure = 0.0f;
  CMatVector3 mean;
  EvaluateExposure(centre, mean, centre, pose, exposure, -1, CRaycast::kSenderNone);
  CWorldCharacter& victim = soldier.GetCharacter();
  // Taken before the damage, so that a body that was already dead does not count as a new kill.
  const bool aliveBefore = ExplosionDetail::ExplosionRoundedHealth(victim) > 0;
  float base = static_cast<float>(m_damage);
  CPlayer* owner = m_level.GetPlayer(m_ownerId);
  // The traits multiply: an owner with both turns 100 into 168. Without an owner the plain damage
  // applies.
  if (owner) {
    if (owner->GetCharacter().HasTrait(ExplosionDetail::kTraitExplosivesAdept)) base *= 1.2f;
    if (owner->GetCharacter().HasTrait(ExplosionDetail::kTraitExplosivesExpert)) base *= 1.4f;
  }
  // Falls in a straight line from the full base at the centre to a tenth at the edge. With base
  // 100, radius 60 and distance 30 it is 100 - 90 * 0.5 = 55, and an exposure of 0.5 leaves 27.5.
  const float amount = (base - (base - base / 10.0f) * distance / m_radius) * exposure;
  uint32_t damage = amount > 0.0f ? SaturateFloatToInt<uint32_t>(amount) : 0u;
  uint32_t flags = 0;
  soldier.TakeDamage(m_level, ExplosionDetail::kWholeBodyZone, damage, flags, 1.0f, m_ownerId, true, 0);
  // The random part adds less than 10 to the damage. With r 500 and damage 50 the push is (5 + 50)
  // * 1000 + 120000 = 175000, times the exposure; the fixed part dominates.
  const float r = static_cast<float>(Win32::rand() % 1000);
  soldier.RecordHitImpulse(u * (exposure * ((r * 0.01f + static_cast<float>(damage)) * 1000.0f + 120000.0f)),
                           1);
  if (!owner) return;
  CWorldCharacterStatistics& statistics = owner->GetCharacter().statistics;
  const int32_t relation = GetSideRelation(soldier.GetSide(), owner->GetSide());
  // Kills are counted only for relation 2; relation 0 books the damage under another number, and
  // other relations book nothing.
  if (relation == 2) {
    statistics.Add(12, SaturateToInt<int32_t>(damage));
    if (aliveBefore && ExplosionDetail::ExplosionRoundedHealth(victim) < 1) {
      statistics.Add(11, 1);
      if (m_explosionKind == EXPLOSION_FRAGMENTATION) statistics.Add(38, 1);
      if (m_explosionKind == EXPLOSION_MINE) statistics.Add(39, 1);
    }
  } else if (relation == 0) {
    statistics.Add(13, SaturateToInt<int32_t>(damage));
  }
}

void CCombatItemExplosion::DamageVehicle(CVehicle& vehicle) {
  const CMatVector3 centre = m_pose.translation;
  const CMatVector3 d = (vehicle.GetTargetPoint() - centre).Normalized();
  CMatVector3 side = CMatVector3::Cross(d, CMatVector3(0, 1, 0));
  // Straight above or below the vehicle the cross product vanishes and cannot be normalised. The
  // vertical axis steps in; turning about it leaves d unchanged, so all rays then run the same
  // way.
  side = side.Length() < 1.1920929e-7f ? CMatVector3(0, 1, 0) : side.Normalized();
  int hits = 0;
  // Five heights in steps of 18 degrees, up to 36 either way, times nine headings in steps of 20
  // degrees, up to 80 either way. The loop bounds must multiply to kVehicleRays, or the fraction
  // below is off.
  for (int i = 0; i < 5; ++i) {
    const CMatVector3 raised =
        ExplosionDetail::ExplosionTurn(d, side, static_cast<float>(i - 2) * 0.31415927f);
    for (int j = 0; j < 9; ++j) {
      const CMatVector3 direction = ExplosionDetail::ExplosionTurn(raised, CMatVector3(0, 1, 0),
                                                                   static_cast<float>(j - 4) * 0.34906587f)
                                        .Normalized();
      const CPskRaycastHit hit = CRaycast::TypedRaycast(CRaycast::RAY_SAMPLE_LINE, -1, CRaycast::kSenderNone,
                                                        centre, direction, m_radius);
      // The id must match, so a ray stopped by another vehicle does not count.
      if (hit.m_hit && hit.m_shapeGroup == ExplosionDetail::kVehicleGroup && hit.m_userObject &&
          hit.m_userObject->m_userId == vehicle.GetId())
        ++hits;
    }
  }
  // Counted whole so that every ray reaching it gives exactly the full fraction.
  const float fraction = static_cast<float>(hits) / static_cast<float>(kVehicleRays);
  const int32_t before = vehicle.GetHealth();
  // With damage 100 and 9 of 45 rays on the vehicle it takes 100 * 2 * 0.2 = 40.
  vehicle.TakeDamage(m_ownerId, SaturateFloatToInt<int32_t>(static_cast<float>(m_damage) * 2.0f * fraction),
                     0);
  // The health from before the hit keeps a wreck from counting again.
  if (before > 0 && vehicle.GetHealth() <= 0 && vehicle.GetKind() == VEHICLE_TANK && m_level.GetNetwork())
    m_level.GetNetwork()->UnlockAchievement(7);
}

}  // namespace Logic::BK
