// A mine lying in the level: its item id, the side and soldier that laid it. Arming and going off come
// with the mine rules.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemMine : public CCombatItem {
 public:
  static constexpr int32_t kLevelMineItem = 140;

  CCombatItemMine(CCombat& level, const CMatVector3& position, int32_t ownerSide, int32_t ownerId, int32_t itemId);

  int32_t GetItemId() const { return m_itemId; }

 private:
  int32_t m_itemId;
};

}  // namespace Logic::BK
