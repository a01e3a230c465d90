// A squad of a computer-controlled side on the world map: its side, its members by character name and the
// location it holds as garrison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/logic/strategic/CWorldObjectSquad.h"

namespace Logic::BK {

class CWorldObjectLocation;

class CWorldObjectNPCSquad : public CWorldObjectSquad {
 public:
  static constexpr float kPerceptionRadius = 80.0f;

  explicit CWorldObjectNPCSquad(int32_t index) : CWorldObjectSquad(WOBJ_NPC_SQUAD, index) {
    side = 2;
    perception.radius = kPerceptionRadius;
    visibility = 80.0f;
  }

  int32_t GetMemberCount() const override { return static_cast<int32_t>(members.size()); }
  // At its own location the name is refused once the location's defender slots are filled.
  bool AddMember(const std::string& name);
  // Removes the first member of exactly that name; an emptied squad disbands.
  bool RemoveMember(const std::string& name);
  // No members, no place, no route: a garrison is released by its location.
  void Disband();
  // Every name of the source joins (slot limits apply), then the source disbands.
  void MergeFrom(CWorldObjectNPCSquad& source);
  // The squad stands inside the area of the location that holds it as garrison.
  bool IsAtOwnLocation() const override;
  bool IsGarrison() const;

  int32_t location = -1;                 // id of the location it holds, -1 none
  CWorldObjectLocation* home = nullptr;  // that location, kept by the location itself
  std::vector<std::string> members;

 protected:
  void ReleaseOwnLocation() override;
};

}  // namespace Logic::BK
