// The running tactical level inside the rules: it owns every soldier, vehicle and combat item keyed by
// id, keeps the grids that answer who is near a point, the human side's knowledge, the path manager, the
// trigger areas and the perception events, tells the presentation what happens, steps everything in a
// fixed order once per rules step and decides whether the level is at peace or in combat.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CSpatialGrid.h"
#include "game/logic/tactical/CCombatItem.h"

class CBaseRandom;
class CPskActorLayout;

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CCombatItemContainer;
class CCombatItemDoor;
class CCombatListener;
class CConfigDatabase;
class CGrid;
class CHumanReactions;
class CKnowledgeHuman;
class CLevelAreas;
class CLevelLights;
class CLevelSector;
class CNetwork;
class CPathManager;
class CPerceptionEventList;
class CPlayer;
class CVehicle;
class CWorld;
struct CItemStack;
struct CKnowledgeItem;
struct CKnowledgePlayer;
struct CPerceptionConfig;

// Filters of the radius query: a side (6 any) and the relation it must have to the soldier's side (3 any).
struct CPlayerFilter {
  int32_t side = 6;
  int32_t relation = 3;
};

class CCombat {
 public:
  static constexpr float kGridCellSize = 40.0f;
  static constexpr float kPeaceTime = 3.0f;

  CCombat(CLevelSector* sector, CConfigDatabase* database, CGrid* grid, Navigation::CNavMesh* mesh,
          CBaseRandom* random, CWorld* worldLink, bool startsPeaceful, const CPerceptionConfig* perception,
          const uint32_t* worldClock, CNetwork* network);
  ~CCombat();
  CCombat(const CCombat&) = delete;
  CCombat& operator=(const CCombat&) = delete;

  // Registries. Ids are character ids, item ids and vehicle ids.
  // False, keeping nothing, when another soldier already has the id.
  bool AddPlayer(CPlayer* player);
  // The entry goes before the soldier is deleted, and the listeners hear of it last, so none of them can
  // find the deleted soldier through the level.
  void RemovePlayer(int32_t id);
  CPlayer* GetPlayer(int32_t id) const;
  CPlayer* FindPlayer(int32_t id) const { return GetPlayer(id); }
  void AddVehicle(CVehicle* vehicle);
  CVehicle* GetVehicle(int32_t id) const;
  // Enters a new item into the map and tells the listeners it was created.
  void AddCombatItem(CCombatItem* item);
  CCombatItem* GetCombatItem(int32_t id) const;
  void RemoveCombatItem(int32_t id);
  void AddListener(CCombatListener* listener);
  // The listener hears nothing more; one never added is ignored.
  void RemoveListener(CCombatListener* listener);

  void NotifyCombatItemCreated(CCombatItem* item);
  void NotifyCombatItemAdded(CCombatItem* item);
  void NotifyCombatItemChanged(CCombatItem* item, int32_t oldState, int32_t newState);
  void NotifyCombatItemStateEvent(CCombatItem* item, int32_t oldState, int32_t newState);
  void NotifyKill(CPlayer* attacker, CPlayer* victim, int32_t value);

  void UpdateBodyPoints();
  void Update(float dt);
  bool IsPeaceful() const { return m_peaceTime >= kPeaceTime || m_startsPeaceful; }
  bool HasEnemies() const;
  bool UpdateCombatState(float dt);
  // Set when a mercenary is hurt or attacks: the next combat-state update resets the peace time.
  void SetForceReset() { m_forceReset = true; }

  // Queries (every walk in ascending id).
  CPlayer* GetPlayerByName(const std::string& name) const;
  void GetActivePlayers(std::vector<CPlayer*>& out) const;
  void GetOwnPlayers(std::vector<CPlayer*>& out) const;
  void GetPlayersByRelation(std::vector<CPlayer*>& out, int32_t side, int32_t relation) const;
  // Appends; a player is taken when no excluded character flag is set and the filter admits its side.
  void QueryPlayersInRadius(const CMatVector3& position, float radius, std::vector<CPlayer*>& out,
                            int32_t excludedId, const CPlayerFilter& filter, uint32_t excludedFlags);
  int32_t CountDeadByName(const std::string& name) const;
  void AddDeadName(const std::string& name) { m_deadNames.push_back(name); }
  std::vector<std::string>& GetDeadNames() { return m_deadNames; }

  void GetCombatItems(std::vector<CCombatItem*>& out, int32_t kind) const;
  void GetCombatItemsOfKind(std::vector<CCombatItem*>& out, int32_t kind) const;
  void GetDoors(std::vector<CCombatItem*>& out) const { GetCombatItemsOfKind(out, ITEMKIND_DOOR); }
  CCombatItemDoor* GetDoor(int32_t id) const;
  // kindMask: one byte per kind 0..12. Appends.
  void QueryCombatItemsInRadius(const CMatVector3& position, float radius, const uint8_t* kindMask,
                                std::vector<CCombatItem*>& out);
  CCombatItem* FindNearestCombatItem(const CMatVector3& position, float radius, int32_t kind);
  CCombatItem* FindCombatItemNear(int32_t kind, const CMatVector3& position) {
    return FindNearestCombatItem(position, 5.0f, kind);
  }
  CCombatItemDoor* FindDoorAtPolygon(uint32_t polygon) const;
  void CollectLinkedCombatItems(std::vector<int32_t>& out, uint32_t linkId, int32_t excludedItemId) const;
  CCombatItem* FindCombatItemByLevelObject(uint32_t levelObjectId) const;
  CCombatItemContainer* DropItemsAt(const CMatVector3& position, bool tellHuman, bool setState,
                                    const std::vector<CItemStack>& stacks);

  // Hooks of the knowledge: sightings become character events.
  void OnItemNoticed(const CKnowledgeItem& record);
  void OnPlayerNoticed(const CKnowledgePlayer& record, bool forced);
  void ReportPlayerSighting(int32_t value, const CKnowledgePlayer& record);

  int32_t TakeNextItemId() { return m_nextItemId++; }
  CPskActorLayout* GetItemTemplate(int32_t kind) const {
    return kind >= 0 && kind < ITEMKIND_COUNT ? m_itemTemplates[kind] : nullptr;
  }
  const CPerceptionConfig* GetPerceptionConfig() const { return m_perception; }
  CConfigDatabase* GetConfigDatabase() const { return m_database; }
  CBaseRandom* GetRandom() const { return m_random; }
  CNetwork* GetNetwork() const { return m_network; }
  Navigation::CNavMesh* GetNavMesh() const { return m_mesh; }
  // The level's cover points; null for a level entered without them.
  CGrid* GetGrid() const { return m_grid; }
  CWorld* GetWorldLink() const { return m_worldLink; }
  CLevelSector* GetSector() const { return m_sector; }
  const uint32_t* GetWorldClock() const { return m_worldClock; }
  CPerceptionEventList& GetPerceptionEvents() { return *m_perceptionEvents; }
  CKnowledgeHuman& GetHumanKnowledge() { return *m_humanKnowledge; }
  CHumanReactions& GetReactions() { return *m_reactions; }
  CLevelAreas& GetAreas() { return *m_areas; }
  CPathManager& GetPathManager() { return *m_pathManager; }
  CLevelLights& GetLightSampler() { return *m_lightSampler; }
  bool HasLightSampler() const { return m_lightSampler != nullptr; }
  bool GetHasEnemies() const { return m_hasEnemies; }
  float GetPeaceTime() const { return m_peaceTime; }
  const std::map<int32_t, CPlayer*>& GetPlayers() const { return m_players; }
  const std::map<int32_t, CVehicle*>& GetVehicles() const { return m_vehicles; }
  const std::map<int32_t, CCombatItem*>& GetCombatItemMap() const { return m_items; }

 private:
  void RemoveLinkedItems(CCombatItem* item);
  void InsertItemIntoGrid(CCombatItem* item);

  CWorld* m_worldLink;
  CLevelSector* m_sector;
  CConfigDatabase* m_database;
  const CPerceptionConfig* m_perception;
  const uint32_t* m_worldClock;
  CNetwork* m_network;
  std::unique_ptr<CSpatialGrid> m_playerGrid;
  std::unique_ptr<CSpatialGrid> m_itemGrid;
  std::unique_ptr<CKnowledgeHuman> m_humanKnowledge;
  std::map<int32_t, CPlayer*> m_players;
  std::map<int32_t, CVehicle*> m_vehicles;
  std::map<int32_t, CCombatItem*> m_items;
  CGrid* m_grid;
  Navigation::CNavMesh* m_mesh;
  CBaseRandom* m_random;
  int32_t m_nextItemId = 0;
  std::vector<CCombatListener*> m_listeners;
  std::array<CPskActorLayout*, ITEMKIND_COUNT> m_itemTemplates{};
  std::unique_ptr<CPathManager> m_pathManager;
  std::unique_ptr<CLevelAreas> m_areas;
  std::vector<std::string> m_deadNames;
  std::unique_ptr<CLevelLights> m_lightSampler;
  std::vector<int> m_queryScratch;
  std::unique_ptr<CPerceptionEventList> m_perceptionEvents;
  std::unique_ptr<CHumanReactions> m_reactions;
  float m_peaceTime = 3.001f;
  bool m_forceReset = false;
  bool m_startsPeaceful;
  bool m_hasEnemies = true;
};

}  // namespace Logic::BK
