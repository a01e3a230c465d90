// Keeps the strategic world in step with a running level: the dead leave their world squads, squads move
// with their soldiers, locations pass to the side that holds them in the level, and when the level ends
// the map setting takes over what is left. Soldiers are grouped by the world squad they came from.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Logic::BK {

class CArmy;
class CCombat;
class CLevelInfo;
class CLevelSector;
class CPlayer;
class CPlayerControl;
class CWorld;
class CWorldMapSetting;
class CWorldObjectLocation;
class CWorldObjectSquad;

class CLevelWorldSync {
 public:
  static constexpr int32_t kNPCSquadKey = 56;
  static constexpr int32_t kLoneKey = -1;
  static constexpr float kLeaveDistance = 80.0f;

  // Groups every soldier of the army by its world squad.
  CLevelWorldSync(CWorld* world, CArmy& army, CCombat& level, CLevelSector& sector, CLevelInfo& info);

  void AddGroupMember(CPlayerControl& control);
  void RemoveGroupMember(CPlayerControl& control);
  void GetGroupPlayers(int32_t key, std::vector<CPlayer*>& out) const;
  // Key 56 + k: NPC squad k; 0..55: player squad; negative: none.
  CWorldObjectSquad* GetGroupSquad(int32_t key) const;
  // The per-step write-back: the dead, squads, tanks and location owners.
  void Sync();
  bool CanLeave() const;
  // The level's containers, piles, mines, doors and spots into the sector's map setting: at teardown, and
  // before a savegame is written during the level.
  void StoreIntoSetting();
  // Once, when the level ends: a last write-back, the level's state into the map setting, the entered
  // battle resolved and every soldier's bleeding stopped.
  void Teardown();

  const std::map<int32_t, std::vector<int32_t>>& GetGroups() const { return m_groups; }

 private:
  // The group key of a soldier's control, false when it belongs to none.
  bool GetGroupKey(CPlayerControl& control, int32_t& key) const;
  bool IsControlGone(int32_t characterId) const;
  void SyncLocations();
  // A holding squad standing by the location, cut down to its defender slots, becomes its garrison.
  void AssignGarrison(CWorldObjectLocation& location);

  CArmy& m_army;
  CCombat& m_level;
  CLevelSector& m_sector;
  CWorld* m_world;
  CWorldMapSetting* m_setting;
  std::map<int32_t, std::vector<int32_t>> m_groups;
};

}  // namespace Logic::BK
