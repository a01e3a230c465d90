// A squad of a computer-controlled side on the world map: its side, its members and the location it
// belongs to.
#pragma once

#include <cstdint>
#include <vector>

#include "game/logic/strategic/CWorldObjectSquad.h"

namespace Logic::BK {

class CWorldCharacter;

class CWorldObjectNPCSquad : public CWorldObjectSquad {
 public:
  explicit CWorldObjectNPCSquad(int32_t index) : CWorldObjectSquad(WOBJ_NPC_SQUAD, index) {}

  int32_t GetMemberCount() const override { return static_cast<int32_t>(members.size()); }
  // False when the character is already a member.
  bool AddMember(CWorldCharacter& member);
  // False when it is no member.
  bool RemoveMember(CWorldCharacter& member);

  int32_t side = 2;
  int32_t location = -1;  // id of the location it holds, -1 none
  std::vector<CWorldCharacter*> members;
};

}  // namespace Logic::BK
