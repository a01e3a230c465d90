#include "game/logic/strategic/CWorldObjectPlayer.h"

namespace Logic::BK {

void CWorldObjectPlayer::ClearAssignment() {
  assignment = ASSIGN_NONE;
  assignmentTarget = -1;
  timer = 0;
}

}  // namespace Logic::BK
