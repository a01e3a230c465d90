// The player's squads and selection. Squads, selection and group moves come with the squad rules; the
// army steps it each running step and empties it with its controls.
#pragma once

#include <cstdint>

namespace Logic::BK {

class CCombat;

class CPlayerSquadManager {
 public:
  void Update(float, CCombat*) {}
  void Clear() {}
};

}  // namespace Logic::BK
