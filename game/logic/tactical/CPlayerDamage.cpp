#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

// Least build: the character's damage model only. The soldier's own reaction to a hit (its action, its
// attackers, the noise, the feedback) comes with the damage rules.
void CPlayer::TakeDamage(CPlayer& soldier, CCombat&, int32_t zone, uint32_t& damage, uint32_t& flags,
                         float armourFactor, int32_t, bool, int32_t damageType) {
  soldier.GetCharacter().TakeDamage(zone, damage, flags, armourFactor, damageType);
}

void CPlayer::ReportDamage(uint32_t, uint32_t) {}

}  // namespace Logic::BK
