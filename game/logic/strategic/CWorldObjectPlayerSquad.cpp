#include "game/logic/strategic/CWorldObjectPlayerSquad.h"

#include <algorithm>

#include "game/logic/strategic/CWorldObjectPlayer.h"

namespace Logic::BK {

void CWorldObjectPlayerSquad::AddMember(CWorldObjectPlayer& member) {
  if (std::find(members.begin(), members.end(), &member) != members.end()) return;
  members.push_back(&member);
  member.position = position;
  member.assignment = ASSIGN_SQUAD;
  member.assignmentTarget = index;
}

bool CWorldObjectPlayerSquad::RemoveMember(CWorldObjectPlayer& member) {
  auto it = std::find(members.begin(), members.end(), &member);
  if (it == members.end()) return false;
  members.erase(it);
  return true;
}

}  // namespace Logic::BK
