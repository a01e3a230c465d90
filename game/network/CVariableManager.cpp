/*
 * Stores values per profile in memory, in a map keyed by the profile's address. Setters create a
 * profile's entry on first use through DataOf, while getters go through FindData and never create
 * one. Entries stay until the manager is destroyed.
 */
#include "game/network/CVariableManager.h"

#include "game/network/CProfile.h"

namespace Network {

CVariableManagerWin32::~CVariableManagerWin32() {
  // Gives back both references each entry holds: the one its data was created with and the one
  // DataOf took on the profile.
  for (auto& [profile, data] : m_data) {
    data->Release();
    profile->Release();
  }
}

CVariableStorage::CProfileData& CVariableManagerWin32::DataOf(CProfile* profile) {
  auto it = m_data.find(profile);
  if (it != m_data.end()) return *it->second;
  // The reference keeps the profile alive while its address is a key; a freed address could be
  // reused by another profile, which would then inherit these values.
  profile->AddRef();
  auto* data = new CVariableStorage::CProfileData();
  m_data[profile] = data;
  return *data;
}

CVariableStorage::CProfileData* CVariableManagerWin32::FindData(CProfile* profile) {
  auto it = m_data.find(profile);
  return it == m_data.end() ? nullptr : it->second;
}

void CVariableManagerWin32::SetVariable(CProfile* profile, int32_t key, const Statistic::CValue& value) {
  if (profile != nullptr) DataOf(profile).m_values[key] = value;
}

void CVariableManagerWin32::SetIntVariable(CProfile* profile, int32_t key, int32_t value) {
  if (profile != nullptr) DataOf(profile).m_ints[key] = value;
}

// On false, value keeps what the caller had in it.
bool CVariableManagerWin32::GetVariable(CProfile* profile, int32_t key, Statistic::CValue& value) {
  CVariableStorage::CProfileData* data = FindData(profile);
  if (data == nullptr) return false;
  auto it = data->m_values.find(key);
  if (it == data->m_values.end()) return false;
  value = it->second;
  return true;
}

bool CVariableManagerWin32::GetIntVariable(CProfile* profile, int32_t key, int32_t& value) {
  CVariableStorage::CProfileData* data = FindData(profile);
  if (data == nullptr) return false;
  auto it = data->m_ints.find(key);
  if (it == data->m_ints.end()) return false;
  value = it->second;
  return true;
}

}  // namespace Network
