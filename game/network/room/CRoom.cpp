/*
 * Keeps the state of one multiplayer room and turns peer traffic into changes of that state and
 * events for listeners. Messages on the room's own channel go to the active protocol object, host
 * or client, which calls back through CRoomCommInterface to change players and match; packets on
 * other channels become user packets, delivered at once or queued. UpdateRoom drives the mesh,
 * then the protocol object, then the queue. StartRoomComm has to build the mesh before anything
 * can be sent, and a close runs BeginClose before FinishClose. Listeners may remove players or
 * close the room from inside an event, so state read before an event can be stale after it.
 */
#include "game/network/room/CRoom.h"

#include <algorithm>
#include <cstring>

#include "game/network/CCommunityManager.h"
#include "game/network/CPeerMesh.h"
#include "game/network/CProfile.h"
#include "game/network/room/CRoomComm.h"

namespace Network {

// Works on its own copy of the channel table and claims the first entry not in use for room
// messages, growing the table when the existing entries are taken. With just entries 0 and 1, both
// in use, id 2 is added and becomes the room channel. If ids 0 to 254 are all in use,
// m_roomChannel stays kNoChannel.
CRoom::CRoom(CMain& main, CMatchmakingRoomInterface* matchmaking)
    : m_main(main), m_matchmaking(matchmaking), m_channels(main.GetChannels()) {
  for (size_t id = 0; id < kNoChannel; ++id) {
    if (id >= m_channels.size()) m_channels.resize(id + 1);
    if (m_channels[id].inUse != 0) continue;
    // Flags 3 leave bit 8 clear, so the room's own channel is not match bound.
    m_channels[id] = SChannelEntry{kRoomChannelFlags, 1};
    m_roomChannel = static_cast<uint8_t>(id);
    break;
  }
}

CRoom::~CRoom() {
  // The protocol objects listen to the mesh: they go first.
  if (m_active != nullptr) m_active->Deactivate();
  m_active = nullptr;
  m_host.reset();
  m_client.reset();
  // Last, because the destructor of a protocol object still removes its listeners from the mesh.
  m_mesh.reset();
}

// The handles are moved out first, so code that runs while the players are released sees an empty
// m_players and not a vector in the middle of clearing. They have to go because held players keep
// the room alive.
void CRoom::OnOrphaned() {
  std::vector<THandle<CPlayer>> players = std::move(m_players);
  m_players.clear();
  players.clear();
  Close(kCloseReleased);
}

CPlayer* CRoom::FindPlayer(uint32_t number) const {
  for (const THandle<CPlayer>& p : m_players)
    if (p->GetNumber() == number) return p.Get();
  return nullptr;
}

// User packets name players by byte id. One that belongs to nobody, such as that of a player who
// has left, gives null, and callers have to expect it.
CPlayer* CRoom::FindPlayerByByteId(uint8_t byteId) const {
  for (const THandle<CPlayer>& p : m_players)
    if (p->GetByteId() == byteId) return p.Get();
  return nullptr;
}

// Goes by the flag on the players, not by m_hostPlayer: the result is null while the host's number
// is known but that player is not in the list yet.
CPlayer* CRoom::GetHostPlayer() const {
  for (const THandle<CPlayer>& p : m_players)
    if (p->IsHostPlayer()) return p.Get();
  return nullptr;
}

// Name and flags do not count. A player who was renamed or became ready is still the same one, so
// SetPlayerList keeps the object and just updates its display name.
bool CRoom::SameRecord(const PlayerRecord& a, const PlayerRecord& b) {
  return a.number == b.number && a.byteId == b.byteId && a.peerUserId == b.peerUserId &&
         a.localIndex == b.localIndex && a.guestMark == b.guestMark && a.profileUserId == b.profileUserId;
}

// m_index has to equal the position in m_players. With players at 0, 1 and 2, erasing the middle
// one moves the last from 2 to 1.
void CRoom::Renumber() {
  for (size_t i = 0; i < m_players.size(); ++i) m_players[i]->m_index = static_cast<int32_t>(i);
}

// Moves the handle out before erasing, so the player is released at the end of the function, when
// the vector and the indices agree again. The index must be below m_players.size().
void CRoom::ErasePlayerAt(size_t index) {
  THandle<CPlayer> player = std::move(m_players[index]);
  m_players.erase(m_players.begin() + static_cast<std::ptrdiff_t>(index));
  Renumber();
}

// The caller has to put the new object into m_players, whose handle then holds it. A profile is
// attached to local players with an index below kProfileCount; the rest get null. Host status is
// judged against m_hostPlayer, which is why SetPlayerList sets that before it makes players.
CPlayer* CRoom::MakePlayer(const PlayerRecord& record) {
  const bool local = record.peerUserId == GetLocalUserId();
  CProfile* profile = nullptr;
  if (local && record.localIndex < CProfileManager::kProfileCount && m_main.GetProfileManager() != nullptr)
    profile = m_main.GetProfileManager()->GetProfile(record.localIndex);
  return new CPlayerImpl(*this, record, local, record.number == m_hostPlayer, profile);
}

// Reports a remote player who is not a guest to each local player who is not a guest and has a
// profile. It reads the local players from m_players, so they must be in the list already.
void CRoom::NotifyCommunity(CPlayer& player) {
  if (player.IsLocal() || player.GetRecord().guestMark != 0) return;
  CCommunityManager* community = m_main.GetCommunityManager();
  if (community == nullptr) return;
  for (const THandle<CPlayer>& p : m_players)
    if (p->IsLocal() && p->GetRecord().guestMark == 0 && p->GetProfile() != nullptr)
      community->NotifyMet(p->GetProfile(), player.GetRecord().profileUserId);
}

// Adds one player after removing whoever holds the same number, the same byte id, or the same
// machine and local index, since each of these must identify one player. An identical record is a
// repeat and changes nothing. If player 3 sits at index 0 of a machine and a record with number 9
// comes for that index, player 3 is removed and player 9 added.
void CRoom::AddPlayer(const PlayerRecord& record) {
  for (size_t i = 0; i < m_players.size();) {
    const PlayerRecord& have = m_players[i]->GetRecord();
    const bool clash = have.number == record.number || have.byteId == record.byteId ||
                       (have.peerUserId == record.peerUserId && have.localIndex == record.localIndex);
    if (!clash) {
      ++i;
      continue;
    }
    if (SameRecord(have, record)) return;
    CPlayer* old = m_players[i].Get();
    Raise(kListPlayerRemoved, this, reinterpret_cast<intptr_t>(old));
    OnPlayerRemovedHook(old);
    ErasePlayerAt(i);
  }
  // Number and byte id are remembered even after the player leaves: if this machine becomes host,
  // its protocol object goes on counting from them.
  m_highestPlayer = std::max(m_highestPlayer, record.number);
  m_lastByteId = record.byteId;
  CPlayer* player = MakePlayer(record);
  m_players.emplace_back(player);
  // The player is in the list with a valid index before the hook and the listeners run, so they
  // can look it up.
  player->m_index = static_cast<int32_t>(m_players.size() - 1);
  NotifyCommunity(*player);
  OnPlayerAddedHook(player);
  Raise(kListPlayerAdded, this, reinterpret_cast<intptr_t>(player));
}

// Takes one player out and, if that was the last local player, closes the room with the given
// reason. Removing a remote player or an unknown number leaves wasLocal false and the room open.
void CRoom::RemovePlayer(uint32_t number, int reason) {
  bool wasLocal = false;
  for (size_t i = 0; i < m_players.size(); ++i) {
    CPlayer* player = m_players[i].Get();
    if (player->GetNumber() != number) continue;
    wasLocal = player->IsLocal();
    // Keeps the object valid for the hook, the event and the erase below, even if a listener
    // removes the same player.
    TRef<CPlayer> keep(player);
    if (wasLocal && m_match && m_match->GetState() == CMatch::kRunning && HasFlags(kRoomMatchExits))
      RaiseEvent(m_lists[kListMatchExit], m_match.Get(), reinterpret_cast<intptr_t>(player));
    OnPlayerRemovedHook(player);
    Raise(kListPlayerRemoved, this, reinterpret_cast<intptr_t>(player));
    // Searched again by pointer, because the hook or a listener may have changed m_players and
    // made i stale.
    for (size_t k = 0; k < m_players.size(); ++k)
      if (m_players[k].Get() == player) {
        ErasePlayerAt(k);
        break;
      }
    break;
  }
  if (!wasLocal) return;
  // Another local player still here keeps this machine in the room.
  for (const THandle<CPlayer>& p : m_players)
    if (p->IsLocal()) return;
  // The reason may come from a peer's packet: one rooms do not know closes as a general failure.
  switch (reason) {
    case kCloseByOwner:
    case kCloseFailure:
    case kCloseRefused:
    case kCloseNoRoom:
    case kCloseMatchOutOfStep:
    case kCloseReleased:
    case kCloseAnotherRoom:
    case kCloseHostLeft:
      Close(reason);
      break;
    default:
      Close(kCloseFailure);
  }
}

// An unknown number is ignored: a ready message can name a player who has already left.
void CRoom::SetPlayerReady(uint32_t number, bool ready) {
  CPlayer* player = FindPlayer(number);
  if (player == nullptr) return;
  if (ready)
    player->m_record.flags |= CPlayer::kRecordReady;
  else
    player->m_record.flags &= static_cast<uint8_t>(~CPlayer::kRecordReady);
}

void CRoom::SetRoomBlob(const std::vector<uint8_t>& bytes) {
  m_description = bytes;
  Raise(kListDescriptionChanged, this, 0);
}

// The number is stored even when no current player has it, so that MakePlayer can mark the host
// when his record arrives. The loop also clears the flag on the others, which takes it from the
// previous host.
void CRoom::SetHostPlayer(uint32_t number) {
  m_hostPlayer = number;
  for (const THandle<CPlayer>& p : m_players) {
    if (p->GetNumber() == number)
      p->m_flags |= CPlayer::kFlagHost;
    else
      p->m_flags &= ~CPlayer::kFlagHost;
  }
}

// Brings the players in line with the host's list and keeps the objects that still match. With
// players 1 and 2 here and records 1 and 3, player 1 stays, 2 is removed and 3 is made. Events
// come as removals, then opened on the first list, then additions, so listeners hear of the room
// before its new players.
void CRoom::SetPlayerList(const std::vector<PlayerRecord>& records, uint32_t hostNumber) {
  SetHostPlayer(hostNumber);
  // Checked against the old players, before the records are used. An empty list is normal for the
  // first call and passes; a filled one without the named host means the two machines disagree,
  // and the room closes.
  if (GetHostPlayer() == nullptr && !m_players.empty()) {
    Close(kCloseFailure);
    return;
  }
  std::vector<CPlayer*> kept;
  std::vector<CPlayer*> made;
  for (const PlayerRecord& record : records) {
    CPlayer* same = nullptr;
    for (const THandle<CPlayer>& p : m_players)
      if (SameRecord(p->GetRecord(), record)) same = p.Get();
    // A list can name a player twice, as when the host appends the existing records of a returning
    // machine. Searching the new objects too keeps such a record from getting a second object.
    for (CPlayer* p : made)
      if (same == nullptr && SameRecord(p->GetRecord(), record)) same = p;
    if (same != nullptr) {
      same->m_displayName = record.name;
      kept.push_back(same);
    } else {
      made.push_back(MakePlayer(record));
    }
    m_highestPlayer = std::max(m_highestPlayer, record.number);
    m_lastByteId = record.byteId;
  }
  for (size_t i = 0; i < m_players.size();) {
    CPlayer* player = m_players[i].Get();
    if (std::find(kept.begin(), kept.end(), player) != kept.end()) {
      ++i;
      continue;
    }
    Raise(kListPlayerRemoved, this, reinterpret_cast<intptr_t>(player));
    OnPlayerRemovedHook(player);
    for (size_t k = 0; k < m_players.size(); ++k)
      if (m_players[k].Get() == player) {
        ErasePlayerAt(k);
        break;
      }
    // The events may have removed further players, so the scan starts again from the front; kept
    // ones are simply passed over.
    i = 0;
  }
  m_state = kConnected;
  for (CPlayer* player : made) {
    m_players.emplace_back(player);
    player->m_index = static_cast<int32_t>(m_players.size() - 1);
    NotifyCommunity(*player);
  }
  // A list also arrives after a host migration, when the room has long been open, so the flag
  // limits this report to the first list.
  if (!m_openedReported) {
    m_openedReported = true;
    ReportOpened(0);
  }
  for (CPlayer* player : made) {
    if (player->GetIndex() < 0) continue;  // a listener already took it out again
    OnPlayerAddedHook(player);
    Raise(kListPlayerAdded, this, reinterpret_cast<intptr_t>(player));
  }
}

// Matchmaking hears the result before the listeners do. Code 0 means the room opened; other values
// say why it did not.
void CRoom::ReportOpened(int code) {
  if (m_matchmaking != nullptr) m_matchmaking->OnRoomOpened(this, code);
  Raise(kListOpened, this, code);
}

// Tells which records fit, in order, but reserves nothing: the caller has to add the players
// itself. With 8 slots, 6 players and 3 records, free is 2, the bits become true, true, false and
// the result is false. The difference is signed, so an overfull room gives a negative value and
// admits nobody.
bool CRoom::ReservePlayers(const std::vector<PlayerRecord>& records, std::vector<bool>& bits) {
  bits.assign(records.size(), false);
  if (m_match && !HasFlags(kRoomJoinDuringMatch)) return false;
  const int64_t free = static_cast<int64_t>(m_playerSlots) - static_cast<int64_t>(m_players.size());
  for (size_t i = 0; i < records.size() && static_cast<int64_t>(i) < free; ++i) bits[i] = true;
  return free >= static_cast<int64_t>(records.size());
}

// Does nothing unless a migration is pending, so a repeated message raises no second event.
void CRoom::OnMigrationComplete() {
  if (!m_migrationPending) return;
  Raise(kListMigrationCompleted, this, 0);
  m_migrationPending = false;
}

// A room still being created or joined has not reported its opening yet. Its owner therefore gets
// an opened event with kCloseFailure first, and Close then carries the actual code.
void CRoom::Fail(int code) {
  if (m_state == kCreating || m_state == kJoining) ReportOpened(kCloseFailure);
  Close(code);
}

void CRoom::CreateMatch(uint32_t id, const std::vector<uint8_t>& data) {
  m_highestMatch = std::max(m_highestMatch, id);
  CMatch* match = new CMatchImpl(*this, *this, id, data);
  // Set before the event, so that listeners can already reach the match through the room.
  m_match.Reset(match);
  Raise(kListMatchCreated, this, reinterpret_cast<intptr_t>(match));
}

// The id is not looked at: the client compares it with the current match before calling, and the
// host passes that match's own id.
void CRoom::StartMatch(uint32_t) {
  if (!m_match) return;
  m_match->SetState(CMatch::kRunning);
  Raise(kListMatchStarted, this, reinterpret_cast<intptr_t>(m_match.Get()));
}

// A repeat for a match already ending is ignored. The previous state is read before it is
// overwritten, because exit events and the stopped hook are meant for a match that was running,
// not for one that ends while loading.
void CRoom::EndingMatch(uint32_t) {
  if (!m_match || m_match->GetState() == CMatch::kEnding) return;
  const bool wasRunning = m_match->GetState() == CMatch::kRunning;
  m_match->SetState(CMatch::kEnding);
  // A listener may drop the match; this reference keeps it valid for the hook.
  TRef<CMatch> keep(m_match.Get());
  Raise(kListMatchEnding, this, reinterpret_cast<intptr_t>(keep.Get()));
  if (wasRunning) {
    RaiseMatchExits();
    OnMatchStoppedHook(keep.Get());
  }
}

// Removes queued packets on match bound channels and leaves the rest. The bytes are subtracted
// before the erase, while the payload still exists, so that m_queuedBytes stays the sum of the
// queued payloads.
void CRoom::DropMatchBoundQueue() {
  for (size_t i = 0; i < m_queue.size();) {
    if (m_queue[i].channel < m_channels.size() && IsMatchBound(m_queue[i].channel)) {
      m_queuedBytes -= m_queue[i].payload.size();
      m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// Needs a current match. The local reference outlives the event, and the handle is cleared only if
// it still holds the same match, since a listener may already have put another in its place.
void CRoom::LetMatchGo() {
  TRef<CMatch> match(m_match.Get());
  match->SetState(CMatch::kEnded);
  Raise(kListMatchRemoved, this, reinterpret_cast<intptr_t>(match.Get()));
  if (m_match.Get() == match.Get()) m_match.Reset();
}

// The match bound packets go with the match; left in the queue, they would be delivered to the
// next one.
void CRoom::EndedMatch(uint32_t) {
  if (!m_match) return;
  LetMatchGo();
  DropMatchBoundQueue();
}

bool CRoom::SendToAll(const void* data, uint32_t size) {
  if (!m_mesh) return false;
  std::vector<uint64_t> users;
  m_mesh->GetUserIds(users);
  return m_mesh->SendTo(users, m_roomChannel, data, size);
}

// Takes this machine's own id out of the mesh's list, so that a broadcast does not come back to
// its sender. Without a mesh the result is false.
bool CRoom::SendToOthers(const void* data, uint32_t size) {
  if (!m_mesh) return false;
  std::vector<uint64_t> users;
  m_mesh->GetUserIds(users);
  users.erase(std::remove(users.begin(), users.end(), GetLocalUserId()), users.end());
  return m_mesh->SendTo(users, m_roomChannel, data, size);
}

bool CRoom::SendTo(uint64_t userId, const void* data, uint32_t size) {
  if (!m_mesh) return false;
  return m_mesh->SendTo({userId}, m_roomChannel, data, size);
}

// Returns 0 when the active protocol object accepts the report and 1 otherwise. A match that is no
// longer the current one is refused, so a late load cannot count for its successor.
int CRoom::OnMatchLoaded(CMatch* match) {
  if (match == nullptr || match != m_match.Get()) return 1;
  return m_active != nullptr && m_active->LoadedMatch(match->GetId()) ? 0 : 1;
}

// Uses the result codes of OnMatchLoaded. A client's protocol object turns down an unforced end
// unless it has failed, so 1 is an ordinary answer there.
int CRoom::OnMatchEnd(CMatch* match, bool force) {
  if (match == nullptr || match != m_match.Get()) return 1;
  return m_active != nullptr && m_active->EndMatch(match->GetId(), force) ? 0 : 1;
}

// The endpoint is cloned, so the result stays valid after the mesh is gone; it is left unset while
// the host or his endpoint is unknown.
RoomInfo CRoom::GetRoomInfo() {
  RoomInfo info;
  info.lobbyId = GetLobbyId();
  CPlayer* host = GetHostPlayer();
  if (host != nullptr && m_mesh) {
    const CEndpoint* endpoint = m_mesh->GetPeerEndpoint(host->GetPeerUserId());
    if (endpoint != nullptr) info.hostEndpoint.reset(endpoint->Clone());
  }
  info.playerSlots = m_playerSlots;
  info.reservedSlots = m_reservedSlots;
  info.freePlayerSlots = m_playerSlots - static_cast<int32_t>(m_players.size());
  info.freeReservedSlots = 0;
  info.flags = GetFlags();
  info.data = GetRoomData();
  return info;
}

// A nonzero code reports the failure and closes the room without building anything. Otherwise what
// an earlier run left is taken down, protocol objects before the mesh they use, and a new mesh
// with both protocol objects is built.
void CRoom::StartRoomComm(int code) {
  if (code != 0) {
    ReportOpened(code);
    m_state = kClosed;
    return;
  }
  if (m_active != nullptr) m_active->Deactivate();
  m_active = nullptr;
  m_host.reset();
  m_client.reset();
  m_mesh = CreatePeerMesh(m_channels);
  m_mesh->GetPacketListeners().Add(&CRoom::OnMeshPacket, this);
  m_host = std::make_unique<CRoomCommHost>(*this, *m_mesh, *this);
  m_client = std::make_unique<CRoomCommClient>(*this, *m_mesh, *this);
  SelectRoomComm();
}

// The old object is deactivated before the new one starts, so the two do not handle mesh events at
// the same time. Both objects must exist, which StartRoomComm sees to.
void CRoom::SelectRoomComm() {
  if (m_active != nullptr) m_active->Deactivate();
  m_active = IsHost() ? static_cast<CRoomComm*>(m_host.get()) : static_cast<CRoomComm*>(m_client.get());
  m_active->Activate(m_migrations);
}

// Ignored while the room is closing. The protocol object changes only when this machine gains or
// loses the host role; otherwise the active one is just told of the new host.
void CRoom::BeginHostMigration(uint64_t oldHost, uint64_t newHost) {
  if (m_state == kClosing) return;
  // Counted before SelectRoomComm, which hands the count to Start for the gap in a new host's
  // numbering.
  ++m_migrations;
  m_migrationPending = true;
  Raise(kListMigrationStarted, this, 0);
  if (m_active == nullptr) return;
  m_active->OnHostChanged(oldHost, newHost);
  const uint64_t local = GetLocalUserId();
  if (local == oldHost || local == newHost) {
    SelectRoomComm();
    // Told a second time because activation runs Start, and that clears the host's mark for a
    // pending migration.
    m_active->OnHostChanged(oldHost, newHost);
  }
}

void CRoom::RaiseMatchExits() {
  if (!m_match || !HasFlags(kRoomMatchExits)) return;
  for (const THandle<CPlayer>& p : m_players)
    if (p->IsLocal()) RaiseEvent(m_lists[kListMatchExit], m_match.Get(), reinterpret_cast<intptr_t>(p.Get()));
}

// First half of a close. The mesh still exists here, so the protocol object can act on it, and
// kClosing makes BeginHostMigration ignore further host changes.
void CRoom::BeginClose() {
  if (m_active != nullptr) m_active->OnRoomClosing();
  if (m_match) static_cast<CMatchImpl*>(m_match.Get())->EndForClose();
  m_state = kClosing;
}

// Second half of a close. The state is kClosed before the first event, then the match goes, then
// matchmaking and the listeners are told. Protocol objects and mesh are taken down after that, so
// listeners can still ask the room about them.
void CRoom::FinishClose(int reason) {
  m_state = kClosed;
  if (m_match) LetMatchGo();
  m_queue.clear();
  m_queuedBytes = 0;
  m_overflow = false;
  if (m_matchmaking != nullptr) m_matchmaking->OnRoomClosed(this, reason);
  Raise(kListClosed, this, reason);
  if (m_active != nullptr) m_active->Deactivate();
  m_active = nullptr;
  m_host.reset();
  m_client.reset();
  m_mesh.reset();
  // A room nobody holds any more keeps no players: they would keep it alive.
  if (GetHandleCount() == 0) m_players.clear();
}

void CRoom::UpdateRoom(float seconds) {
  // Listeners may give up their last handle during this update; the reference keeps the room alive
  // until it returns.
  TRef<CRoom> keep(this);
  Update(seconds);
  if (m_mesh && m_active != nullptr) {
    m_mesh->Update();
    // Asked again because a packet handled in the mesh update can close the room and clear
    // m_active.
    if (m_active != nullptr) m_active->Update(seconds);
  }
  if (m_state != kJoining) {
    // Moved out before delivery: a listener may cause new packets to be queued, and those must not
    // disturb the loop. The byte count restarts at 0 and is rebuilt from the packets put back.
    std::vector<SQueued> queue = std::move(m_queue);
    m_queue.clear();
    m_queuedBytes = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
      SQueued& packet = queue[i];
      const bool bound = packet.channel < m_channels.size() && IsMatchBound(packet.channel);
      if (!bound) {
        Deliver(packet);
      } else if (!m_match || m_match->GetState() == CMatch::kCreated) {
        // dropped
      } else if (m_match->GetState() == CMatch::kRunning) {
        Deliver(packet);
      } else {
        // The match is neither new nor running, so the packet waits for a later update; EndedMatch
        // drops it if the match goes first.
        m_queuedBytes += packet.payload.size();
        m_queue.push_back(std::move(packet));
      }
    }
  }
  if (m_match && m_match->GetState() == CMatch::kEnding && !HoldsMatchEnding() && m_active != nullptr)
    m_active->EndedMatch(m_match->GetId());
  if (m_queuedBytes > kMaxQueuedBytes || m_overflow) {
    m_overflow = false;
    Close(kCloseFailure);
  }
  for (const THandle<CPlayer>& p : m_players) p->m_metric = GetPlayerMetric(p->GetPeerUserId());
}

void CRoom::OnMeshPacket(void* self, void*, intptr_t record) {
  const auto* packet = reinterpret_cast<const SPeerPacket*>(record);
  static_cast<CRoom*>(self)->OnPeerPacket(packet->sender, packet->channel, packet->data, packet->size);
}

// A target who is no longer a player becomes a null entry, which listeners have to allow for. The
// record lives on the stack and is valid only during the event.
bool CRoom::Deliver(const SQueued& packet) {
  CPlayer* sender = FindPlayerByByteId(packet.senderByte);
  // Only a player of the machine that sent the packet may speak through it.
  if (sender == nullptr || sender->GetPeerUserId() != packet.sender) return false;
  UserPacketRecord record;
  record.sender = sender;
  for (uint8_t target : packet.targets) record.targets.push_back(FindPlayerByByteId(target));
  record.payload = packet.payload;
  record.channel = packet.channel;
  TRef<CRoom> keep(this);
  Raise(kListUserPacket, this, reinterpret_cast<intptr_t>(&record));
  return true;
}

// Sends room messages to the protocol object and takes user packets apart: sender byte id, target
// count, target ids, payload. In a packet of 10 bytes with count 3, the ids are bytes 2 to 4 and
// the payload is the 5 bytes from 5 on. Packets on channels not in use are dropped.
void CRoom::OnPeerPacket(uint64_t sender, uint8_t channel, const void* data, uint32_t size) {
  if (channel == m_roomChannel) {
    if (m_active != nullptr) m_active->ParseRoomMessage(data, size, sender);
    return;
  }
  if (channel >= m_channels.size() || m_channels[channel].inUse == 0) return;
  if (size < 2 || data == nullptr) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint8_t n = bytes[1];
  // size is at least 2 here, so the subtraction cannot wrap; a count that reaches past the end
  // drops the packet.
  if (static_cast<uint32_t>(n) > size - 2) return;
  SQueued packet{sender, bytes[0], std::vector<uint8_t>(bytes + 2, bytes + 2 + n),
                 std::vector<uint8_t>(bytes + 2 + n, bytes + size), channel};
  const bool bound = IsMatchBound(channel);
  // While joining, the player list has not arrived, and Deliver could not find the sender.
  bool queue = m_state == kJoining;
  if (!queue && bound) {
    // Match bound packets need a match that has got past kCreated. They wait while it is loaded
    // but not started, and go straight through in later states.
    if (!m_match || m_match->GetState() == CMatch::kCreated) return;
    queue = m_match->GetState() == CMatch::kLoaded;
  }
  if (!queue) {
    Deliver(packet);
    return;
  }
  // Past the limit nothing more is kept: the room closes at its next update.
  if (m_queuedBytes + packet.payload.size() > kMaxQueuedBytes) {
    m_overflow = true;
    return;
  }
  m_queuedBytes += packet.payload.size();
  m_queue.push_back(std::move(packet));
}

// A machine gets the packet once, however many of its players are targets: two players on one
// machine add two byte ids but one user. More than 255 targets are refused because the count is a
// single byte.
bool CRoom::SendUserPacket(const CPlayer& sender, const std::vector<const CPlayer*>& targets, uint8_t channel,
                           const void* payload, uint32_t size) {
  if (!m_mesh || !sender.IsLocal() || channel == m_roomChannel || channel >= m_channels.size() ||
      m_channels[channel].inUse == 0 || targets.size() > 255)
    return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(2 + targets.size() + size);
  bytes.push_back(sender.GetByteId());
  bytes.push_back(static_cast<uint8_t>(targets.size()));
  std::vector<uint64_t> users;
  for (const CPlayer* target : targets) {
    bytes.push_back(target->GetByteId());
    if (std::find(users.begin(), users.end(), target->GetPeerUserId()) == users.end())
      users.push_back(target->GetPeerUserId());
  }
  if (size != 0)
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(payload),
                 static_cast<const uint8_t*>(payload) + size);
  return m_mesh->SendTo(users, channel, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Without an active protocol object the request fails with false; the methods below do the same.
bool CRoom::AddLocalPlayer(CProfile& profile) {
  return m_active != nullptr && m_active->AddLocalPlayer(profile);
}
bool CRoom::RequestRemovePlayer(uint32_t number, uint8_t reason) {
  return m_active != nullptr && m_active->RemovePlayer(number, reason);
}
bool CRoom::SetReady(uint32_t number, bool ready) {
  return m_active != nullptr && m_active->SetReady(number, ready);
}
bool CRoom::RequestCreateMatch(const std::vector<uint8_t>& data) {
  return m_active != nullptr && m_active->CreateMatch(data);
}
bool CRoom::LockJoining() { return m_active != nullptr && m_active->LockJoining(); }
bool CRoom::UnlockJoining() { return m_active != nullptr && m_active->UnlockJoining(); }

}  // namespace Network
