// What the level reports to the presentation, in slot order: combat items, kills, removed soldiers and
// the changes between peace and combat. Listeners are never owned by the rules.
#pragma once

#include <cstdint>

namespace Logic::BK {

class CCombatItem;
class CPlayer;

class CCombatListener {
 public:
  // The item became present in the world; always followed by OnCombatItemEvent.
  virtual void OnCombatItemAdded(CCombatItem* item) = 0;
  // Right before the level deletes the item.
  virtual void OnCombatItemRemoved(CCombatItem* item) = 0;
  virtual void OnCombatItemEvent(CCombatItem* item) = 0;
  virtual void OnCombatItemChanged(CCombatItem* item, int32_t oldState, int32_t newState) = 0;
  virtual void OnCombatItemStateEvent(CCombatItem* item, int32_t oldState, int32_t newState) = 0;
  virtual void OnCombatItemCreated(CCombatItem* item) = 0;
  virtual void OnKill(CPlayer* attacker, CPlayer* victim, int32_t value) = 0;
  // The soldier object no longer exists: only its id is given.
  virtual void OnPlayerRemoved(int32_t playerId) = 0;
  virtual void OnCombatStarted() = 0;
  virtual void OnCombatEnded() = 0;
  virtual ~CCombatListener() = default;
};

}  // namespace Logic::BK
