// A squad of the player's mercenaries on the world map.
#pragma once

#include <cstdint>
#include <vector>

#include "game/logic/strategic/CWorldObjectSquad.h"

namespace Logic::BK {

class CWorldObjectPlayer;

class CWorldObjectPlayerSquad : public CWorldObjectSquad {
 public:
  static constexpr size_t kMaxMembers = 6;

  explicit CWorldObjectPlayerSquad(int32_t index) : CWorldObjectSquad(WOBJ_PLAYER_SQUAD, index) {}

  int32_t GetMemberCount() const override { return static_cast<int32_t>(members.size()); }
  // The mercenary joins at the squad's position and is assigned to it.
  void AddMember(CWorldObjectPlayer& member);
  // False when it is no member.
  bool RemoveMember(CWorldObjectPlayer& member);

  std::vector<CWorldObjectPlayer*> members;
};

}  // namespace Logic::BK
