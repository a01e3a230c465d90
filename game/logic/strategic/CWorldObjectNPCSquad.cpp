/*
 * Keeps an NPC squad's member names and its tie to the location it guards. The tie holds only
 * while both ends agree: home points to the location and that location's garrison points back.
 * Removing the last member, or merging the squad into another, ends in Disband, which cuts the tie
 * and resets the squad.
 */
#include "game/logic/strategic/CWorldObjectNPCSquad.h"

#include <algorithm>

#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CWorldObjectLocation.h"

namespace Logic::BK {

bool CWorldObjectNPCSquad::IsAtOwnLocation() const {
  if (!home || home->garrison != this) return false;
  return home->DistanceTo(position.x, position.y) == 0.0f && !home->definition.areas.empty();
}

bool CWorldObjectNPCSquad::IsGarrison() const { return home && home->garrison == this; }

bool CWorldObjectNPCSquad::AddMember(const std::string& name) {
  if (members.empty()) visibility = 1.0f;
  if (IsAtOwnLocation() && int64_t(members.size()) >= home->definition.defenderSlots) return false;
  members.push_back(name);
  return true;
}

bool CWorldObjectNPCSquad::RemoveMember(const std::string& name) {
  auto it = std::find(members.begin(), members.end(), name);
  if (it == members.end()) return false;
  members.erase(it);
  if (members.empty()) Disband();
  return true;
}

void CWorldObjectNPCSquad::Disband() {
  members.clear();
  // The garrison is released while home is still set, because the next line drops the pointer that
  // leads to the location.
  if (home && home->garrison == this) home->SetGarrison(nullptr);
  home = nullptr;
  location = -1;
  ClearRoute();
  state = SQUAD_IDLE;
  position = {0.0f, 0.0f};
  visibility = 0.0f;
}

void CWorldObjectNPCSquad::MergeFrom(CWorldObjectNPCSquad& source) {
  if (&source == this) return;
  for (const std::string& name : source.members) AddMember(name);
  source.Disband();
}

void CWorldObjectNPCSquad::ReleaseOwnLocation() {
  if (home && home->garrison == this) home->SetGarrison(nullptr);
}

}  // namespace Logic::BK
