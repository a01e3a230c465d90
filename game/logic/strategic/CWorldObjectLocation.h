// A town, quarry, farm or base on the world map: who owns it and how loyal its people are, its garrison
// and the defenders its tactical map places, what happened there, and the rules of ownership changes and
// of the hourly and daily work.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/logic/strategic/CWorldObject.h"

namespace Logic::BK {

class CNetwork;
class CWorld;
class CWorldCharacter;
class CWorldObjectNPCSquad;
class CWorldTroopManager;
struct CLocationDefinition;

struct SLocationHistory {
  int32_t event = 0;  // 0 owner changed, 1 a battle was fought here
  uint32_t seconds = 0;
  bool operator==(const SLocationHistory&) const = default;
};

struct SDefenderState {
  bool present = true;
  uint32_t seconds = 0;  // when it was lost or came back
  bool operator==(const SDefenderState&) const = default;
};

class CWorldObjectLocation : public CWorldObject {
 public:
  CWorldObjectLocation(const CLocationDefinition& definition, CWorldEventLog* eventLog, CNetwork* network);
  ~CWorldObjectLocation() override;

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;
  // 0 inside an area; otherwise the nearer of the position and the nearest area.
  float DistanceTo(float x, float y) const override;
  CWorldPerception* GetPerception() override { return &perception; }
  const CWorldPerception* GetPerception() const override { return &perception; }

  void SetOwner(int32_t newSide, CWorld& world);
  void AddBattleRecord(uint32_t seconds);
  // Releases the garrison it had; a new one stands here and keeps at most the defender slots.
  void SetGarrison(CWorldObjectNPCSquad* squad);
  // A defender not met before is present.
  bool IsDefenderPresent(int32_t defenderId);
  bool HasDefendersPresent() const;
  // The militia the location could still raise: its slots filled by loyalty, less the defenders standing;
  // none for a location of another side.
  int32_t GetMilitiaCount() const;
  void MarkDefenderLost(int32_t defenderId, uint32_t seconds);
  void UpdateHour(CWorld& world);
  // The garrison of a new world, of the ranks the definition names.
  void CreateGarrison(CWorldTroopManager& troops);

  const CLocationDefinition& definition;
  CNetwork* network;
  CWorldPerception perception;
  std::vector<SLocationHistory> history;
  float dayProgress = 0.0f;
  int32_t loyalty = 0;  // 0..100
  int32_t loneMercenaries = 0;
  CWorldObjectNPCSquad* garrison = nullptr;  // owned by the troop manager
  std::map<int32_t, SDefenderState> defenderRoster;
  uint8_t militiaStance = 0;

 private:
  void TrainGarrison(CWorld& world);
};

// The location screen's paid training of the strongest member of that level (1..4); false, with nothing
// changed, when none qualifies or the money does not cover it.
bool TrainMilitiaMember(CWorldObjectNPCSquad& garrison, CWorld& world, int32_t level,
                        const std::string& text);
// One level up: the missing experience, then each of the ten attributes raised to at least the values of
// a definition of the new level drawn for the side.
void TrainWorldCharacter(CWorldCharacter& character, CWorld& world, int32_t side);

}  // namespace Logic::BK
