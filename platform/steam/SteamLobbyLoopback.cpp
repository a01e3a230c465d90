/*
 * Runs lobbies between processes by passing whole lobby records over the loopback transport. The
 * owner's copy is the authority: it handles joins and leaves, then broadcasts the new state, and
 * members compare that state with their old copy to work out which changes to post. Searches fill
 * m_seen, which JoinLobby needs in order to know whom to ask; a lobby moves to m_lobbies once the
 * owner's state names this user. Pending joins and the one running search are ended by an answer
 * or by Pump when their deadline passes, so Pump must be called regularly.
 */
#include "platform/steam/SteamLobbyLoopback.h"

#include <algorithm>
#include <memory>

#include "platform/steam/SteamUniverse.h"

namespace Steam {

namespace {

// Lowest byte first, whatever the host's byte order: 0x01020304 goes out as 04 03 02 01. SReader
// reads it back the same way.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// One length byte, then the characters with no terminator. Longer text is cut at kMaxLobbyText.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
  const size_t n = std::min(text.size(), kMaxLobbyText);
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// Bounds-checked cursor over a received message. A failed read clears ok for good and later reads
// give 0 or empty text, so callers can read several fields and test ok once at the end. The
// position is a reference to the caller's offset, which lets another reader carry on where this
// one stopped.
struct SReader {
  const uint8_t* data;
  uint32_t size;
  uint32_t& at;
  bool ok = true;
  bool Need(uint32_t n) {
    // The subtraction is unsigned and would wrap for a position past the end; the second test
    // catches that case. With size 10 and position 8, asking for 4 bytes fails because 2 are left.
    if (!ok || size - at < n || at > size) ok = false;
    return ok;
  }
  uint8_t U8() { return Need(1) ? data[at++] : 0; }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | data[at + i];
    at += 4;
    return v;
  }
  uint64_t U64() {
    if (!Need(8)) return 0;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | data[at + i];
    at += 8;
    return v;
  }
  std::string Text() {
    const uint8_t n = U8();
    if (!Need(n)) return std::string();
    std::string text(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return text;
  }
};

}  // namespace

// Layout: id (8), owner (8), type (1), limit (1), member count (1), members (8 each), key count
// (1), then key and value texts. Two members and no data take 36 bytes. ReadLobby must be changed
// in step with it.
void WriteLobby(std::vector<uint8_t>& out, const SLobby& lobby) {
  Put64(out, lobby.id);
  Put64(out, lobby.owner);
  out.push_back(static_cast<uint8_t>(lobby.type));
  out.push_back(static_cast<uint8_t>(std::clamp(lobby.limit, 0, kMaxLobbyMembers)));
  const size_t members = std::min<size_t>(lobby.members.size(), kMaxLobbyMembers);
  out.push_back(static_cast<uint8_t>(members));
  for (size_t i = 0; i < members; ++i) Put64(out, lobby.members[i]);
  const size_t keys = std::min(lobby.data.size(), kMaxLobbyKeys);
  out.push_back(static_cast<uint8_t>(keys));
  size_t k = 0;
  for (const auto& [key, value] : lobby.data) {
    // The count byte is already written, so the loop must stop after exactly that many pairs.
    if (k++ == keys) break;
    PutText(out, key);
    PutText(out, value);
  }
}

// Leaves the offset just after the record when it succeeds. After a failure the offset may be in
// the middle of a record, so the caller cannot go on to the next one, and the lobby may be half
// filled.
bool ReadLobby(const uint8_t* data, uint32_t size, uint32_t& offset, SLobby& lobby) {
  SReader r{data, size, offset};
  lobby = SLobby{};
  lobby.id = r.U64();
  lobby.owner = r.U64();
  // An unknown type is read as private, which keeps it out of public listings.
  lobby.type = r.U8() == kLobbyTypePublic ? kLobbyTypePublic : kLobbyTypePrivate;
  lobby.limit = r.U8();
  const uint8_t members = r.U8();
  // Checks the room for the whole member list before the loop, so the reads in it cannot fail.
  if (members > kMaxLobbyMembers || !r.Need(static_cast<uint32_t>(members) * 8)) return false;
  for (uint8_t i = 0; i < members; ++i) {
    const uint64_t member = r.U64();
    if (std::find(lobby.members.begin(), lobby.members.end(), member) != lobby.members.end()) return false;
    lobby.members.push_back(member);
  }
  const uint8_t keys = r.U8();
  if (keys > kMaxLobbyKeys) return false;
  for (uint8_t i = 0; i < keys && r.ok; ++i) {
    std::string key = r.Text();
    std::string value = r.Text();
    // Pairs with an empty key are skipped, just as SetLobbyData refuses them; for a repeated key
    // the last value stays.
    if (r.ok && !key.empty()) lobby.data[std::move(key)] = std::move(value);
  }
  // A lobby whose owner is not among its members is no lobby of ours.
  return r.ok && lobby.id != 0 &&
         std::find(lobby.members.begin(), lobby.members.end(), lobby.owner) != lobby.members.end();
}

CMatchmakingLoopback::CMatchmakingLoopback(CClient& client, CLoopbackTransport& transport)
    : m_client(client), m_transport(transport) {
  m_transport.SetLobbySink(this);
}

CMatchmakingLoopback::~CMatchmakingLoopback() {
  // A newer matchmaking object may have taken over as sink, and its registration must survive the
  // end of this one.
  if (m_transport.GetLobbySink() == this) m_transport.SetLobbySink(nullptr);
}

uint64_t CMatchmakingLoopback::Self() const { return m_transport.GetUserId(); }

// The copy in m_lobbies is kept current by the owner's states, so it goes before a search result,
// which is as old as the search.
const SLobby* CMatchmakingLoopback::FindLobby(uint64_t lobby) const {
  auto it = m_lobbies.find(lobby);
  if (it != m_lobbies.end()) return &it->second;
  auto seen = m_seen.find(lobby);
  return seen != m_seen.end() ? &seen->second : nullptr;
}

// Messages to this process itself are skipped, so callers can loop over all members without
// leaving it out.
void CMatchmakingLoopback::SendTo(uint64_t user, const std::vector<uint8_t>& bytes) {
  if (user != Self()) m_transport.SendLobby(user, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Sends kState, the full record, the reason and the user it concerns. With the whole record, a
// receiver needs no earlier message to be up to date.
void CMatchmakingLoopback::Broadcast(const SLobby& lobby, uint32_t change, uint64_t changed,
                                     uint64_t except) {
  std::vector<uint8_t> bytes{kState};
  WriteLobby(bytes, lobby);
  Put32(bytes, change);
  Put64(bytes, changed);
  for (uint64_t member : lobby.members)
    if (member != except) SendTo(member, bytes);
}

void CMatchmakingLoopback::PostChange(uint64_t lobby, uint64_t user, uint32_t change) {
  auto update = std::make_shared<LobbyChatUpdate>();
  *update = LobbyChatUpdate{lobby, user, user, change};
  m_client.Post(kLobbyChatUpdate, update);
}

// Members are stored in joining order, so the front is the earliest one left. Processes holding
// the same list choose the same successor without a message: when A leaves {A, B, C}, both B and C
// make B the owner.
bool CMatchmakingLoopback::DropMember(SLobby& lobby, uint64_t user) {
  auto it = std::find(lobby.members.begin(), lobby.members.end(), user);
  if (it == lobby.members.end()) return false;
  lobby.members.erase(it);
  if (lobby.owner == user && !lobby.members.empty()) lobby.owner = lobby.members.front();
  return true;
}

CallbackHandle CMatchmakingLoopback::CreateLobby(int type, int maxMembers) {
  if (maxMembers < 0 || maxMembers > kMaxLobbyMembers || !m_transport.IsOpen()) return 0;
  SLobby lobby;
  // The port and a 24-bit counter keep ids of different processes apart. The first lobby on port
  // 47310 (0xB8CE) gets 0x018700B8CE000001.
  lobby.id = kLobbyIdBase | (static_cast<uint64_t>(m_transport.GetPort()) << 24) | (++m_created & 0xFFFFFF);
  lobby.owner = Self();
  lobby.type = type == kLobbyTypePublic ? kLobbyTypePublic : kLobbyTypePrivate;
  lobby.limit = maxMembers;
  lobby.members.push_back(Self());
  // Stored before the result is posted, so whoever handles the answer can look the lobby up.
  m_lobbies[lobby.id] = lobby;
  const CallbackHandle call = m_client.Callbacks().NewCallResult();
  auto answer = std::make_shared<LobbyCreated>();
  answer->lobby = lobby.id;
  m_client.PostCallResult(call, answer);
  return call;
}

// Joins a lobby heard of in a search, because the search result supplies the owner to ask. A lobby
// already joined succeeds at once and an unknown one fails at once; otherwise the call stays open
// until a state, a refusal, the owner's loss or the deadline ends it.
CallbackHandle CMatchmakingLoopback::JoinLobby(uint64_t lobby) {
  const CallbackHandle call = m_client.Callbacks().NewCallResult();
  auto seen = m_seen.find(lobby);
  if (seen == m_seen.end() || m_lobbies.count(lobby) != 0) {
    auto answer = std::make_shared<LobbyEnter>();
    answer->lobby = lobby;
    answer->response = m_lobbies.count(lobby) != 0 ? kEnterSuccess : kEnterDoesntExist;
    m_client.PostCallResult(call, answer);
    return call;
  }
  std::vector<uint8_t> bytes{kJoin};
  Put64(bytes, lobby);
  SendTo(seen->second.owner, bytes);
  m_joins.push_back(SPendingJoin{call, lobby, m_transport.Now() + kJoinSeconds});
  return call;
}

// A leaving owner tells every member, and each chooses the successor in DropMember. A leaving
// member tells just the owner, who broadcasts the new state. No change is posted locally.
void CMatchmakingLoopback::LeaveLobby(uint64_t id) {
  auto it = m_lobbies.find(id);
  if (it == m_lobbies.end()) return;
  std::vector<uint8_t> bytes{kLeave};
  Put64(bytes, id);
  if (it->second.owner == Self()) {
    for (uint64_t member : it->second.members) SendTo(member, bytes);
  } else {
    SendTo(it->second.owner, bytes);
  }
  // Comes last because the messages above still read the owner and members through the iterator.
  m_lobbies.erase(it);
}

uint64_t CMatchmakingLoopback::GetLobbyOwner(uint64_t lobby) {
  const SLobby* l = FindLobby(lobby);
  return l != nullptr ? l->owner : 0;
}

bool CMatchmakingLoopback::SetLobbyData(uint64_t id, const std::string& key, const std::string& value) {
  auto it = m_lobbies.find(id);
  if (it == m_lobbies.end() || it->second.owner != Self() || key.empty() || key.size() > kMaxLobbyText ||
      value.size() > kMaxLobbyText)
    return false;
  SLobby& lobby = it->second;
  // A full lobby can still change a key it already has; only a new key is refused.
  if (lobby.data.size() >= kMaxLobbyKeys && lobby.data.count(key) == 0) return false;
  lobby.data[key] = value;
  // Change 0 with user 0 marks a data update: the member list is the same, so receivers post no
  // member changes.
  Broadcast(lobby, 0, 0, Self());
  return true;
}

std::string CMatchmakingLoopback::GetLobbyData(uint64_t id, const std::string& key) {
  const SLobby* lobby = FindLobby(id);
  if (lobby == nullptr) return std::string();
  auto it = lobby->data.find(key);
  return it == lobby->data.end() ? std::string() : it->second;
}

// A new search replaces a running one, and the result goes to the newest call. The filters are
// taken now, so later filter calls do not affect this search.
CallbackHandle CMatchmakingLoopback::RequestLobbyList() {
  m_search = SPendingSearch{};
  m_search.filters = TakeFilters();
  m_search.call = m_client.Callbacks().NewCallResult();
  m_search.deadline = m_transport.Now() + kSearchSeconds;
  m_transport.SendLobbyQuery();
  return m_search.call;
}

int CMatchmakingLoopback::GetLobbyMemberLimit(uint64_t id) {
  const SLobby* lobby = FindLobby(id);
  return lobby != nullptr ? lobby->limit : 0;
}

int CMatchmakingLoopback::GetNumLobbyMembers(uint64_t id) {
  const SLobby* lobby = FindLobby(id);
  return lobby != nullptr ? static_cast<int>(lobby->members.size()) : 0;
}

uint64_t CMatchmakingLoopback::GetLobbyMemberByIndex(uint64_t id, int index) {
  const SLobby* lobby = FindLobby(id);
  if (lobby == nullptr || index < 0 || static_cast<size_t>(index) >= lobby->members.size()) return 0;
  return lobby->members[static_cast<size_t>(index)];
}

// Copies the entry before erasing it, as the call and lobby are needed afterwards. The entries
// behind it move down one place, so a loop that calls this must not advance its index.
void CMatchmakingLoopback::FinishJoin(size_t index, uint32_t response) {
  const SPendingJoin join = m_joins[index];
  m_joins.erase(m_joins.begin() + static_cast<std::ptrdiff_t>(index));
  auto answer = std::make_shared<LobbyEnter>();
  answer->lobby = join.lobby;
  answer->response = response;
  m_client.PostCallResult(join.call, answer);
}

void CMatchmakingLoopback::Pump() {
  const double now = m_transport.Now();
  for (size_t i = 0; i < m_joins.size();) {
    if (now > m_joins[i].deadline)
      FinishJoin(i, kEnterError);
    else
      ++i;
  }
  // A search runs its full time, since nothing tells how many processes will answer. Started at
  // 10.0, it ends at the first Pump at or after 10.5.
  if (m_search.call != 0 && now >= m_search.deadline) {
    m_list.clear();
    for (uint64_t id : m_search.heard) {
      // Only lobbies heard in this search count, though m_seen also holds older ones. An id may
      // have left m_seen since, through a join or because the map was full.
      auto it = m_seen.find(id);
      if (it != m_seen.end() && LobbyMatches(it->second, m_search.filters)) m_list.push_back(id);
    }
    auto answer = std::make_shared<LobbyMatchList>();
    answer->count = static_cast<uint32_t>(m_list.size());
    m_client.PostCallResult(m_search.call, answer);
    m_search = SPendingSearch{};
  }
}

// Offers public lobbies owned here, as a count byte and that many records. An empty result means
// no answer is sent.
std::vector<uint8_t> CMatchmakingLoopback::OnLobbyQuery(uint64_t) {
  std::vector<uint8_t> out;
  std::vector<const SLobby*> owned;
  for (const auto& [id, lobby] : m_lobbies)
    if (lobby.owner == Self() && lobby.type == kLobbyTypePublic && owned.size() < kMaxLobbiesPerAnswer)
      owned.push_back(&lobby);
  if (owned.empty()) return out;
  out.push_back(static_cast<uint8_t>(owned.size()));
  for (const SLobby* lobby : owned) WriteLobby(out, *lobby);
  return out;
}

void CMatchmakingLoopback::OnLobbyAnswer(uint64_t from, const uint8_t* data, uint32_t size) {
  // Answers that come after the search has ended are ignored without being counted as dropped.
  if (m_search.call == 0 || size == 0) return;
  const uint8_t count = data[0];
  uint32_t at = 1;
  for (uint8_t i = 0; i < count && i < kMaxLobbiesPerAnswer; ++i) {
    SLobby lobby;
    // Where the next record starts is unknown after a bad one, so the rest is given up; records
    // already taken stay.
    if (!ReadLobby(data, size, at, lobby)) {
      ++m_dropped;
      return;
    }
    // Only the owner tells of its lobby.
    if (lobby.owner != from) {
      ++m_dropped;
      continue;
    }
    // When the map is full, the entry with the lowest id makes room, not the oldest one.
    if (m_seen.size() >= kMaxSeenLobbies && m_seen.count(lobby.id) == 0) m_seen.erase(m_seen.begin());
    if (std::find(m_search.heard.begin(), m_search.heard.end(), lobby.id) == m_search.heard.end())
      m_search.heard.push_back(lobby.id);
    m_seen[lobby.id] = std::move(lobby);
  }
}

// Takes a state whose sender the caller has matched to its owner field. It either completes a
// pending join or replaces the copy held here and posts the differences.
void CMatchmakingLoopback::ApplyState(uint64_t from, const SLobby& state, uint32_t change, uint64_t changed) {
  const uint64_t self = Self();
  const bool named = std::find(state.members.begin(), state.members.end(), self) != state.members.end();
  // The answer to a join of ours.
  for (size_t i = 0; i < m_joins.size(); ++i) {
    if (m_joins[i].lobby != state.id) continue;
    // A state that does not name this user cannot answer the join, so the join keeps waiting.
    if (!named || m_lobbies.count(state.id) != 0) break;
    m_lobbies[state.id] = state;
    m_seen.erase(state.id);
    FinishJoin(i, kEnterSuccess);
    return;
  }
  auto it = m_lobbies.find(state.id);
  // Only the owner known here may replace the copy. A successor's state is accepted once the old
  // owner's departure has been handled in this process.
  if (it == m_lobbies.end() || it->second.owner != from || from == self) {
    ++m_dropped;
    return;
  }
  const SLobby old = it->second;
  // The owner no longer lists this user, so the lobby is forgotten without a posted change.
  if (!named) {
    m_lobbies.erase(it);
    return;
  }
  it->second = state;
  // The given reason applies to the named user alone; anyone else missing counts as having left.
  // If {A, B, C} becomes {A, C} with B named as disconnected, C posts B with kMemberDisconnected.
  for (uint64_t member : old.members)
    if (member != self &&
        std::find(state.members.begin(), state.members.end(), member) == state.members.end())
      PostChange(state.id, member,
                 member == changed && change != 0 && change != kMemberEntered ? change : kMemberLeft);
  for (uint64_t member : state.members)
    if (member != self && std::find(old.members.begin(), old.members.end(), member) == old.members.end())
      PostChange(state.id, member, kMemberEntered);
}

void CMatchmakingLoopback::OnLobbyMessage(uint64_t from, const uint8_t* data, uint32_t size) {
  // The shortest message is a kind byte and an 8-byte lobby id.
  if (size < 9) {
    ++m_dropped;
    return;
  }
  const uint8_t kind = data[0];
  uint32_t at = 1;
  // Shares its position with the ReadLobby call below, so after a state record it reads the two
  // fields that follow it.
  SReader r{data, size, at};
  if (kind == kState) {
    SLobby state;
    if (!ReadLobby(data, size, at, state)) {
      ++m_dropped;
      return;
    }
    const uint32_t change = r.U32();
    const uint64_t changed = r.U64();
    if (!r.ok || state.owner != from) {
      ++m_dropped;
      return;
    }
    ApplyState(from, state, change, changed);
    return;
  }
  const uint64_t id = r.U64();
  if (kind == kRefuse) {
    const uint32_t response = r.U32();
    for (size_t i = 0; i < m_joins.size(); ++i) {
      const SLobby* seen = FindLobby(id);
      // Only the owner who was asked can refuse the join.
      if (m_joins[i].lobby == id && seen != nullptr && seen->owner == from) {
        // A cut-off reason, or one that claims success, becomes a plain error, so a refusal cannot
        // look like a successful join.
        FinishJoin(i, r.ok && response != kEnterSuccess ? response : kEnterError);
        return;
      }
    }
    ++m_dropped;
    return;
  }
  auto it = m_lobbies.find(id);
  if (it == m_lobbies.end()) {
    // Answered even for an unknown lobby, so the asking process need not wait for its deadline.
    if (kind == kJoin) {
      std::vector<uint8_t> bytes{kRefuse};
      Put64(bytes, id);
      Put32(bytes, kEnterDoesntExist);
      SendTo(from, bytes);
    } else {
      ++m_dropped;
    }
    return;
  }
  SLobby& lobby = it->second;
  const bool owner = lobby.owner == Self();
  const bool member = std::find(lobby.members.begin(), lobby.members.end(), from) != lobby.members.end();
  if (kind == kJoin && owner) {
    // The owner counts towards the limit: with a limit of 4, three others can join. Someone
    // already in the lobby is let through and just gets the state again.
    if (!member && static_cast<int>(lobby.members.size()) >= lobby.limit) {
      std::vector<uint8_t> bytes{kRefuse};
      Put64(bytes, id);
      Put32(bytes, kEnterFull);
      SendTo(from, bytes);
      return;
    }
    if (!member) {
      lobby.members.push_back(from);
      PostChange(id, from, kMemberEntered);
    }
    // For the new member this state is the answer to its join, so it must be added to the list
    // before the broadcast.
    Broadcast(lobby, kMemberEntered, from, Self());
    return;
  }
  if (kind == kLeave && member) {
    // The owner tells every member; a member tells the owner, who tells the rest.
    if (!owner && from != lobby.owner) {
      ++m_dropped;
      return;
    }
    DropMember(lobby, from);
    PostChange(id, from, kMemberLeft);
    // The flag was read before the drop. If the owner itself left, the successor sends nothing,
    // since the old owner told the members directly.
    if (owner) Broadcast(lobby, kMemberLeft, from, Self());
    return;
  }
  ++m_dropped;
}

void CMatchmakingLoopback::OnUserLost(uint64_t user) {
  for (auto& [id, lobby] : m_lobbies) {
    if (std::find(lobby.members.begin(), lobby.members.end(), user) == lobby.members.end()) continue;
    const bool wasOwner = lobby.owner == user;
    // Read before DropMember, which may make this process the owner. A new owner does not
    // broadcast here, because the other members notice the loss by themselves.
    const bool owner = lobby.owner == Self();
    // Another member's loss is the owner's to tell.
    if (!wasOwner && !owner) continue;
    DropMember(lobby, user);
    PostChange(id, user, kMemberDisconnected);
    if (owner) Broadcast(lobby, kMemberDisconnected, user, Self());
  }
  // Joins waiting on the lost owner fail now instead of at their deadline.
  for (size_t i = 0; i < m_joins.size();) {
    const SLobby* seen = FindLobby(m_joins[i].lobby);
    if (seen != nullptr && seen->owner == user)
      FinishJoin(i, kEnterError);
    else
      ++i;
  }
}

}  // namespace Steam
