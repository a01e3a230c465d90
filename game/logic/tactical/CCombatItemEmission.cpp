/*
 * Lets a cell of smoke or gas age until its lifetime, held in m_parameter, is used up. Gas also
 * runs a timer in Update, and when that expires ApplyGas doses the soldiers in the radius in the
 * owner's name.
 */
#include "game/logic/tactical/CCombatItemEmission.h"

#include <vector>

#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

CCombatItemEmission::CCombatItemEmission(CCombat& level, int32_t emissionType, int32_t side, int32_t ownerId,
                                         const CMatVector3& position, float radius)
    : CCombatItem(level, emissionType == 0 ? ITEMKIND_EMISSION : ITEMKIND_EMISSION_GAS, position, nullptr,
                  ownerId, side, 0.0f, emissionType == 0 ? kSmokeLifetime : kGasLifetime),
      m_radius(radius),
      m_emissionType(emissionType) {}

CCombatItemEmission* CCombatItemEmission::Create(CCombat& level, int32_t emissionType, int32_t side,
                                                 int32_t ownerId, const CMatVector3& position, float radius) {
  auto* emission = new CCombatItemEmission(level, emissionType, side, ownerId, position, radius);
  level.AddCombatItem(emission);
  return emission;
}

bool CCombatItemEmission::Update(float dt) {
  CCombatItem::Update(dt);
  // Life is tested before it is reduced, so the cell ends on the call after the one that used it
  // up.
  if (m_parameter <= 0.0f) return false;
  m_parameter -= dt;
  if (m_emissionType == 1) {
    // The timer starts at 0 and must fall below it, so the first call never doses. The call that
    // doses does not count its own dt.
    if (m_gasTimer < 0.0f) {
      m_gasTimer = kGasInterval;
      ApplyGas();
    } else {
      m_gasTimer -= dt;
    }
  }
  return true;
}

void CCombatItemEmission::ApplyGas() {
  std::vector<CPlayer*> soldiers;
  m_level.QueryPlayersInRadius(m_pose.translation, m_radius, soldiers, -1, CPlayerFilter(), CHARFLAG_DEAD);
  // A dying soldier is passed over as well as a dead one.
  for (CPlayer* soldier : soldiers)
    if (soldier->IsActive() && !(soldier->GetCharacter().flags & (CHARFLAG_DYING | CHARFLAG_DEAD)))
      soldier->ApplyEffect(1, m_ownerId, kGasExposure);
}

}  // namespace Logic::BK
