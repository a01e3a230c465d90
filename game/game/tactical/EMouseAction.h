// What a click would do on what the cursor points at: the mode the HUD sets on the mouse control (0 when the
// player has chosen nothing) and the action the target context offers.
#pragma once

#include <cstdint>

namespace Game::BK {

enum EMouseAction : int32_t {
  None = 0,
  Shoot = 1,
  Melee = 2,
  PlantExplosives1 = 3,
  PlantExplosives2 = 4,
  PlantMine = 5,
  Throw1 = 6,
  Throw2 = 7,
  Throw3 = 8,
  Throw4 = 9,
  Move = 10,
  Rotate = 11,
  Interact = 12,
  Disarm = 13,
  AccessContainer = 14,
  Trade = 15,
  Heal = 16,
  Repair = 17,
  HandleDoor = 18,
  UnlockDoor1 = 19,
  UnlockDoor2 = 20,
  UnlockDoor3 = 21,
  AccessLadder = 22,
  Communicate = 23,
  UseActivator = 24,
};

inline bool IsThrowAction(int32_t action) { return action >= Throw1 && action <= Throw4; }

}  // namespace Game::BK
