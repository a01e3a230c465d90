/*
 * Holds the readers and writers of the packets that are more than a shared shape. Each constructor
 * reads its fields through a CFieldReader and takes the final Ok as the packet's validity, so
 * single reads need no checks of their own. Each Write puts the id first and then the fields in
 * the order the constructor reads them; the two must change together, as nothing in the bytes
 * marks a field.
 */
#include "game/network/roompacket/Client.h"
#include "game/network/roompacket/Host.h"

namespace Network::RoomPacket {

namespace Host {

CPeerConnected::CPeerConnected(CBaseStreamIn& in) {
  CFieldReader r(in);
  hostPlayerNumber = r.Get<uint32_t>();
  m_valid = r.Ok();
}

void CPeerConnected::Write(CBaseMemoryStreamOut& out) const { out << kId << hostPlayerNumber; }

CPeerConnectingPlayers::CPeerConnectingPlayers(CBaseStreamIn& in) {
  CFieldReader r(in);
  // With 100 bytes left, a count of 3 passes (84 bytes at the least size of 28), while 4 would
  // need 112 and fails.
  const uint32_t count = r.GetCount(kMaxPlayers, PlayerRecord::kMinWholeSize);
  for (uint32_t i = 0; i < count && r.Ok(); ++i) players.push_back(r.GetPlayer());
  m_valid = r.Ok();
  // A list that broke off midway is dropped whole, so no partly read player remains.
  if (!m_valid) players.clear();
}

// Writes however many records it holds; keeping to kMaxPlayers is up to the caller.
void CPeerConnectingPlayers::Write(CBaseMemoryStreamOut& out) const {
  out << kId << static_cast<uint32_t>(players.size());
  for (const PlayerRecord& player : players) player.Write(out);
}

void CPeerConnectingPlayers::WriteChunks(CBaseMemoryStreamOut& out,
                                         const std::vector<PlayerRecord>& players) {
  // Twenty players become packets of 8, 8 and 4. An empty list never enters the loop and writes
  // nothing.
  for (size_t first = 0; first < players.size(); first += kMaxPlayers) {
    const size_t end = std::min(players.size(), first + kMaxPlayers);
    CPeerConnectingPlayers(std::vector<PlayerRecord>(players.begin() + static_cast<std::ptrdiff_t>(first),
                                                     players.begin() + static_cast<std::ptrdiff_t>(end)))
        .Write(out);
  }
}

CConnectionRefused::CConnectionRefused(CBaseStreamIn& in) {
  CFieldReader r(in);
  reason = r.Get<uint8_t>();
  m_valid = r.Ok();
}

void CConnectionRefused::Write(CBaseMemoryStreamOut& out) const { out << kId << reason; }

CRoomData::CRoomData(CBaseStreamIn& in) {
  CFieldReader r(in);
  description = r.GetBytes();
  data.searchMode = r.Get<int32_t>();
  // The five search values have no count in front; with the mode they are a fixed 24 bytes behind
  // the description.
  for (int32_t& value : data.search) value = r.Get<int32_t>();
  m_valid = r.Ok();
}

void CRoomData::Write(CBaseMemoryStreamOut& out) const {
  out << kId;
  WriteBytes(out, description);
  out << data.searchMode;
  for (int32_t value : data.search) out << value;
}

CAddPlayer::CAddPlayer(CBaseStreamIn& in) {
  CFieldReader r(in);
  player = r.GetPlayer();
  m_valid = r.Ok();
}

// The id is written here because PlayerRecord::Write puts out only the player's fields.
void CAddPlayer::Write(CBaseMemoryStreamOut& out) const {
  out << kId;
  player.Write(out);
}

CAddPlayerFailed::CAddPlayerFailed(CBaseStreamIn& in) {
  CFieldReader r(in);
  localIndex = r.Get<uint8_t>();
  profileUserId = r.Get<uint64_t>();
  reason = r.Get<uint8_t>();
  m_valid = r.Ok();
}

void CAddPlayerFailed::Write(CBaseMemoryStreamOut& out) const {
  out << kId << localIndex << profileUserId << reason;
}

CCreateMatch::CCreateMatch(CBaseStreamIn& in) {
  CFieldReader r(in);
  matchId = r.Get<uint32_t>();
  // The block's own count tells where it ends, so another packet can follow directly.
  data = r.GetBytes();
  m_valid = r.Ok();
}

void CCreateMatch::Write(CBaseMemoryStreamOut& out) const {
  out << kId << matchId;
  WriteBytes(out, data);
}

}  // namespace Host

namespace Client {

// Reads two counted lists in a row. A failure in the first makes the second count 0, so its loop
// does not run.
CInitialConnection::CInitialConnection(CBaseStreamIn& in) {
  CFieldReader r(in);
  // A local player takes at least its index, mark, profile id and an empty name.
  const uint32_t count = r.GetCount(kMaxLocalPlayers, 1 + 1 + 8 + 4);
  for (uint32_t i = 0; i < count && r.Ok(); ++i) {
    SLocalPlayer player;
    player.localIndex = r.Get<uint8_t>();
    player.guestMark = r.Get<uint8_t>();
    player.profileUserId = r.Get<uint64_t>();
    // A name of 3 units brings this player to 20 bytes: 10 for the fixed fields, 4 for the count
    // and 6 for the units.
    player.name = r.GetName();
    players.push_back(std::move(player));
  }
  // No fixed limit applies to the peers; the bytes left are the bound, so 40 bytes allow at most 5
  // ids.
  const uint32_t peerCount = r.GetCount(UINT32_MAX, 8);
  for (uint32_t i = 0; i < peerCount && r.Ok(); ++i) peers.push_back(r.Get<uint64_t>());
  m_valid = r.Ok();
  if (!m_valid) {
    players.clear();
    peers.clear();
  }
}

void CInitialConnection::Write(CBaseMemoryStreamOut& out) const {
  out << kId << static_cast<uint32_t>(players.size());
  for (const SLocalPlayer& player : players)
    out << player.localIndex << player.guestMark << player.profileUserId << player.name;
  // The peer count is written even when it is 0, because the reader expects it.
  out << static_cast<uint32_t>(peers.size());
  for (uint64_t peer : peers) out << peer;
}

CMatchState::CMatchState(CBaseStreamIn& in) {
  CFieldReader r(in);
  matchId = r.Get<uint32_t>();
  state = r.Get<uint8_t>();
  data = r.GetBytes();
  // The player set is always eight words, 32 bytes without a count; a message ending inside it
  // makes the packet invalid.
  for (uint32_t& word : players) word = r.Get<uint32_t>();
  m_valid = r.Ok();
}

void CMatchState::Write(CBaseMemoryStreamOut& out) const {
  out << kId << matchId << state;
  WriteBytes(out, data);
  for (uint32_t word : players) out << word;
}

// The name comes last and is the only field whose size varies.
CAddPlayer::CAddPlayer(CBaseStreamIn& in) {
  CFieldReader r(in);
  localIndex = r.Get<uint8_t>();
  profileUserId = r.Get<uint64_t>();
  name = r.GetName();
  m_valid = r.Ok();
}

void CAddPlayer::Write(CBaseMemoryStreamOut& out) const { out << kId << localIndex << profileUserId << name; }

}  // namespace Client

}  // namespace Network::RoomPacket
