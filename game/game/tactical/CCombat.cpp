#include "game/game/tactical/CCombat.h"

#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CMusic.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CVehicle.h"

namespace Game::BK {

CCombat::CCombat(CCombatResources* resources, Game::CLevel* level, CDynamics* dynamics, CTacticalOptions* options,
                 CAudio* audio)
    : m_resources(resources), m_level(level), m_options(options), m_audio(audio), m_dynamics(dynamics) {}

CCombat::~CCombat() {
  m_vehicles.clear();
  m_players.clear();
}

void CCombat::OnCombatItemAdded(Logic::BK::CCombatItem*) {}
void CCombat::OnCombatItemRemoved(Logic::BK::CCombatItem*) {}
void CCombat::OnCombatItemEvent(Logic::BK::CCombatItem*) {}
void CCombat::OnCombatItemChanged(Logic::BK::CCombatItem*, int32_t, int32_t) {}
void CCombat::OnCombatItemStateEvent(Logic::BK::CCombatItem*, int32_t, int32_t) {}
void CCombat::OnCombatItemCreated(Logic::BK::CCombatItem*) {}
void CCombat::OnKill(Logic::BK::CPlayer*, Logic::BK::CPlayer*, int32_t) {}

void CCombat::OnPlayerRemoved(int32_t playerId) { m_players.erase(playerId); }

void CCombat::OnCombatStarted() {
  if (m_audio) m_audio->GetMusic().SetPlaylist(m_audio->GetMusicVariant() + 2);
  m_combatEvents.push_back(kEventCombatStarted);
}

void CCombat::OnCombatEnded() {
  if (m_audio) m_audio->GetMusic().SetPlaylist(m_audio->GetMusicVariant() + 5);
  m_combatEvents.push_back(kEventCombatEnded);
}

void CCombat::PrepareForDeletion() {}
void CCombat::FinishSetUp() {}

void CCombat::Update(CPlayerControlMouse*, Logic::BK::CSystem*, float, float frameSeconds, const CCamBase*,
                     const CCamBase*, uint32_t) {
  for (auto& [id, player] : m_players) player->Update(frameSeconds);
}

void CCombat::CollectItems(std::vector<Game::CWorldViewItem*>& items) {
  for (auto& [id, player] : m_players) items.push_back(player.get());
  for (auto& [id, vehicle] : m_vehicles) items.push_back(vehicle.get());
}

CPlayer* CCombat::AddPlayer(int32_t characterId, std::unique_ptr<CPlayer> player) {
  CPlayer* raw = player.get();
  m_players[characterId] = std::move(player);
  return raw;
}

CPlayer* CCombat::FindPlayer(int32_t characterId) const {
  auto it = m_players.find(characterId);
  return it == m_players.end() ? nullptr : it->second.get();
}

CVehicle* CCombat::AddVehicle(int32_t vehicleId, std::unique_ptr<CVehicle> vehicle) {
  CVehicle* raw = vehicle.get();
  m_vehicles[vehicleId] = std::move(vehicle);
  return raw;
}

}  // namespace Game::BK
