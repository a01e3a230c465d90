#include "game/logic/tactical/CPlayerActionAim.h"

#include <algorithm>
#include <cmath>

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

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
  const float cadence = std::clamp(2.0f / std::sqrt(rpm / 60.0f), 0.5f, 3.0f);
  float range = 1.0f;
  // Without a usable best range the distance cannot be weighed.
  if (targetPresent && w.bestRange >= 1.1920929e-7f) {
    float ideal = w.bestRange * 0.5f;
    if (attachment && attachment->GetWeaponAttachment().accuracy >= 1) ideal *= 2.0f;
    range = std::fabs(distance * 0.1f - ideal) / w.bestRange + 1.0f;
  }
  return cadence * range * t;
}

CPlayerActionAim::CPlayerActionAim(CCombat& level, CPlayer& player, const CMatVector3& point)
    : CPlayerAction(level, player, 3600.0f, ACTION_AIM), m_point(point) {}

int32_t CPlayerActionAim::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionAim::Notify(CPlayerListener& listener) {
  listener.OnIdle();
}

}  // namespace Logic::BK
