#include "game/logic/strategic/CWorldObjectNPCSquad.h"

#include <algorithm>

namespace Logic::BK {

bool CWorldObjectNPCSquad::AddMember(CWorldCharacter& member) {
  if (std::find(members.begin(), members.end(), &member) != members.end()) return false;
  members.push_back(&member);
  return true;
}

bool CWorldObjectNPCSquad::RemoveMember(CWorldCharacter& member) {
  auto it = std::find(members.begin(), members.end(), &member);
  if (it == members.end()) return false;
  members.erase(it);
  return true;
}

}  // namespace Logic::BK
