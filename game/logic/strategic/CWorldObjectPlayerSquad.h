// A squad of the player's mercenaries on the world map: up to six members, their pace and what they see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/logic/strategic/CWorldObjectSquad.h"

namespace Logic::BK {

class CWorldObjectPlayer;

class CWorldObjectPlayerSquad : public CWorldObjectSquad {
 public:
  static constexpr size_t kMaxMembers = 6;
  static constexpr int32_t kArrivalEvent = 54;

  explicit CWorldObjectPlayerSquad(int32_t index) : CWorldObjectSquad(WOBJ_PLAYER_SQUAD, index) {}

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;
  int32_t GetMemberCount() const override { return static_cast<int32_t>(members.size()); }
  int32_t GetEquipmentAverage(int32_t property) const override;
  // Moves the members along; a squad that has just arrived lets its first member comment.
  void Update(float seconds) override;

  // Refused for a seventh member. The first member brings the squad to its own place.
  bool AddMember(CWorldObjectPlayer& member);
  // False when it is no member. An emptied squad stands nowhere.
  bool RemoveMember(CWorldObjectPlayer& member);
  bool HasMemberNamed(const std::string& name) const;
  // Takes every member of the source when both fit into one squad.
  void MergeFrom(CWorldObjectPlayerSquad& source);
  int32_t GetMaxRestMinutes(uint32_t now) const;
  // Once a game minute: the best eyes of the squad, and the pace of its slowest and most burdened member.
  void UpdatePerceptionAndSpeed(uint32_t now, int32_t gasStations);

  std::vector<CWorldObjectPlayer*> members;
  bool tired = false;
  int32_t previousState = SQUAD_IDLE;
};

}  // namespace Logic::BK
