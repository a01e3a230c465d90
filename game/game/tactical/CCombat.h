// The presentation of one tactical level: it hears what the rules' combat reports, owns the visual
// soldiers, vehicles and combat items, spawns the impacts, explosions and decals, and switches the music
// between fighting and calm.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "game/game/tactical/CPlayer.h"
#include "game/logic/tactical/CCombatListener.h"

class CCamBase;
class CDspViewFrustum;

namespace Game {
class CLevel;
class CWorldViewItem;
namespace Ground {
class IManager;
}
}  // namespace Game

namespace Logic::BK {
class CCombat;
class CSystem;
class CSystemLevelInstance;
}  // namespace Logic::BK

namespace Visual {
class CStaticEntity;
class CTemplateManager;
}  // namespace Visual

namespace Game::BK {

class CAudio;
class CCombatItem;
class CCombatResources;
class CDynamics;
class CPlayerControlMouse;
class CTacticalOptions;
class CVehicle;

class CCombat : public Logic::BK::CCombatListener {
 public:
  // Combat events the music and the automatic pauses see.
  static constexpr int32_t kEventCombatStarted = 18;
  static constexpr int32_t kEventCombatEnded = 19;
  // The decal templates of the combat resources.
  static constexpr uint32_t kDecalExplosion = 0;
  static constexpr uint32_t kDecalDeath = 1;
  static constexpr uint32_t kDecalWound = 2;
  // The physics group of the level's pieces that belong to a combat item.
  static constexpr uint16_t kItemGroup = 6;
  // The lists of an item's level marker: its entities, and the ground layers under them.
  static constexpr int kEntityList = 0;
  static constexpr int kGroundLayerList = 2;
  static const std::vector<uint32_t>& EntityIds(const Logic::BK::CCombatItem& item);
  static const std::vector<uint32_t>& GroundLayerIds(const Logic::BK::CCombatItem& item);
  using PlayerMap = std::map<int32_t, std::unique_ptr<CPlayer>>;
  using VehicleMap = std::map<int32_t, std::unique_ptr<CVehicle>>;
  using ItemMap = std::map<int32_t, std::unique_ptr<CCombatItem>>;

  // Dynamics kind of a bullet impact on the surface; -1 for none.
  static int32_t ImpactKind(int32_t surface);

  // None is owned; each may be null.
  CCombat(CCombatResources* resources, Game::CLevel* level, CDynamics* dynamics, CTacticalOptions* options,
          CAudio* audio);
  ~CCombat() override;
  CCombat(const CCombat&) = delete;
  CCombat& operator=(const CCombat&) = delete;

  // Where the death and explosion decals go; may be null.
  void SetGround(Game::Ground::IManager* ground) { m_ground = ground; }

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

  // A visual soldier for every soldier of the rules level (the template gives what they are made from;
  // the creation mode by what the player's side knows), each registered with its soldier and leaving a
  // death decal; a vehicle visual (a tank for tanks) for every vehicle.
  void CreateVisuals(Logic::BK::CCombat& level, const CPlayerCreation& creation,
                     Visual::CTemplateManager* templates);
  // What the player's side knows of the soldier: 0 shown, 1 marked, 2 unknown.
  static int32_t CreationMode(const Logic::BK::CCombat& level, const Logic::BK::CPlayer& soldier);
  // Every soldier visual and vehicle goes; the rules soldiers that remain forget their visuals first.
  void Clear();
  // The rules level is gone with its soldiers: the visuals no longer touch them.
  void ForgetRules() {
    for (auto& [id, player] : m_players)
      if (player) player->ForgetSoldier();
  }
  // Whether a kill may be shown by the kill camera: flaggedHit is the rules' flag on the killing hit.
  static bool IsKillCamKill(const Logic::BK::CPlayer& victim, bool flaggedHit, bool killCamOn);
  // At least as many of six lines of fire around the shot are free as blocked.
  static bool KillIsInTheOpen(const CMatVector3& shooter, const CMatVector3& victim);

  // Before the game system deletes it: it and its soldiers stop listening to the rules' level (null when
  // that level went first), then every visual goes.
  void PrepareForDeletion(Logic::BK::CSystemLevelInstance* level);
  // After the level start made every soldier and vehicle: status effects shown, vehicles placed.
  void FinishSetUp();
  // At the level start every door's pieces still turning run on, the door with them, in steps of the
  // seconds until they stand, at most maxSteps a piece (a turn that never ends cannot hold the start up);
  // answers the steps run.
  int SettleDoors(const Logic::BK::CCombat& level, float seconds, int maxSteps);
  // One presentation frame of the soldiers, vehicles and items; frustums may be null. Without a see-through
  // test, a soldier has the occlusion look when the mouse control finds him inside a see-through building.
  void Update(CPlayerControlMouse* mouse, Logic::BK::CSystem* rules, float scaledSeconds, float frameSeconds,
              const CDspViewFrustum* mainFrustum, const CDspViewFrustum* reflectionFrustum, uint32_t frame,
              const CMatVector3& camera = CMatVector3(), const CPlayer::SeeThroughTest& seeThrough = {});
  // From cameras alone nothing can be culled: every soldier counts as out of view.
  void Update(CPlayerControlMouse* mouse, Logic::BK::CSystem* rules, float scaledSeconds, float frameSeconds,
              const CCamBase* mainCamera, const CCamBase* reflectionCamera, uint32_t frame);
  // Appends what the world view draws of the level's soldiers, vehicles and items.
  void CollectItems(std::vector<Game::CWorldViewItem*>& items);
  // The death callback of every soldier: a blood decal under a shown body.
  void AddDeathDecal(CPlayer& player, bool skipFade);

  // Takes ownership; a soldier already stored under the id is replaced.
  CPlayer* AddPlayer(int32_t characterId, std::unique_ptr<CPlayer> player);
  CPlayer* FindPlayer(int32_t characterId) const;
  CPlayer* FindParticipant(int32_t characterId) const { return FindPlayer(characterId); }
  const PlayerMap& GetPlayers() const { return m_players; }
  CVehicle* AddVehicle(int32_t vehicleId, std::unique_ptr<CVehicle> vehicle);
  const VehicleMap& GetVehicles() const { return m_vehicles; }
  // Takes ownership; an item already stored under the id is replaced.
  CCombatItem* AddItem(int32_t itemId, std::unique_ptr<CCombatItem> item);
  const ItemMap& GetItems() const { return m_items; }
  std::vector<int32_t>& GetCombatEvents() { return m_combatEvents; }

 private:
  Visual::CStaticEntity* FindVisualEntity(uint32_t id) const;
  void Spawn(uint32_t kind, const CMatVector3& at);
  void AddDecal(uint32_t decal, const CMatVector3& at, float angle, float below, float above, bool skipFade,
                float timeOffset);

  CCombatResources* m_resources;
  Game::CLevel* m_level;
  CTacticalOptions* m_options;
  CAudio* m_audio;
  CDynamics* m_dynamics;
  Game::Ground::IManager* m_ground = nullptr;
  PlayerMap m_players;
  VehicleMap m_vehicles;
  ItemMap m_items;
  std::vector<int32_t> m_combatEvents;
};

}  // namespace Game::BK
