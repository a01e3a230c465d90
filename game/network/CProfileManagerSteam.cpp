/*
 * Holds one reference to each profile slot from creation until replacement or destruction, and
 * finds profiles by slot, user id or controller index. The slots are null until CreateProfiles has
 * run, so each method here copes with an empty slot. Update compares the sign-in states from
 * before and after the profiles advance, and raises the sign-in event for those that changed.
 */
#include "game/network/CProfileManagerSteam.h"

#include <string>

#include "game/network/CProfileSteam.h"
#include "platform/steam/SteamUniverse.h"

namespace Network {

CProfileManagerSteam::~CProfileManagerSteam() {
  for (CProfileSteam*& profile : m_profiles) {
    if (profile != nullptr) profile->Release();
    profile = nullptr;
  }
}

void CProfileManagerSteam::CreateProfiles() {
  for (uint32_t i = 0; i < kProfileCount; ++i) {
    std::wstring name;
    if (i == 0) {
      // Widened byte by byte, as the platform's name is taken to be single-byte text.
      const char* persona = m_client.Friends().GetPersonaName();
      // A null persona pointer ends the loop at once and leaves profile 0 with an empty name.
      for (const char* c = persona; c != nullptr && *c != '\0'; ++c)
        name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    } else {
      const std::string text = "Player " + std::to_string(i + 1);
      name.assign(text.begin(), text.end());
    }
    // A repeated call drops the manager's reference to the old profile before the slot is
    // overwritten, which would otherwise leak it.
    if (m_profiles[i] != nullptr) m_profiles[i]->Release();
    m_profiles[i] = new CProfileSteam(*this, static_cast<int32_t>(i), name);
  }
}

CProfile* CProfileManagerSteam::GetProfile(uint32_t index) {
  return index < kProfileCount ? m_profiles[index] : nullptr;
}

CProfile* CProfileManagerSteam::FindProfileByUserId(uint64_t userId) {
  for (CProfileSteam* profile : m_profiles)
    if (profile != nullptr && profile->GetUserId() == userId) return profile;
  return nullptr;
}

CProfile* CProfileManagerSteam::FindProfileByLocalIndex(int32_t controllerIndex) {
  for (CProfileSteam* profile : m_profiles)
    if (profile != nullptr && profile->GetControllerIndex() == controllerIndex) return profile;
  return nullptr;
}

// Swaps controller indexes so that no two profiles share one. With profile 0 on 0 and profile 2 on
// 2, index 2 moves profile 2 to 0 and then profile 0 to 2.
bool CProfileManagerSteam::SetPrimaryLocalIndex(uint32_t index) {
  if (index >= kProfileCount || m_profiles[0] == nullptr) return false;
  const int32_t previous = m_profiles[0]->GetControllerIndex();
  if (CProfile* other = FindProfileByLocalIndex(static_cast<int32_t>(index)))
    other->SetControllerIndex(previous);
  m_profiles[0]->SetControllerIndex(static_cast<int32_t>(index));
  m_primaryIndex = static_cast<int32_t>(index);
  return true;
}

int32_t CProfileManagerSteam::GetPrimaryLocalIndex() {
  return m_profiles[0] != nullptr ? m_profiles[0]->GetControllerIndex() : 0;
}

void CProfileManagerSteam::Update(float seconds) {
  // Cleared before the listeners run, so a sign-in handler already sees IsFirstUpdate as false.
  m_firstUpdate = false;
  bool before[kProfileCount] = {};
  for (uint32_t i = 0; i < kProfileCount; ++i)
    before[i] = m_profiles[i] != nullptr && m_profiles[i]->IsSignedIn();
  for (CProfileSteam* profile : m_profiles)
    if (profile != nullptr) profile->Update(seconds);
  // Raised only on the change from signed out to signed in, so profile 0 is announced once, after
  // its first update.
  for (uint32_t i = 0; i < kProfileCount; ++i)
    if (!before[i] && m_profiles[i] != nullptr && m_profiles[i]->IsSignedIn())
      RaiseEvent(m_signIn, this, reinterpret_cast<intptr_t>(static_cast<CProfile*>(m_profiles[i])));
}

}  // namespace Network
