#include "game/logic/tactical/CPlayerActionAttack.h"

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionAttack::CPlayerActionAttack(CCombat& level, CPlayer& player, const CMatVector3& point)
    : CPlayerAction(level, player, 3600.0f, ACTION_ATTACK), m_point(point) {}

int32_t CPlayerActionAttack::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionAttack::Notify(CPlayerListener& listener) {
  listener.OnAttack(0);
}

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

}  // namespace Logic::BK
