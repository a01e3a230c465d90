// A mine on the ground: it arms once no soldier of its owner's side is within 20, and the first hostile
// soldier who comes that near (and is not disarming it) sets it off.
#pragma once

#include <vector>

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CPlayer;

class CCombatItemMine : public CCombatItem {
 public:
  static constexpr float kTriggerRadius = 20.0f;
  static constexpr float kCamouflage = 0.5f;
  static constexpr int32_t kLevelMineItem = 140;  // the mine the level places

  // The position is put on the ground first; the mine stands 1 above it.
  CCombatItemMine(CCombat& level, int32_t side, int32_t ownerId, int32_t itemId, const CMatVector3& position);
  // The level's own mines, in the population's order of arguments.
  CCombatItemMine(CCombat& level, const CMatVector3& position, int32_t ownerSide, int32_t ownerId,
                  int32_t itemId)
      : CCombatItemMine(level, ownerSide, ownerId, itemId, position) {}
  // A mine standing where a stored one stood: its point is on the ground already, and putting it there again
  // would sink a mine with nothing under it a little further at every load.
  CCombatItemMine(CCombat& level, int32_t side, int32_t ownerId, int32_t itemId, const CMatVector3& position,
                  bool putOnGround);
  static CCombatItemMine* Create(CCombat& level, int32_t side, int32_t ownerId, int32_t itemId,
                                 const CMatVector3& position);

  bool Update(float dt) override;
  int32_t GetDifficulty() override;
  bool IsClearOfOwnSide(const std::vector<CPlayer*>& near) const;
  // The soldier that sets the mine off, counted in its statistics; null when none does.
  CPlayer* FindTrigger(const std::vector<CPlayer*>& near) const;

  bool IsArmed() const { return m_armed; }
  int32_t GetItemId() const { return m_effectId; }

 private:
  bool m_armed = false;
};

}  // namespace Logic::BK
