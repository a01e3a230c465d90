#include "game/game/tactical/CCombat.h"

#include <cmath>

#include "engine/physics/CPskRaycastHit.h"
#include "game/game/tactical/CAudio.h"
#include "game/game/tactical/CTacticalOptions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CRaycast.h"
#include "game/logic/tactical/CSystemLevelInstance.h"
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
void CCombat::OnKill(Logic::BK::CPlayer* attacker, Logic::BK::CPlayer* victim, int32_t value) {
  if (attacker == nullptr || victim == nullptr || m_options == nullptr) return;
  if (!IsKillCamKill(*victim, value != 0, m_options->IsKillCamOn())) return;
  if (KillIsInTheOpen(attacker->GetPosition(), victim->GetPosition()))
    m_options->StartKillCam(victim->GetPosition(), attacker->GetPosition());
}

bool CCombat::IsKillCamKill(const Logic::BK::CPlayer& victim, bool flaggedHit, bool killCamOn) {
  const int32_t side = victim.GetSide();
  // A seasoned enemy is always worth watching, whether or not the player wants the camera.
  if (side == 2 && victim.GetCharacter().experience.level > 5) return true;
  return killCamOn && side == 0 && flaggedHit;
}

bool CCombat::KillIsInTheOpen(const CMatVector3& shooter, const CMatVector3& victim) {
  const CMatVector3 d = victim - shooter;
  const float dist = d.Length();
  if (!(dist > 0.0f) || !std::isfinite(dist)) return false;
  const CMatVector3 dir = d * (1.0f / dist);
  const float h = dist < 15.0f ? dist : 15.0f;
  const CMatVector3 side = CMatVector3::Cross(CMatVector3(0.0f, 1.0f, 0.0f), dir);
  int free = 0;
  int blocked = 0;
  for (float s : {-3.0f, 0.0f, 3.0f}) {
    for (float y : {15.0f, 20.0f}) {
      const CMatVector3 from = shooter + dir * h + CMatVector3(0.0f, y, 0.0f) + side * s;
      const CPskRaycastHit hit = Logic::BK::CRaycast::TypedRaycast(
          Logic::BK::CRaycast::RAY_FIRE, -1, Logic::BK::CRaycast::kSenderNone, from, dir, dist - h + 1.0f);
      ++(hit.m_hit ? blocked : free);
    }
  }
  return free >= blocked;
}

void CCombat::OnPlayerRemoved(int32_t playerId) { m_players.erase(playerId); }

void CCombat::OnCombatStarted() {
  if (m_audio) m_audio->GetMusic().SetPlaylist(m_audio->GetMusicVariant() + 2);
  m_combatEvents.push_back(kEventCombatStarted);
}

void CCombat::OnCombatEnded() {
  if (m_audio) m_audio->GetMusic().SetPlaylist(m_audio->GetMusicVariant() + 5);
  m_combatEvents.push_back(kEventCombatEnded);
}

void CCombat::PrepareForDeletion(Logic::BK::CSystemLevelInstance* level) {
  if (level == nullptr) return;
  Logic::BK::CCombat& combat = level->GetCombat();
  combat.RemoveListener(this);
  // Only soldiers the rules still hold: a removed one's visual went with it.
  for (auto& [id, player] : m_players) {
    auto it = combat.GetPlayers().find(id);
    if (it != combat.GetPlayers().end() && it->second == player->GetLogicPlayer())
      it->second->RemoveListener(player.get());
  }
}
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
