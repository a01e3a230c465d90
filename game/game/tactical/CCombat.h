// The presentation of one tactical level: it hears what the rules' combat reports, owns the visual
// soldiers and vehicles, and switches the music between fighting and calm.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CCombatListener.h"

class CCamBase;

namespace Game {
class CLevel;
class CWorldViewItem;
}  // namespace Game

namespace Logic::BK {
class CSystem;
class CSystemLevelInstance;
}  // namespace Logic::BK

namespace Game::BK {

class CAudio;
class CCombatResources;
class CDynamics;
class CPlayer;
class CPlayerControlMouse;
class CTacticalOptions;
class CVehicle;

class CCombat : public Logic::BK::CCombatListener {
 public:
  // Combat events the music and the automatic pauses see.
  static constexpr int32_t kEventCombatStarted = 18;
  static constexpr int32_t kEventCombatEnded = 19;
  using PlayerMap = std::map<int32_t, std::unique_ptr<CPlayer>>;
  using VehicleMap = std::map<int32_t, std::unique_ptr<CVehicle>>;

  // None is owned; each may be null.
  CCombat(CCombatResources* resources, Game::CLevel* level, CDynamics* dynamics, CTacticalOptions* options,
          CAudio* audio);
  ~CCombat() override;
  CCombat(const CCombat&) = delete;
  CCombat& operator=(const CCombat&) = delete;

  void OnCombatItemAdded(Logic::BK::CCombatItem* item) override;
  void OnCombatItemRemoved(Logic::BK::CCombatItem* item) override;
  void OnCombatItemEvent(Logic::BK::CCombatItem* item) override;
  void OnCombatItemChanged(Logic::BK::CCombatItem* item, int32_t oldState, int32_t newState) override;
  void OnCombatItemStateEvent(Logic::BK::CCombatItem* item, int32_t oldState, int32_t newState) override;
  void OnCombatItemCreated(Logic::BK::CCombatItem* item) override;
  void OnKill(Logic::BK::CPlayer* attacker, Logic::BK::CPlayer* victim, int32_t value) override;
  void OnPlayerRemoved(int32_t playerId) override;
  void OnCombatStarted() override;
  void OnCombatEnded() override;

  // Whether a kill may be shown by the kill camera: flaggedHit is the rules' flag on the killing hit.
  static bool IsKillCamKill(const Logic::BK::CPlayer& victim, bool flaggedHit, bool killCamOn);
  // At least as many of six lines of fire around the shot are free as blocked.
  static bool KillIsInTheOpen(const CMatVector3& shooter, const CMatVector3& victim);

  // Before the game system deletes it: it and its soldiers stop listening to the rules' level (may be null).
  void PrepareForDeletion(Logic::BK::CSystemLevelInstance* level);
  // After the level start made every soldier and vehicle.
  void FinishSetUp();
  // One presentation frame of the soldiers, vehicles and items.
  void Update(CPlayerControlMouse* mouse, Logic::BK::CSystem* rules, float scaledSeconds, float frameSeconds,
              const CCamBase* mainCamera, const CCamBase* reflectionCamera, uint32_t frame);
  // Appends what the world view draws of the level's soldiers, vehicles and items.
  void CollectItems(std::vector<Game::CWorldViewItem*>& items);

  // Takes ownership; a soldier already stored under the id is replaced.
  CPlayer* AddPlayer(int32_t characterId, std::unique_ptr<CPlayer> player);
  CPlayer* FindPlayer(int32_t characterId) const;
  const PlayerMap& GetPlayers() const { return m_players; }
  CVehicle* AddVehicle(int32_t vehicleId, std::unique_ptr<CVehicle> vehicle);
  const VehicleMap& GetVehicles() const { return m_vehicles; }
  std::vector<int32_t>& GetCombatEvents() { return m_combatEvents; }

 private:
  CCombatResources* m_resources;
  Game::CLevel* m_level;
  CTacticalOptions* m_options;
  CAudio* m_audio;
  CDynamics* m_dynamics;
  PlayerMap m_players;
  VehicleMap m_vehicles;
  std::vector<int32_t> m_combatEvents;
};

}  // namespace Game::BK
