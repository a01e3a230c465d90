// Plants the charge in the soldier's hands at an explosives spot, timed (mode 1) or for the remote (mode 2):
// walks to the spot's nearer side, faces it, stands with the weapon away, works and rolls; a failed roll
// starts over. A remote charge is remembered and comes with a detonator charge.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CItemDescription;

class CPlayerActionPlantExplosives : public CPlayerAction {
 public:
  static constexpr int32_t kRemoteMode = 2;

  CPlayerActionPlantExplosives(CCombat& level, CPlayer& player, int32_t spot, int32_t mode);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Reset(CCharacterEventQueue& queue) override;
  void Cancel(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTargetId() override { return m_spot; }
  int32_t GetSpot() const { return m_spot; }
  int32_t GetMode() const { return m_mode; }

 private:
  const CItemDescription* GetUsableCharge() const;
  void GiveDetonatorCharge();

  int32_t m_spot;
  int32_t m_mode;
};

}  // namespace Logic::BK
