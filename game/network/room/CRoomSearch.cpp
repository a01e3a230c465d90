/*
 * Runs one asynchronous lobby search: the mode's enabled filters go into a lobby list request, and
 * the answer comes back through a bound call result that fills the result list. The search is then
 * marked finished and listeners get event 0 for success or 1 for failure.
 */
#include "game/network/room/CRoomSearch.h"

#include <cstdio>

#include "game/network/CMain.h"
#include "platform/steam/SteamUniverse.h"

namespace Network {

// The bound callback captures a raw this, so a pending call must be cancelled before the object
// goes.
CRoomSearchSteam::~CRoomSearchSteam() { m_client.Callbacks().CancelCallResult(m_call); }

int CRoomSearchSteam::MapComparison(int32_t kind) {
  static constexpr int kMap[6] = {Steam::kCompareEqual,   Steam::kCompareNotEqual,
                                  Steam::kCompareGreater, Steam::kCompareEqualOrGreater,
                                  Steam::kCompareLess,    Steam::kCompareEqualOrLess};
  // Kind 3 gives kCompareEqualOrGreater; a kind outside 0 to 5 falls back to equality.
  return kind >= 0 && kind < 6 ? kMap[kind] : Steam::kCompareEqual;
}

bool CRoomSearchSteam::Request(const RoomSearchParams& params) {
  const SSearchMode* mode = m_main.FindSearchMode(params.searchMode);
  if (mode == nullptr) return false;
  Steam::CMatchmaking& lobbies = m_client.Matchmaking();
  lobbies.AddRequestLobbyListNumericalFilter("KEY_SEARCH_MODE", params.searchMode, Steam::kCompareEqual);
  for (int i = 0; i < 5; ++i) {
    // A disabled filter adds no condition, so params.search[i] is ignored for it.
    if (!mode->filters[i].enabled) continue;
    char key[64];
    std::snprintf(key, sizeof(key), "KEY_SEARCH_INTEGER_%i", i);
    lobbies.AddRequestLobbyListNumericalFilter(key, params.search[i],
                                               MapComparison(mode->filters[i].comparison));
  }
  // A newer request replaces the pending one, whose answer would otherwise still reach OnList.
  m_client.Callbacks().CancelCallResult(m_call);
  m_call = lobbies.RequestLobbyList();
  if (m_call == 0) return false;
  m_client.Callbacks().BindCallResult(m_call, [this](const void* record) { OnList(record); });
  return true;
}

void CRoomSearchSteam::OnList(const void* record) {
  m_call = 0;
  const auto* answer = static_cast<const Steam::LobbyMatchList*>(record);
  // Holds a reference through RaiseEvent, since a listener may release its own.
  TRef<CRoomSearch> keep(this);
  if (answer == nullptr || answer->ioFailure) {
    m_finished = true;
    RaiseEvent(m_listeners, this, 1);
    return;
  }
  Steam::CMatchmaking& lobbies = m_client.Matchmaking();
  for (uint32_t i = 0; i < answer->count && i < 1024; ++i) {
    const uint64_t lobby = lobbies.GetLobbyByIndex(static_cast<int>(i));
    if (lobby == 0) break;
    RoomInfo info;
    info.lobbyId = lobby;
    const int limit = lobbies.GetLobbyMemberLimit(lobby);
    info.playerSlots = limit;
    // With a limit of 8 and 3 members, 5 slots are free.
    info.freePlayerSlots = limit - lobbies.GetNumLobbyMembers(lobby);
    info.flags = static_cast<uint32_t>(Steam::LobbyNumber(lobbies.GetLobbyData(lobby, "KEY_SEARCH_FLAGS")));
    info.data.searchMode = Steam::LobbyNumber(lobbies.GetLobbyData(lobby, "KEY_SEARCH_MODE"));
    for (int k = 0; k < 5; ++k) {
      char key[64];
      std::snprintf(key, sizeof(key), "KEY_SEARCH_INTEGER_%i", k);
      info.data.search[k] = Steam::LobbyNumber(lobbies.GetLobbyData(lobby, key));
    }
    info.hostEndpoint.reset(new CEndpointUserId(lobbies.GetLobbyOwner(lobby)));
    m_results.push_back(std::move(info));
  }
  // Set before the event so listeners already see the search as finished.
  m_finished = true;
  RaiseEvent(m_listeners, this, 0);
}

}  // namespace Network
