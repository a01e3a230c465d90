/*
 * Ties players and matches to their room by one counted reference each, given back once, on
 * orphaning or on destruction, whichever comes first. A match also hooks three of the room's
 * lists, passes player events on to its own listeners, and leaves loading and ending to the rules
 * object. Once detached it has neither room nor rules, and those calls do no more than set state.
 */
#include "game/network/room/CMatch.h"
#include "game/network/room/CPlayer.h"
#include "game/network/room/CRoom.h"

namespace Network {

CPlayer::CPlayer(CRoom& room, const PlayerRecord& record, bool local, bool host, CProfile* profile)
    : m_room(&room), m_record(record), m_displayName(record.name), m_profile(profile) {
  room.AddReference();
  m_flags = (local ? kFlagLocal : 0) | (host ? kFlagHost : 0);
}

CPlayer::~CPlayer() {
  if (m_room != nullptr) m_room->ReleaseReference();
}

void CPlayer::OnOrphaned() {
  // The field is cleared before the release, so the destructor finds null and does not release
  // again.
  CRoom* room = m_room;
  m_room = nullptr;
  m_index = -1;
  if (room != nullptr) room->ReleaseReference();
}

CMatch::CMatch(CRoom& room, CRoomMatchInterface& rules, uint32_t id, std::vector<uint8_t> data)
    : m_rules(&rules), m_room(&room), m_data(std::move(data)), m_id(id) {
  room.AddReference();
  room.GetListeners(CRoom::kListClosed).Add(&CMatch::OnRoomClosed, this);
  room.GetListeners(CRoom::kListPlayerAdded).Add(&CMatch::OnPlayerAdded, this);
  room.GetListeners(CRoom::kListPlayerRemoved).Add(&CMatch::OnPlayerRemoved, this);
}

CMatch::~CMatch() { DetachFromRoom(); }

void CMatch::OnOrphaned() { DetachFromRoom(); }

// Reached from the room's close, from orphaning and from the destructor; the first call does the
// work and later ones return at the null test.
void CMatch::DetachFromRoom() {
  CRoom* room = m_room;
  if (room == nullptr) return;
  m_room = nullptr;
  m_rules = nullptr;
  // The reference keeps the room alive, with or without handles: its lists must not keep a match that
  // may be deleted next.
  room->GetListeners(CRoom::kListClosed).Remove(&CMatch::OnRoomClosed, this);
  room->GetListeners(CRoom::kListPlayerAdded).Remove(&CMatch::OnPlayerAdded, this);
  room->GetListeners(CRoom::kListPlayerRemoved).Remove(&CMatch::OnPlayerRemoved, this);
  // Last, because this may be the reference that keeps the room and its lists alive.
  room->ReleaseReference();
}

void CMatch::OnRoomClosed(void* self, void* room, intptr_t) {
  (void)room;
  static_cast<CMatch*>(self)->DetachFromRoom();
}

void CMatch::OnPlayerAdded(void* self, void*, intptr_t player) {
  auto* match = static_cast<CMatch*>(self);
  RaiseEvent(match->m_joined, match, player);
}

void CMatch::OnPlayerRemoved(void* self, void*, intptr_t player) {
  auto* match = static_cast<CMatch*>(self);
  RaiseEvent(match->m_left, match, player);
}

bool CMatchImpl::CanLoad() { return m_rules != nullptr && m_rules->CanLoadMatch(); }

void CMatchImpl::SetLoaded() {
  // Set before the rules are told, so they already see a loaded match.
  m_state = kLoaded;
  if (m_rules != nullptr) m_rules->OnMatchLoaded(this);
}

void CMatchImpl::End(bool force) {
  if (m_rules != nullptr) m_rules->OnMatchEnd(this, force);
}

// After a detach force is false, and End then does nothing, as the rules are gone too.
void CMatchImpl::EndForClose() { End(m_room != nullptr && m_room->HasFlags(kRoomMigration)); }

}  // namespace Network
