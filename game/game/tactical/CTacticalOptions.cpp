#include "game/game/tactical/CTacticalOptions.h"

#include "game/network/CGameNetwork.h"

namespace Game::BK {

const char* const CTacticalOptions::kPauseNames[kPauses] = {
    "SpottedByEnemy", "EnemySpotted", "EnemyGrenadeSpotted", "EnemyKilled", "LostTarget", "LowOnHealth",
    "Wounded",        "Dead",         "OutOfAmmo",           "WeaponJammed", "OrderNeeded"};

void CTacticalOptions::Load() {
  if (!m_network) return;
  for (int i = 0; i < kPauses; ++i) m_pauses[i] = m_network->ReadRegistryDword(kSubKey, kPauseNames[i], m_pauses[i]) != 0;
  m_killCam = m_network->ReadRegistryDword(kSubKey, kKillCamName, m_killCam) != 0;
}

void CTacticalOptions::SetPause(int32_t index, bool on) {
  if (index < 0 || index >= kPauses) return;
  m_pauses[index] = on;
  Store(kPauseNames[index], on);
}

void CTacticalOptions::SetKillCam(bool on) {
  m_killCam = on;
  Store(kKillCamName, on);
}

void CTacticalOptions::Store(const char* name, bool on) {
  if (m_network) m_network->WriteRegistryDword(kSubKey, name, on ? 1u : 0u);
}

}  // namespace Game::BK
