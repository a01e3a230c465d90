/*
 * Runs the room protocol in two roles, host and client, over a shared base that writes packets and
 * listens to the mesh. The host assigns player numbers, byte ids and match ids, applies changes
 * through m_rules and sends them to the others; a client sends requests and follows the host's
 * packets. A client introduces itself, collects the player list in parts and is connected once
 * CPeerConnected arrives. A new host starts with peers that are not yet introduced and rebuilds
 * its knowledge, the match included, from what they send. Activate comes before use, and steps
 * that wait for others move on in Update.
 */
#include "game/network/room/CRoomComm.h"

#include <algorithm>

#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "game/network/CPeerMesh.h"
#include "game/network/CProfile.h"
#include "game/network/room/CRoom.h"
#include "game/network/roompacket/CMessageWalk.h"
#include "game/network/roompacket/Client.h"
#include "game/network/roompacket/Host.h"

namespace Network {

namespace {

// Turns each wchar_t into one UTF-16 unit and cuts the name at kMaxNameUnits. Where wchar_t has 32
// bits, a character above 0xFFFF, such as 0x1F600, becomes a question mark; where it has 16 bits,
// values are copied unchanged.
std::u16string ToUnits(const std::wstring& text) {
  std::u16string out;
  for (wchar_t c : text) {
    if (out.size() >= RoomPacket::kMaxNameUnits) break;
    const auto code = static_cast<uint32_t>(c);
    out.push_back(code <= 0xFFFF ? static_cast<char16_t>(code) : u'?');
  }
  return out;
}

}  // namespace

// Covers an object destroyed while still active, whose listeners would otherwise point to freed
// memory. The mesh must still exist at this point.
CRoomComm::~CRoomComm() {
  m_mesh.GetConnectedListeners().Remove(&CRoomComm::OnMeshConnected, this);
  m_mesh.GetDisconnectedListeners().Remove(&CRoomComm::OnMeshDisconnected, this);
}

void CRoomComm::OnMeshConnected(void* self, void*, intptr_t userId) {
  static_cast<CRoomComm*>(self)->OnPeerConnected(static_cast<uint64_t>(userId));
}

void CRoomComm::OnMeshDisconnected(void* self, void*, intptr_t userId) {
  static_cast<CRoomComm*>(self)->OnPeerDisconnected(static_cast<uint64_t>(userId));
}

// The listeners are added before Start. The host's Start reads the users already in the mesh, and
// OnPeerConnected ignores a user it knows, so one seen both ways is recorded once.
void CRoomComm::Activate(int32_t migrations) {
  m_mesh.GetConnectedListeners().Add(&CRoomComm::OnMeshConnected, this);
  m_mesh.GetDisconnectedListeners().Add(&CRoomComm::OnMeshDisconnected, this);
  Start(migrations);
}

void CRoomComm::Deactivate() {
  Stop();
  m_mesh.GetConnectedListeners().Remove(&CRoomComm::OnMeshConnected, this);
  m_mesh.GetDisconnectedListeners().Remove(&CRoomComm::OnMeshDisconnected, this);
}

// A message can carry several packets, and each is passed to OnPacket in turn. Whether it came
// from the host is decided once, before the walk, so a host change caused by one packet does not
// affect the rest.
void CRoomComm::ParseRoomMessage(const void* data, uint32_t size, uint64_t sender) {
  const bool fromHost = sender == m_rules.GetHostUserId();
  RoomPacket::WalkMessage(data, size, sender, fromHost,
                          [this](uint64_t from, uint8_t id, const RoomPacket::CBase& packet) {
                            // A packet may close the room: the rest of the message then finds nobody.
                            if (m_room.GetActiveComm() != this) return;
                            OnPacket(from, id, packet);
                          });
}

// Goes to the other machines but not to this one, so the host has to apply its own change
// separately through m_rules.
bool CRoomComm::Broadcast(const RoomPacket::CBase& packet) {
  CBaseMemoryStreamOut out;
  packet.Write(out);
  return m_rules.SendToOthers(out.GetBuffer(), out.GetPosition());
}

bool CRoomComm::SendTo(uint64_t userId, const RoomPacket::CBase& packet) {
  CBaseMemoryStreamOut out;
  packet.Write(out);
  return m_rules.SendTo(userId, out.GetBuffer(), out.GetPosition());
}

// Signed-in profiles in index order; empty without a profile manager.
std::vector<CProfile*> CRoomComm::LocalProfiles() const {
  std::vector<CProfile*> out;
  CProfileManager* profiles = m_room.GetMain().GetProfileManager();
  if (profiles == nullptr) return out;
  for (uint32_t i = 0; i < CProfileManager::kProfileCount; ++i) {
    CProfile* profile = profiles->GetProfile(i);
    if (profile != nullptr && profile->IsSignedIn()) out.push_back(profile);
  }
  return out;
}

// ---- Host ------------------------------------------------------------------------------------------

bool CRoomCommHost::IsLobby() const { return m_room.HasFlags(kRoomLobby); }

// A user already known keeps his record. This machine starts in state 1 because it never
// introduces itself; others start in 0 and reach 1 when OnInitialConnection accepts them.
void CRoomCommHost::OnPeerConnected(uint64_t userId) {
  if (m_peers.count(userId) != 0) return;
  PeerRecord record;
  record.userId = userId;
  record.state = userId == m_rules.GetLocalUserId() ? 1 : 0;
  m_peers.emplace(userId, std::move(record));
}

// The numbers are collected first, because RemovePlayer changes the list being walked. The peer's
// record goes last.
void CRoomCommHost::OnPeerDisconnected(uint64_t userId) {
  std::vector<uint32_t> numbers;
  for (const THandle<CPlayer>& p : m_room.GetPlayers())
    if (p->GetPeerUserId() == userId) numbers.push_back(p->GetNumber());
  for (uint32_t number : numbers) RemovePlayer(number, kCloseFailure);
  m_peers.erase(userId);
}

// Just marks the migration; Update completes it once the peers have introduced themselves again.
void CRoomCommHost::OnHostChanged(uint64_t, uint64_t newHost) {
  if (newHost == m_rules.GetLocalUserId()) m_migrationPending = true;
}

// Continues the numbering of players, byte ids and matches with a gap per migration, leaving room
// for values the former host may have given out unseen. After one migration with highest player 5
// and last byte id 5, the next player is 5 + 1000 + 1 = 1006 and the byte cursor 5 + 8 + 8 = 21,
// so the search starts at 22. The cursor wraps at 256: 250 gives 266, stored as 10.
void CRoomCommHost::Start(int32_t migrations) {
  m_joiningLocked = false;
  m_migrationPending = false;
  const uint32_t step = static_cast<uint32_t>(migrations) * 1000u;
  m_nextPlayer = m_rules.GetHighestPlayerNumber() + step + 1;
  m_byteCursor = static_cast<uint8_t>(m_rules.GetLastByteId() + static_cast<uint32_t>(migrations) * 8u + 8u);
  m_nextMatch = m_rules.GetHighestMatchId() + step + 1;
  m_peers.clear();
  std::vector<uint64_t> users;
  m_mesh.GetUserIds(users);
  for (uint64_t user : users) OnPeerConnected(user);
  // The player list is not settled here but in the first Update, after peers missing from the mesh
  // have been removed.
  m_resume = true;
  m_migrations = migrations;
}

void CRoomCommHost::BroadcastRoomData() {
  if (IsLobby()) Broadcast(RoomPacket::Host::CRoomData(m_room.GetDescription(), m_room.GetRoomData()));
}

// Tries the values after the cursor, wrapping past 255, and skips those in use, so an id just
// freed is not reused at once. From cursor 255 the first candidate is 0, which is skipped, then 1.
// Zero is not a valid id; it tells the caller that none was found.
uint8_t CRoomCommHost::AllocateByteId() {
  for (uint32_t k = 1; k < 256; ++k) {
    const auto candidate = static_cast<uint8_t>(m_byteCursor + k);
    if (candidate == 0) continue;
    if (m_room.FindPlayerByByteId(candidate) != nullptr) continue;
    m_byteCursor = candidate;
    return candidate;
  }
  return 0;
}

// For local players that go into the first list without AddPlayer. The number is used up even if
// no byte id is found; gaps in the numbers do no harm.
bool CRoomCommHost::MakeLocalPlayerRecord(CProfile& profile, PlayerRecord& out) {
  out = PlayerRecord{};
  out.number = m_nextPlayer++;
  out.byteId = AllocateByteId();
  if (out.byteId == 0) return false;
  out.peerUserId = m_rules.GetLocalUserId();
  out.localIndex = static_cast<uint8_t>(profile.GetLocalIndex());
  out.profileUserId = profile.GetUserId();
  out.name = ToUnits(profile.GetName());
  return true;
}

// Shared by local requests and those of peers. The free slot is checked before anything is sent,
// so a refused player is not announced. Others are told first, then the record is applied here.
bool CRoomCommHost::AddPlayer(uint64_t profileUserId, uint64_t peerUserId, uint8_t localIndex,
                              const std::u16string& name) {
  PlayerRecord record;
  record.number = m_nextPlayer++;
  record.byteId = AllocateByteId();
  if (record.byteId == 0) return false;
  record.peerUserId = peerUserId;
  record.localIndex = localIndex;
  record.profileUserId = profileUserId;
  record.name = name;
  std::vector<bool> bits;
  if (!m_rules.ReservePlayers({record}, bits)) return false;
  if (IsLobby()) Broadcast(RoomPacket::Host::CAddPlayer(record));
  m_rules.AddPlayer(record);
  return true;
}

bool CRoomCommHost::AddLocalPlayer(CProfile& profile) {
  return AddPlayer(profile.GetUserId(), m_rules.GetLocalUserId(),
                   static_cast<uint8_t>(profile.GetLocalIndex()), ToUnits(profile.GetName()));
}

// Sent before it is applied here: removing the last local player closes the room, and the others
// would then not hear of the removal.
bool CRoomCommHost::RemovePlayer(uint32_t number, uint8_t reason) {
  if (m_room.FindPlayer(number) == nullptr) return false;
  if (IsLobby()) Broadcast(RoomPacket::Host::CRemovePlayer(number, reason));
  m_rules.RemovePlayer(number, reason);
  return true;
}

bool CRoomCommHost::SetReady(uint32_t number, bool ready) {
  m_rules.SetPlayerReady(number, ready);
  if (IsLobby()) Broadcast(RoomPacket::Host::CSetReady(number, ready ? 1 : 0));
  return true;
}

// The id and data are stored in this machine's own peer record too, with the progress reset for
// the new match. m_localEnded is cleared so that the end of an earlier match does not count for
// this one.
bool CRoomCommHost::CreateMatch(const std::vector<uint8_t>& data) {
  const uint32_t id = m_nextMatch;
  auto local = m_peers.find(m_rules.GetLocalUserId());
  if (local != m_peers.end()) {
    local->second.matchId = id;
    local->second.matchData = data;
    local->second.progress = kNone;
  }
  m_localEnded = false;
  m_rules.CreateMatch(id, data);
  if (IsLobby()) Broadcast(RoomPacket::Host::CCreateMatch(id, data));
  ++m_nextMatch;
  return true;
}

// Only notes the progress; Update starts the match once the other machines have loaded it as well.
bool CRoomCommHost::LoadedMatch(uint32_t) {
  auto local = m_peers.find(m_rules.GetLocalUserId());
  if (local != m_peers.end()) local->second.progress = kLoaded;
  return true;
}

// A normal end marks the peers and tells them, and Update then waits for their answers. A forced
// end changes only this machine: nothing is sent and the peers' progress stays as it was.
bool CRoomCommHost::EndMatch(uint32_t id, bool force) {
  m_localEnded = false;
  if (!force)
    for (auto& [user, record] : m_peers) record.progress = kEndingSent;
  m_rules.EndingMatch(id);
  if (!force) Broadcast(RoomPacket::Host::CMatchEnding(id));
  return true;
}

// Just records that this machine is done. Update lets the match go once the peers have finished
// too, unlike the client, which lets go at once.
bool CRoomCommHost::EndedMatch(uint32_t) {
  m_localEnded = true;
  return true;
}

// Works in stages: drop peers gone from the mesh, settle the list after a start, complete a
// migration, then move the match on. An early return leaves the later stages for another update,
// so a pending migration also holds back the match.
void CRoomCommHost::Update(float) {
  const uint64_t local = m_rules.GetLocalUserId();
  m_scratch.clear();
  for (const auto& [user, record] : m_peers)
    if (m_mesh.GetPeer(user) == nullptr) m_scratch.push_back(user);
  // Walks a copy: OnPeerDisconnected erases from m_peers and raises events that could reach the
  // scratch list.
  for (uint64_t user : std::vector<uint64_t>(m_scratch)) OnPeerDisconnected(user);
  // Removing players can close the room, and then this object is no longer the active one.
  if (m_room.GetActiveComm() != this) return;

  if (m_resume) {
    // Players can be left from before this object took over whose machines are not in the mesh and
    // so have no peer record; the check above does not see them.
    m_scratch.clear();
    for (const THandle<CPlayer>& p : m_room.GetPlayers())
      if (m_mesh.GetPeer(p->GetPeerUserId()) == nullptr &&
          std::find(m_scratch.begin(), m_scratch.end(), p->GetPeerUserId()) == m_scratch.end())
        m_scratch.push_back(p->GetPeerUserId());
    for (uint64_t user : std::vector<uint64_t>(m_scratch)) OnPeerDisconnected(user);
    std::vector<PlayerRecord> list;
    for (const THandle<CPlayer>& p : m_room.GetPlayers()) list.push_back(p->GetRecord());
    uint32_t hostNumber = 0;
    bool found = false;
    // The first local player in the list becomes the host player.
    for (const PlayerRecord& record : list)
      if (record.peerUserId == local) {
        hostNumber = record.number;
        found = true;
        break;
      }
    CProfileManager* profiles = m_room.GetMain().GetProfileManager();
    CProfile* primary = profiles != nullptr ? profiles->GetPrimaryProfile() : nullptr;
    // No player of this machine is in the list yet, so the primary profile gets the first record
    // and becomes host. Other signed-in profiles join only in a new room, not after a migration,
    // and up to the slot total: with 2 slots in all and 3 profiles, the primary and one more get
    // in.
    if (!found && primary != nullptr) {
      PlayerRecord record;
      if (MakeLocalPlayerRecord(*primary, record)) {
        hostNumber = record.number;
        list.push_back(record);
      }
      if (m_migrations == 0) {
        const size_t room =
            static_cast<size_t>(std::max(0, m_room.GetPlayerSlots() + m_room.GetReservedSlots()));
        for (CProfile* profile : LocalProfiles()) {
          if (profile == primary || list.size() >= room) continue;
          if (MakeLocalPlayerRecord(*profile, record)) list.push_back(record);
        }
      }
    }
    // Cleared before the call, because its events can run a lot of code and the list is to be
    // built once per Start.
    m_resume = false;
    m_rules.SetPlayerList(list, hostNumber);
    if (m_room.GetActiveComm() != this) return;
  }

  // The migration is complete when the peers still recorded are in state 1, that is, have been
  // accepted by this host.
  if (m_migrationPending) {
    for (const auto& [user, record] : m_peers)
      if (record.state != 1) return;
    m_migrationPending = false;
    if (IsLobby()) Broadcast(RoomPacket::Host::CMigrationComplete());
    m_rules.OnMigrationComplete();
  }

  CMatch* match = m_room.GetCurrentMatch();
  if (match != nullptr) {
    const uint32_t id = match->GetId();
    // The match starts when every other machine reports this very match as loaded or already
    // started. One that has loaded is sent the start; one already started, as can be after a
    // migration, needs none.
    if (match->GetState() == CMatch::kLoaded) {
      for (const auto& [user, record] : m_peers) {
        if (user == local) continue;
        if ((record.progress != kLoaded && record.progress != kStarted) || record.matchId != id) return;
      }
      for (const auto& [user, record] : m_peers)
        if (user != local && record.progress == kLoaded) SendTo(user, RoomPacket::Host::CStartMatch(id));
      m_rules.StartMatch(id);
    } else if (match->GetState() == CMatch::kEnding) {
      // Peers without a match, with matchId 0, do not hold up the end, and a closing room waits
      // for nobody. Either way this machine must be done itself before the match is let go.
      if (!m_closing)
        for (const auto& [user, record] : m_peers)
          if (user != local && record.progress != kEnded && record.matchId != 0) return;
      if (m_localEnded) m_rules.EndedMatch(id);
    }
  } else if (m_room.GetState() == CRoom::kConnected) {
    // After a migration a peer may still have a match this host does not know. One with an id
    // below the highest seen here is over and is ignored. The loop stops after the first, since
    // adopting can change m_peers.
    for (const auto& [user, record] : m_peers) {
      if (user == local || record.matchId == 0 || record.matchId < m_rules.GetHighestMatchId()) continue;
      AdoptReportedMatch(record);
      break;
    }
  }
}

// Rebuilds the reported match under its own id. Players the reporting machine did not list are
// removed first, as they are not part of that match. Setting m_nextMatch makes CreateMatch use the
// same id, so the peers that already have the match ignore the announcement, and numbering goes on
// one above it.
void CRoomCommHost::AdoptReportedMatch(const PeerRecord& reported) {
  const PeerRecord record = reported;  // removals below may touch the records
  std::vector<uint32_t> missing;
  for (const THandle<CPlayer>& p : m_room.GetPlayers())
    if (record.players.count(p->GetNumber()) == 0) missing.push_back(p->GetNumber());
  for (uint32_t number : missing) RemovePlayer(number, kCloseRefused);
  if (m_room.GetActiveComm() != this || m_room.GetState() != CRoom::kConnected) return;
  m_nextMatch = record.matchId;
  CreateMatch(record.matchData);
}

void CRoomCommHost::OnPacket(uint64_t sender, uint8_t id, const RoomPacket::CBase& packet) {
  auto it = m_peers.find(sender);
  if (it == m_peers.end()) return;
  Dispatch(it->second, sender, id, packet);
}

// A peer in state 0 can do nothing but introduce itself. Once in state 1, its requests are limited
// to its own players.
void CRoomCommHost::Dispatch(PeerRecord& record, uint64_t sender, uint8_t id,
                             const RoomPacket::CBase& packet) {
  namespace C = RoomPacket::Client;
  namespace H = RoomPacket::Host;
  if (record.state == 0) {
    if (id == C::CInitialConnection::kId) OnInitialConnection(record, sender, packet);
    return;
  }
  if (record.state != 1) return;
  CMatch* match = m_room.GetCurrentMatch();
  switch (id) {
    // Describes the sender's match for adoption after a migration. It follows the introduction, so
    // it is dropped if that was refused, and the client sends both again on its next try. Byte ids
    // are turned into player numbers; ids unknown here are left out, and 0 is no valid id.
    case C::CMatchState::kId: {
      const auto& p = static_cast<const C::CMatchState&>(packet);
      record.matchId = p.matchId;
      record.matchData = p.data;
      record.progress = p.state;
      record.players.clear();
      for (int byte = 1; byte < 256; ++byte) {
        if (!p.HasPlayer(static_cast<uint8_t>(byte))) continue;
        CPlayer* player = m_room.FindPlayerByByteId(static_cast<uint8_t>(byte));
        if (player != nullptr) record.players.insert(player->GetNumber());
      }
      break;
    }
    // Allowed while the machine has fewer than four players and the index is free. A sender with
    // indices 0 and 1 may add 2 but not 1 or 4. On refusal, reason 1 says that a match keeps
    // players out; other causes give 0.
    case C::CAddPlayer::kId: {
      const auto& p = static_cast<const C::CAddPlayer&>(packet);
      int owned = 0;
      bool indexTaken = false;
      for (const THandle<CPlayer>& player : m_room.GetPlayers()) {
        if (player->GetPeerUserId() != sender) continue;
        ++owned;
        if (player->GetRecord().localIndex == p.localIndex) indexTaken = true;
      }
      const bool allowed =
          p.localIndex < CRoom::kMaxLocalPlayers && !indexTaken && owned < CRoom::kMaxLocalPlayers;
      if (!allowed || !AddPlayer(p.profileUserId, sender, p.localIndex, p.name)) {
        const uint8_t reason = match != nullptr && !m_room.HasFlags(kRoomJoinDuringMatch) ? 1 : 0;
        SendTo(sender, H::CAddPlayerFailed(p.localIndex, p.profileUserId, reason));
      }
      break;
    }
    case C::CRemovePlayer::kId: {
      const auto& p = static_cast<const C::CRemovePlayer&>(packet);
      CPlayer* player = m_room.FindPlayer(p.playerNumber);
      // A machine may remove its own players only, so requests for others are ignored.
      if (player != nullptr && player->GetPeerUserId() == sender) RemovePlayer(p.playerNumber, p.byte);
      break;
    }
    case C::CSetReady::kId: {
      const auto& p = static_cast<const C::CSetReady&>(packet);
      CPlayer* player = m_room.FindPlayer(p.playerNumber);
      if (player != nullptr && player->GetPeerUserId() == sender) {
        m_rules.SetPlayerReady(p.playerNumber, p.byte != 0);
        Broadcast(H::CSetReady(p.playerNumber, p.byte != 0 ? 1 : 0));
      }
      break;
    }
    case C::CLoadedMatch::kId:
    case C::CStartedMatch::kId: {
      const uint32_t matchId = id == C::CLoadedMatch::kId
                                   ? static_cast<const C::CLoadedMatch&>(packet).matchId
                                   : static_cast<const C::CStartedMatch&>(packet).matchId;
      // A report about another match comes too late or too early and must not count for the
      // current one.
      if (match == nullptr || match->GetId() != matchId) break;
      record.progress = id == C::CLoadedMatch::kId ? kLoaded : kStarted;
      record.matchId = matchId;
      record.matchData = match->GetData();
      break;
    }
    case C::CEndedMatch::kId: {
      const auto& p = static_cast<const C::CEndedMatch&>(packet);
      if (match == nullptr || match->GetId() != p.matchId) break;
      record.progress = kEnded;
      // Takes the peer out of the wait in Update and keeps its old match from being adopted.
      record.matchId = 0;
      break;
    }
    default:
      break;
  }
}

// Decides whether a machine may join and with which players. It checks the local indices, compares
// known peers, builds or finds records, asks which of them fit, and then either refuses or sends
// the whole room state. An introduction with a bad or repeated index gets no answer at all.
void CRoomCommHost::OnInitialConnection(PeerRecord& peer, uint64_t sender, const RoomPacket::CBase& packet) {
  namespace H = RoomPacket::Host;
  const auto& p = static_cast<const RoomPacket::Client::CInitialConnection&>(packet);
  // Each local index once, 0 to 3: anything else is not a machine of ours talking.
  bool seen[CRoom::kMaxLocalPlayers] = {};
  for (const auto& entry : p.players) {
    if (entry.localIndex >= CRoom::kMaxLocalPlayers || seen[entry.localIndex]) return;
    seen[entry.localIndex] = true;
  }
  // The newcomer must already see every peer the host has, or it would miss part of the traffic.
  // If the host has three peers and two are named, the sizes 2 and 3 differ and the answer is
  // kNotYet. Repeats are counted once, so naming one peer twice does not help.
  std::vector<uint64_t> known;
  for (uint64_t user : p.peers)
    if (m_peers.count(user) != 0 && std::find(known.begin(), known.end(), user) == known.end())
      known.push_back(user);

  std::vector<PlayerRecord> records;
  for (const auto& entry : p.players) {
    CPlayer* existing = nullptr;
    for (const THandle<CPlayer>& player : m_room.GetPlayers())
      if (player->GetPeerUserId() == sender && player->GetRecord().profileUserId == entry.profileUserId &&
          player->GetRecord().localIndex == entry.localIndex)
        existing = player.Get();
    // A machine that introduces itself again, as after a migration, keeps the number and byte id
    // of each player it already has here.
    if (existing != nullptr) {
      records.push_back(existing->GetRecord());
      continue;
    }
    PlayerRecord record;
    record.number = m_nextPlayer++;
    record.byteId = AllocateByteId();
    if (record.byteId == 0) continue;
    record.peerUserId = sender;
    record.localIndex = entry.localIndex;
    record.guestMark = entry.guestMark;
    record.profileUserId = entry.profileUserId;
    record.name = entry.name;
    records.push_back(record);
  }
  const bool dropped = records.size() < p.players.size();
  std::vector<bool> bits;
  // The result is not needed: bits decides for each record, so a machine with four players can
  // come in with the first two when two slots are free.
  m_rules.ReservePlayers(records, bits);
  std::vector<PlayerRecord> admitted;
  for (size_t i = 0; i < records.size(); ++i)
    if (bits[i]) admitted.push_back(records[i]);

  const bool peersKnown = known.size() == m_peers.size();
  bool accept = peersKnown && (!admitted.empty() || dropped);
  // The default. A client goes back to idle on kNotYet and tries again, whereas the other reasons
  // make it fail for good.
  uint8_t reason = H::CConnectionRefused::kNotYet;
  if (m_room.GetCurrentMatch() != nullptr && !m_room.HasFlags(kRoomJoinDuringMatch) && !dropped) {
    accept = false;
    reason = H::CConnectionRefused::kLocked;
  } else if (m_joiningLocked && !admitted.empty()) {
    accept = false;
    reason = H::CConnectionRefused::kLocked;
  } else if (!accept && peersKnown && admitted.empty() && !dropped && !records.empty()) {
    // Nothing of this machine fits: asking again would not change that.
    reason = H::CConnectionRefused::kNoRoom;
  }
  if (!accept) {
    SendTo(sender, H::CConnectionRefused(reason));
    return;
  }

  // The newcomer gets the present players and its own in one list, cut into packets of at most
  // kMaxPlayers. A returning player is then in it twice, which SetPlayerList reduces to one.
  std::vector<PlayerRecord> list;
  for (const THandle<CPlayer>& player : m_room.GetPlayers()) list.push_back(player->GetRecord());
  list.insert(list.end(), admitted.begin(), admitted.end());
  CPlayer* hostPlayer = m_room.GetHostPlayer();
  const uint32_t hostNumber = hostPlayer != nullptr ? hostPlayer->GetNumber() : 0;
  for (size_t first = 0; first < list.size(); first += H::CPeerConnectingPlayers::kMaxPlayers) {
    const size_t last = std::min(list.size(), first + H::CPeerConnectingPlayers::kMaxPlayers);
    SendTo(sender, H::CPeerConnectingPlayers(
                       std::vector<PlayerRecord>(list.begin() + static_cast<std::ptrdiff_t>(first),
                                                 list.begin() + static_cast<std::ptrdiff_t>(last))));
  }
  // Has to follow the list, because the client applies what it has collected on this packet. The
  // room data comes after it in turn, since a client still connecting ignores it.
  SendTo(sender, H::CPeerConnected(hostNumber));
  peer.state = 1;
  SendTo(sender, H::CRoomData(m_room.GetDescription(), m_room.GetRoomData()));
  // All new players go out in one message. The newcomer gets it too, but has the same records
  // already, and an identical record changes nothing.
  CBaseMemoryStreamOut out;
  for (const PlayerRecord& record : admitted) {
    H::CAddPlayer(record).Write(out);
    m_rules.AddPlayer(record);
  }
  if (out.GetPosition() != 0) m_rules.SendToOthers(out.GetBuffer(), out.GetPosition());
}

// ---- Client ----------------------------------------------------------------------------------------

void CRoomCommClient::Start(int32_t) {
  // Back to idle, so the next updates introduce this machine to the current host from the
  // beginning.
  m_state = kIdle;
  m_retry = 0.0f;
  m_unanswered = 0.0f;
  m_memberWait.clear();
}

bool CRoomCommClient::SendToHost(const RoomPacket::CBase& packet) {
  return SendTo(m_rules.GetHostUserId(), packet);
}

void CRoomCommClient::FailWith(int code) {
  m_rules.Fail(code);
  m_state = kFailed;
}

// Sends the local players and the peers this machine sees, which the host compares with its own.
// If a match exists, its state follows, so that a host who has just taken over can adopt it.
void CRoomCommClient::SendInitialConnection() {
  RoomPacket::Client::CInitialConnection hello;
  for (CProfile* profile : LocalProfiles()) {
    RoomPacket::Client::CInitialConnection::SLocalPlayer entry;
    entry.localIndex = static_cast<uint8_t>(profile->GetLocalIndex());
    entry.guestMark = profile->IsGuest() ? 1 : 0;
    entry.profileUserId = profile->GetUserId();
    entry.name = ToUnits(profile->GetName());
    hello.players.push_back(std::move(entry));
  }
  m_mesh.GetUserIds(hello.peers);
  SendToHost(hello);
  if (CMatch* match = m_room.GetCurrentMatch()) {
    RoomPacket::Client::CMatchState state;
    state.matchId = match->GetId();
    // States above 3 are reported as 3.
    state.state = static_cast<uint8_t>(std::min(match->GetState(), 3));
    state.data = match->GetData();
    for (const THandle<CPlayer>& player : m_room.GetPlayers()) state.SetPlayer(player->GetByteId());
    SendToHost(state);
  }
}

// True once the host is connected and the other peers are settled or have been waited for long
// enough. It adds the elapsed time to a wait per peer, so it has to be called once per update, not
// as a mere query.
bool CRoomCommClient::MayIntroduce(float seconds) {
  const uint64_t host = m_rules.GetHostUserId();
  if (!m_mesh.IsConnected(host)) return false;
  std::vector<uint64_t> users;
  m_mesh.GetUserIds(users);
  bool settled = true;
  for (uint64_t user : users) {
    const CPeer* peer = m_mesh.GetPeer(user);
    // The host and peers in state 0 or 2 need no waiting; erasing the entry makes a later wait
    // start from zero.
    if (user == host || peer == nullptr || peer->GetState() == 2 || peer->GetState() == 0) {
      m_memberWait.erase(user);
      continue;
    }
    float& waited = m_memberWait[user];
    waited += seconds;
    // One peer still within its wait is enough to hold the introduction back.
    settled = settled && waited > kMemberWaitSeconds;
  }
  return settled;
}

void CRoomCommClient::Update(float seconds) {
  const uint64_t host = m_rules.GetHostUserId();
  m_retry -= seconds;
  // MayIntroduce stands before the retry check so that the peers' waits go on counting while the
  // retry delay runs.
  if (m_state == kIdle && MayIntroduce(seconds) && m_retry < 0.0f) {
    m_retry = kRetrySeconds;
    SendInitialConnection();
    m_state = kConnecting;
    m_pending.clear();
  }
  if (m_state != kConnected) {
    // Runs on through repeated tries, because only Start and a successful connection reset it. A
    // host that keeps answering kNotYet therefore cannot keep the client waiting beyond
    // kGiveUpSeconds.
    m_unanswered += seconds;
    if (m_unanswered > kGiveUpSeconds && m_state != kFailed) FailWith(kCloseFailure);
  }
  if (m_state == kConnected) {
    // A short absence of the host is tolerated: the time starts again from zero as soon as he is
    // back in the mesh.
    if (m_mesh.GetPeer(host) != nullptr) {
      m_hostAbsent = 0.0f;
    } else {
      m_hostAbsent += seconds;
      if (m_hostAbsent > kGiveUpSeconds) FailWith(kCloseFailure);
    }
  }
  CMatch* match = m_room.GetCurrentMatch();
  // A failed client lets its ending match go itself, without telling the host.
  if (match != nullptr && match->GetState() == CMatch::kEnding && m_state == kFailed)
    m_rules.EndedMatch(match->GetId());
}

// Only a request: the player appears here when the host's CAddPlayer arrives, so true does not yet
// mean he was admitted.
bool CRoomCommClient::AddLocalPlayer(CProfile& profile) {
  return SendToHost(RoomPacket::Client::CAddPlayer(static_cast<uint8_t>(profile.GetLocalIndex()),
                                                   profile.GetUserId(), ToUnits(profile.GetName())));
}

// The player stays in the list until the host's CRemovePlayer comes back. The result is true even
// if the send failed.
bool CRoomCommClient::RemovePlayer(uint32_t number, uint8_t reason) {
  SendToHost(RoomPacket::Client::CRemovePlayer(number, reason));
  return true;
}

// Applied here at once, without waiting for the host, whose own broadcast later sets the same
// value again.
bool CRoomCommClient::SetReady(uint32_t number, bool ready) {
  m_rules.SetPlayerReady(number, ready);
  SendToHost(RoomPacket::Client::CSetReady(number, ready ? 1 : 0));
  return true;
}

bool CRoomCommClient::LoadedMatch(uint32_t id) {
  SendToHost(RoomPacket::Client::CLoadedMatch(id));
  return true;
}

// Ending a match is the host's decision. A client may do it only when forced or after it has
// failed, and then only for itself: nothing is sent.
bool CRoomCommClient::EndMatch(uint32_t id, bool force) {
  if (m_state != kFailed && !force) return false;
  m_rules.EndingMatch(id);
  return true;
}

// The host needs this report to finish the match for the room; the client itself does not wait for
// the others.
bool CRoomCommClient::EndedMatch(uint32_t id) {
  SendToHost(RoomPacket::Client::CEndedMatch(id));
  m_rules.EndedMatch(id);
  return true;
}

// While connecting, just the answers to the introduction are handled; other packets are passed
// over until the list is complete. Once connected, the client follows the host's changes, and a
// match that does not agree with the host's fails the room.
void CRoomCommClient::OnPacket(uint64_t, uint8_t id, const RoomPacket::CBase& packet) {
  namespace H = RoomPacket::Host;
  if (m_state == kConnecting) {
    switch (id) {
      case H::CPeerConnected::kId:
        // Set before the list is applied, because that raises events in which this object may be
        // used.
        m_state = kConnected;
        m_unanswered = 0.0f;
        m_rules.SetPlayerList(m_pending, static_cast<const H::CPeerConnected&>(packet).hostPlayerNumber);
        m_pending.clear();
        break;
      case H::CPeerConnectingPlayers::kId: {
        const auto& players = static_cast<const H::CPeerConnectingPlayers&>(packet).players;
        // One room's list: at most 255 byte ids can be in use.
        if (m_pending.size() + players.size() <= 255)
          m_pending.insert(m_pending.end(), players.begin(), players.end());
        break;
      }
      case H::CConnectionRefused::kId: {
        const uint8_t reason = static_cast<const H::CConnectionRefused&>(packet).reason;
        // Idle again, so Update sends a new introduction once kRetrySeconds have passed since the
        // last one.
        if (reason == H::CConnectionRefused::kNotYet)
          m_state = kIdle;
        else
          FailWith(reason == H::CConnectionRefused::kLocked   ? kCloseRefused
                   : reason == H::CConnectionRefused::kNoRoom ? kCloseNoRoom
                                                              : kCloseByOwner);
        break;
      }
      default:
        break;
    }
    return;
  }
  if (m_state != kConnected) return;
  CMatch* match = m_room.GetCurrentMatch();
  switch (id) {
    case H::CRoomData::kId: {
      const auto& p = static_cast<const H::CRoomData&>(packet);
      m_rules.SetRoomBlob(p.description);
      m_rules.StoreRoomData(p.data);
      break;
    }
    case H::CAddPlayer::kId:
      m_rules.AddPlayer(static_cast<const H::CAddPlayer&>(packet).player);
      break;
    case H::CRemovePlayer::kId: {
      const auto& p = static_cast<const H::CRemovePlayer&>(packet);
      m_rules.RemovePlayer(p.playerNumber, p.byte);
      break;
    }
    case H::CMigrationComplete::kId:
      m_rules.OnMigrationComplete();
      break;
    case H::CAddPlayerFailed::kId:
      break;
    case H::CSetReady::kId: {
      const auto& p = static_cast<const H::CSetReady&>(packet);
      m_rules.SetPlayerReady(p.playerNumber, p.byte != 0);
      break;
    }
    case H::CCreateMatch::kId: {
      const auto& p = static_cast<const H::CCreateMatch&>(packet);
      // A repeat for the match already here is ignored, as when a new host has adopted it and
      // announces it again under the same id. A different id means that this machine missed the
      // end of a match.
      if (match != nullptr && match->GetId() != p.matchId)
        FailWith(kCloseMatchOutOfStep);
      else if (match == nullptr)
        m_rules.CreateMatch(p.matchId, p.data);
      break;
    }
    case H::CStartMatch::kId: {
      const uint32_t matchId = static_cast<const H::CStartMatch&>(packet).matchId;
      // A start for another match fails the room and leaves the match as it is.
      if (match == nullptr || match->GetId() != matchId) {
        FailWith(kCloseMatchOutOfStep);
        break;
      }
      m_rules.StartMatch(matchId);
      // Moves this machine to kStarted at the host, which then has no need to send it the start
      // again.
      SendToHost(RoomPacket::Client::CStartedMatch(matchId));
      break;
    }
    // Only begins the end here; CEndedMatch goes to the host later, when nothing holds the match
    // any more.
    case H::CMatchEnding::kId: {
      const uint32_t matchId = static_cast<const H::CMatchEnding&>(packet).matchId;
      if (match == nullptr || match->GetId() != matchId)
        FailWith(kCloseMatchOutOfStep);
      else
        m_rules.EndingMatch(matchId);
      break;
    }
    default:
      break;
  }
}

}  // namespace Network
