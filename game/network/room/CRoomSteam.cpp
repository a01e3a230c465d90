/*
 * Carries a platform-backed room from request to closing. Create and Join put the room in a
 * waiting state and bind a call result; the answer arrives in OnCreated or OnEntered, where
 * TakeLobby settles the lobby, the local user and the host before room communication starts and
 * peers are added. From then on OnMemberChange keeps the peer mesh in step with the lobby. Failed
 * requests end in Refuse, while Close only begins the closing, which Update or the destructor
 * finishes.
 */
#include "game/network/room/CRoomSteam.h"

#include <algorithm>
#include <cstdio>

#include "game/network/CEndpoint.h"
#include "game/network/CMainSteam.h"
#include "game/network/CMatchmakingSteam.h"
#include "game/network/CPeerMesh.h"
#include "platform/steam/SteamUniverse.h"

namespace Network {

namespace {

// Lobby data is text, so numbers are published in decimal; the value passes through int, which
// makes the text a signed 32-bit number.
std::string Decimal(int64_t value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%i", static_cast<int>(value));
  return text;
}

}  // namespace

// The sockets are built from the client parameter because m_client is declared after m_sockets and
// is not bound yet at that point.
CRoomSteam::CRoomSteam(CMainSteam& main, Steam::CClient& client, CMatchmaking& matchmaking)
    : CRoom(main, &matchmaking),
      m_manager(matchmaking),
      m_sockets(std::make_unique<CSocketManagerSteam>(main.GetPacketManager(), client)),
      m_client(client) {
  m_memberCallback =
      client.Callbacks().Register(Steam::kLobbyChatUpdate, [this](const void* r) { OnMemberChange(r); });
}

// A room destroyed before kClosed is closed on the spot, since no further Update will come to
// finish it.
CRoomSteam::~CRoomSteam() {
  if (GetState() != kClosed) {
    if (GetState() != kClosing) Close(kCloseReleased);
    FinishClose(kCloseReleased);
  }
  // The bound lambdas capture this, so they must be withdrawn before the object is gone.
  m_client.Callbacks().Unregister(m_memberCallback);
  m_client.Callbacks().CancelCallResult(m_createCall);
  m_client.Callbacks().CancelCallResult(m_joinCall);
  // Closing took the mesh down: its sockets belonged to the socket manager, which goes now.
  m_sockets.reset();
}

// The data is stored first, so it is kept even when the mode is not registered and nothing gets
// published.
bool CRoomSteam::SetRoomData(const RoomData& data) {
  m_roomData = data;
  if (!HasFlags(kRoomLobby)) return true;
  if (m_main.FindSearchMode(data.searchMode) == nullptr) return false;
  Steam::CMatchmaking& lobbies = m_client.Matchmaking();
  bool all = lobbies.SetLobbyData(m_lobby, "KEY_SEARCH_MODE", Decimal(data.searchMode));
  // The call stands left of && so that it runs even after an earlier failure: one refused key
  // makes the result false, but the remaining keys are still sent.
  all = lobbies.SetLobbyData(m_lobby, "KEY_SEARCH_FLAGS", Decimal(GetFlags())) && all;
  for (int i = 0; i < 5; ++i) {
    char key[64];
    std::snprintf(key, sizeof(key), "KEY_SEARCH_INTEGER_%i", i);
    all = lobbies.SetLobbyData(m_lobby, key, Decimal(data.search[i])) && all;
  }
  return all;
}

// Asking again during kClosing changes nothing, because Close returns early there; the answer
// turns true once the state is kClosed.
bool CRoomSteam::CanRelease() {
  if (GetState() == kClosed) return true;
  Close(kCloseReleased);
  return false;
}

void CRoomSteam::Update(float seconds) {
  m_sockets->Update(seconds);
  // Create makes no platform call for a room without kRoomLobby, so no answer would ever start its
  // communication; it starts here instead.
  if (!HasFlags(kRoomLobby) && (GetState() == kCreating || GetState() == kJoining)) {
    StartRoomComm(0);
    if (GetPeerMesh() != nullptr) GetPeerMesh()->AddPeer(m_hostUser, CEndpointUserId(m_hostUser));
  }
  if (GetState() == kClosing) FinishClose(m_closeReason);
}

// The mesh takes m_localUser as it stands now, which is why TakeLobby runs before StartRoomComm in
// both answers.
std::unique_ptr<CPeerMesh> CRoomSteam::CreatePeerMesh(const std::vector<SChannelEntry>& channels) {
  return std::make_unique<CPeerMesh>(*m_sockets, channels, m_localUser, CEndpointIp::FromBytes(127, 0, 0, 1));
}

void CRoomSteam::Close(int reason) {
  const int state = GetState();
  // A closing already under way keeps its first reason.
  if (state == kIdle || state == kClosing || state == kClosed) return;
  m_closeReason = reason;
  BeginClose();
  // Join sets m_lobby before the platform has answered, so a nonzero id does not prove entry; the
  // state from before BeginClose decides. A lobby still being created or joined is left by
  // TakeLobby when its answer comes.
  if (HasFlags(kRoomLobby) && state != kCreating && state != kJoining && m_lobby != 0)
    m_client.Matchmaking().LeaveLobby(m_lobby);
}

// The state changes last, after the manager and the listeners have been told of the failure.
void CRoomSteam::Refuse(int code) {
  m_manager.OnRoomOpened(this, code);
  Raise(kListOpened, this, code);
  SetState(kClosed);
}

void CRoomSteam::Create(CProfile&, const RoomCreateParams& params) {
  if (!m_manager.CanOpenRoom()) {
    Refuse(kCloseAnotherRoom);
    return;
  }
  SetState(kCreating);
  SetSlots(params.playerSlots, params.reservedSlots);
  m_roomData = params.data;
  AddFlags(params.flags);
  // A call still waiting for its answer is not issued twice.
  if (!HasFlags(kRoomLobby) || m_createCall != 0) return;
  // The lobby's capacity counts both kinds of slot: 6 player and 2 reserved slots ask for a public
  // lobby of 8, while 0 and 4 ask for a private lobby of 4.
  const int type = params.playerSlots > 0 ? Steam::kLobbyTypePublic : Steam::kLobbyTypePrivate;
  m_createCall = m_client.Matchmaking().CreateLobby(type, params.playerSlots + params.reservedSlots);
  if (m_createCall == 0) {
    Refuse(kCloseFailure);
    return;
  }
  m_client.Callbacks().BindCallResult(m_createCall, [this](const void* r) { OnCreated(r); });
}

void CRoomSteam::Join(CProfile&, const RoomInfo& info) {
  if (!m_manager.CanOpenRoom()) {
    Refuse(kCloseAnotherRoom);
    return;
  }
  SetState(kJoining);
  m_lobby = info.lobbyId;
  // A joiner takes over the found room's flags whole, where Create adds its flags to those already
  // set.
  SetFlags(info.flags);
  m_roomData = info.data;
  SetSlots(info.playerSlots, info.reservedSlots);
  if (m_joinCall != 0) return;
  m_joinCall = m_client.Matchmaking().JoinLobby(info.lobbyId);
  if (m_joinCall == 0) {
    Refuse(kCloseFailure);
    return;
  }
  m_client.Callbacks().BindCallResult(m_joinCall, [this](const void* r) { OnEntered(r); });
}

// Returns false when the room was closed while the platform was still answering; the lobby just
// gained is then left at once, so the caller must not go on.
bool CRoomSteam::TakeLobby(uint64_t lobby) {
  m_lobby = lobby;
  const int state = GetState();
  if (state == kIdle || state == kClosing || state == kClosed) {
    m_client.Matchmaking().LeaveLobby(lobby);
    return false;
  }
  m_localUser = m_client.GetSteamID();
  m_hostUser = m_client.Matchmaking().GetLobbyOwner(lobby);
  return true;
}

void CRoomSteam::OnCreated(const void* record) {
  m_createCall = 0;
  const auto* answer = static_cast<const Steam::LobbyCreated*>(record);
  // Holds a reference through the whole answer, since listeners told of a failure may drop theirs.
  TRef<CRoom> keep(this);
  if (answer == nullptr || answer->result != Steam::kResultOK) {
    Refuse(kCloseFailure);
    return;
  }
  if (!TakeLobby(answer->lobby)) return;
  // Publishing needs m_lobby, so it follows TakeLobby.
  SetRoomData(m_roomData);
  StartRoomComm(0);
  GetPeerMesh()->AddPeer(m_hostUser, CEndpointUserId(m_hostUser));
}

void CRoomSteam::OnEntered(const void* record) {
  m_joinCall = 0;
  const auto* answer = static_cast<const Steam::LobbyEnter*>(record);
  TRef<CRoom> keep(this);
  if (answer == nullptr || answer->response != Steam::kEnterSuccess) {
    Refuse(kCloseFailure);
    return;
  }
  if (!TakeLobby(answer->lobby)) return;
  StartRoomComm(0);
  CPeerMesh* mesh = GetPeerMesh();
  mesh->AddPeer(m_hostUser, CEndpointUserId(m_hostUser));
  // The host admits a machine only once it reaches every member: reach them all now.
  Steam::CMatchmaking& lobbies = m_client.Matchmaking();
  const int members = std::min(lobbies.GetNumLobbyMembers(m_lobby), Steam::kMaxLobbyMembers);
  for (int i = 0; i < members; ++i) {
    const uint64_t member = lobbies.GetLobbyMemberByIndex(m_lobby, i);
    // The host was added above and is passed over here by the GetPeer test.
    if (member != 0 && mesh->GetPeer(member) == nullptr) mesh->AddPeer(member, CEndpointUserId(member));
  }
}

void CRoomSteam::OnMemberChange(const void* record) {
  const auto* change = static_cast<const Steam::LobbyChatUpdate*>(record);
  // The callback is registered for the platform client, not for one lobby, so changes in other
  // lobbies are dropped here.
  if (change == nullptr || change->lobby != m_lobby || m_lobby == 0 || change->change == 0) return;
  CPeerMesh* mesh = GetPeerMesh();
  if (mesh == nullptr || GetState() == kClosing || GetState() == kClosed) return;
  TRef<CRoom> keep(this);
  const uint64_t user = change->changed;
  if (change->change == Steam::kMemberEntered) {
    if (mesh->GetPeer(user) == nullptr) mesh->AddPeer(user, CEndpointUserId(user));
    return;
  }
  // Any change other than an entry counts as a departure. A second notice for the same user ends
  // here, because the peer is already gone.
  if (mesh->GetPeer(user) == nullptr || user == m_localUser) return;
  mesh->RemovePeer(user);
  if (user != m_hostUser) return;
  if (!HasFlags(kRoomMigration)) {
    Close(kCloseHostLeft);
    return;
  }
  // The platform is asked for the lobby's owner again; if that is this machine, IsHost answers
  // true from here on.
  m_hostUser = m_client.Matchmaking().GetLobbyOwner(m_lobby);
  BeginHostMigration(user, m_hostUser);
}

}  // namespace Network
