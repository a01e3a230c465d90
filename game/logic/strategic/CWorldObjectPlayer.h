// A hired mercenary on the world map: its character, contract and what it is assigned to.
#pragma once

#include <cstdint>

#include "game/logic/strategic/CWorldObject.h"

namespace Logic::BK {

class CWorldCharacter;

enum EMercenaryAssignment : int32_t {
  ASSIGN_NONE = 0,
  ASSIGN_SQUAD = 1,  // member of the player squad named by the assignment target
  ASSIGN_UNAVAILABLE = 7,
};

class CWorldObjectPlayer : public CWorldObject {
 public:
  CWorldObjectPlayer(CWorldCharacter& character, int32_t number, uint32_t hireTime)
      : CWorldObject(WOBJ_MERCENARY, number, nullptr), character(character), timer(hireTime) {}

  // The mercenary stands on its own: no squad, no task.
  void ClearAssignment();

  CWorldCharacter& character;
  uint32_t contractDays = 0;
  int32_t assignment = ASSIGN_UNAVAILABLE;
  int32_t assignmentTarget = -1;
  uint32_t timer;
};

}  // namespace Logic::BK
