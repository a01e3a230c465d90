// What one soldier reports to the presentation. Listeners are never owned by the rules.
#pragma once

namespace Logic::BK {

struct CCharacterEvent;

class CPlayerListener {
 public:
  // A character event that became due in the character's event queue.
  virtual void OnCharacterEvent(const CCharacterEvent& event) = 0;
  virtual ~CPlayerListener() = default;
};

}  // namespace Logic::BK
