/*
 * Keeps lobbies for clients that share one universe, so creating, joining, leaving and searching
 * act at once on the universe's own records. The outcome is settled when a request returns; the
 * caller still gets a call handle, and the answer is posted to the client under it. Other members
 * hear of joins and departures through posted kLobbyChatUpdate events. The free functions decide
 * which lobbies a search lists, while the CUniverse methods create, find and remove lobbies and
 * pass ownership on.
 */
#include "platform/steam/SteamMatchmaking.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/steam/SteamUniverse.h"

namespace Steam {

// Takes one optional minus, then digits to the end, so "+5" and "5a" give 0. Twelve characters
// leave room for "-2147483648" (11) and keep the value well inside long long; "2147483648" passes
// the digit check but fails the int range and gives 0.
int LobbyNumber(const std::string& text) {
  if (text.empty() || text.size() > 12) return 0;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return 0;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value < INT_MIN || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

bool LobbyMatches(const SLobby& lobby, const std::vector<SLobbyFilter>& filters) {
  if (lobby.type != kLobbyTypePublic || static_cast<int>(lobby.members.size()) >= lobby.limit) return false;
  for (const SLobbyFilter& filter : filters) {
    auto it = lobby.data.find(filter.key);
    // A missing key counts as 0, so a lobby without it passes "not equal to 3" and fails "greater
    // than 0".
    const int value = it == lobby.data.end() ? 0 : LobbyNumber(it->second);
    bool pass = false;
    switch (filter.comparison) {
      case kCompareEqualOrLess:
        pass = value <= filter.value;
        break;
      case kCompareLess:
        pass = value < filter.value;
        break;
      case kCompareEqual:
        pass = value == filter.value;
        break;
      case kCompareGreater:
        pass = value > filter.value;
        break;
      case kCompareEqualOrGreater:
        pass = value >= filter.value;
        break;
      case kCompareNotEqual:
        pass = value != filter.value;
        break;
      default:
        pass = false;
    }
    if (!pass) return false;
  }
  return true;
}

// A limit out of range returns 0 before a lobby is made or an answer posted. The creator is seated
// without a look at the limit, so a limit of 0 or 1 gives a lobby that is full from the start.
CallbackHandle CMatchmakingHeadless::CreateLobby(int type, int maxMembers) {
  if (maxMembers < 0 || maxMembers > kMaxLobbyMembers) return 0;
  SLobby& lobby = m_universe.NewLobby();
  lobby.owner = m_client.GetSteamID();
  lobby.type = type == kLobbyTypePublic ? kLobbyTypePublic : kLobbyTypePrivate;
  lobby.limit = maxMembers;
  lobby.members.push_back(lobby.owner);
  const CallbackHandle call = m_client.Callbacks().NewCallResult();
  auto answer = std::make_shared<LobbyCreated>();
  answer->lobby = lobby.id;
  m_client.PostCallResult(call, answer);
  return call;
}

CallbackHandle CMatchmakingHeadless::JoinLobby(uint64_t id) {
  const CallbackHandle call = m_client.Callbacks().NewCallResult();
  auto answer = std::make_shared<LobbyEnter>();
  answer->lobby = id;
  SLobby* lobby = m_universe.FindLobby(id);
  const uint64_t self = m_client.GetSteamID();
  if (lobby == nullptr) {
    answer->response = kEnterDoesntExist;
  } else if (std::find(lobby->members.begin(), lobby->members.end(), self) != lobby->members.end()) {
    // Membership is tested before fullness, so someone already inside a full lobby gets success
    // and is not listed twice.
    answer->response = kEnterSuccess;
  } else if (static_cast<int>(lobby->members.size()) >= lobby->limit) {
    answer->response = kEnterFull;
  } else {
    lobby->members.push_back(self);
    for (uint64_t member : lobby->members) {
      CClient* other = member == self ? nullptr : m_universe.FindClient(member);
      if (other == nullptr) continue;
      auto change = std::make_shared<LobbyChatUpdate>();
      *change = LobbyChatUpdate{id, self, self, kMemberEntered};
      other->Post(kLobbyChatUpdate, change);
    }
  }
  m_client.PostCallResult(call, answer);
  return call;
}

void CMatchmakingHeadless::LeaveLobby(uint64_t id) {
  m_universe.RemoveLobbyMember(id, m_client.GetSteamID(), kMemberLeft);
}

uint64_t CMatchmakingHeadless::GetLobbyOwner(uint64_t id) {
  SLobby* lobby = m_universe.FindLobby(id);
  return lobby != nullptr ? lobby->owner : 0;
}

bool CMatchmakingHeadless::SetLobbyData(uint64_t id, const std::string& key, const std::string& value) {
  SLobby* lobby = m_universe.FindLobby(id);
  if (lobby == nullptr || lobby->owner != m_client.GetSteamID() || key.empty() ||
      key.size() > kMaxLobbyText || value.size() > kMaxLobbyText)
    return false;
  // At the cap a new key is refused, but an existing one can still be overwritten.
  if (lobby->data.size() >= kMaxLobbyKeys && lobby->data.count(key) == 0) return false;
  lobby->data[key] = value;
  return true;
}

std::string CMatchmakingHeadless::GetLobbyData(uint64_t id, const std::string& key) {
  SLobby* lobby = m_universe.FindLobby(id);
  if (lobby == nullptr) return std::string();
  auto it = lobby->data.find(key);
  return it == lobby->data.end() ? std::string() : it->second;
}

CallbackHandle CMatchmakingHeadless::RequestLobbyList() {
  const std::vector<SLobbyFilter> filters = TakeFilters();
  // The list is replaced here, not when the answer is delivered, so GetLobbyByIndex shows the new
  // result at once. It is a snapshot of ids: a lobby may be gone later, and its lookups then give
  // 0 or an empty string.
  m_list.clear();
  for (const auto& [id, lobby] : m_universe.GetLobbies())
    if (LobbyMatches(lobby, filters)) m_list.push_back(id);
  const CallbackHandle call = m_client.Callbacks().NewCallResult();
  auto answer = std::make_shared<LobbyMatchList>();
  answer->count = static_cast<uint32_t>(m_list.size());
  m_client.PostCallResult(call, answer);
  return call;
}

int CMatchmakingHeadless::GetLobbyMemberLimit(uint64_t id) {
  SLobby* lobby = m_universe.FindLobby(id);
  return lobby != nullptr ? lobby->limit : 0;
}

int CMatchmakingHeadless::GetNumLobbyMembers(uint64_t id) {
  SLobby* lobby = m_universe.FindLobby(id);
  return lobby != nullptr ? static_cast<int>(lobby->members.size()) : 0;
}

uint64_t CMatchmakingHeadless::GetLobbyMemberByIndex(uint64_t id, int index) {
  SLobby* lobby = m_universe.FindLobby(id);
  if (lobby == nullptr || index < 0 || static_cast<size_t>(index) >= lobby->members.size()) return 0;
  return lobby->members[static_cast<size_t>(index)];
}

SLobby& CUniverse::NewLobby() {
  const uint64_t id = kLobbyIdBase + (++m_lastLobby);
  SLobby& lobby = m_lobbies[id];
  lobby.id = id;
  return lobby;
}

SLobby* CUniverse::FindLobby(uint64_t id) {
  auto it = m_lobbies.find(id);
  return it == m_lobbies.end() ? nullptr : &it->second;
}

void CUniverse::RemoveLobbyMember(uint64_t id, uint64_t user, uint32_t change) {
  SLobby* lobby = FindLobby(id);
  if (lobby == nullptr) return;
  auto it = std::find(lobby->members.begin(), lobby->members.end(), user);
  if (it == lobby->members.end()) return;
  lobby->members.erase(it);
  if (lobby->members.empty()) {
    // Erasing the entry leaves the lobby pointer dangling, so nothing below may run.
    m_lobbies.erase(id);
    return;
  }
  // The earliest remaining member owns the lobby from now on.
  if (lobby->owner == user) lobby->owner = lobby->members.front();
  // The leaver is already off the list and ownership is settled, so a member that asks for the
  // owner on hearing the update gets the new one.
  for (uint64_t member : lobby->members) {
    CClient* other = FindClient(member);
    if (other == nullptr) continue;
    auto update = std::make_shared<LobbyChatUpdate>();
    *update = LobbyChatUpdate{id, user, user, change};
    other->Post(kLobbyChatUpdate, update);
  }
}

}  // namespace Steam
