/*
 * Opens, joins and looks after rooms under the rule that only one held room may be open at a time.
 * The tracked calls check that rule, let the platform class make the room and then keep a
 * reference to it. UpdateLists steps everything each frame, moves closed rooms to their own list
 * and drops objects whose last handle is gone once they agree. An auto-join request uses the same
 * tracked calls, first for its candidates and then to create a room.
 */
#include "game/network/CMatchmakingSteam.h"

#include <algorithm>

#include "game/network/CMainSteam.h"
#include "game/network/CProfile.h"
#include "game/network/room/CRoomSteam.h"

namespace Network {

namespace {

bool IsOpen(const CRoom& room) {
  const int state = room.GetState();
  return state == CRoom::kCreating || state == CRoom::kJoining || state == CRoom::kConnected;
}

// Walks a list: held objects are updated; one nobody holds is asked whether it can go, and goes or is
// updated like the others.
template <class T, class UpdateFn, class ReleaseFn>
void UpdateByRule(std::vector<TRef<T>>& list, UpdateFn update, ReleaseFn canRelease) {
  // The walk uses a copy because an update may call back and change the list. The copied
  // references also keep each item alive until the walk ends, and an item added meanwhile waits
  // for the next call.
  std::vector<TRef<T>> walk = list;
  for (TRef<T>& item : walk) {
    if (item->GetHandleCount() == 0 && canRelease(*item)) {
      // Positions may have shifted since the copy was taken, so the item is looked up by address.
      auto it =
          std::find_if(list.begin(), list.end(), [&](const TRef<T>& x) { return x.Get() == item.Get(); });
      if (it != list.end()) list.erase(it);
      continue;
    }
    update(*item);
  }
}

}  // namespace

// The tracked list is emptied first, so a report raised by Close finds no rooms in it. The
// listener lists are members and outlive this body, so OnRoomClosed still works here.
CMatchmaking::~CMatchmaking() {
  // Rooms report back while they go: they go before the lists do.
  std::vector<TRef<CRoom>> rooms = std::move(m_tracked);
  m_tracked.clear();
  for (TRef<CRoom>& room : rooms) {
    room->Close(kCloseReleased);
    room->UpdateRoom(0.0f);  // finishes the close: the match and the mesh go
  }
  rooms.clear();
  m_closedRooms.clear();
  m_searches.clear();
  m_autoJoins.clear();
}

void CMatchmaking::OnRoomOpened(CRoom* room, int code) { RaiseEvent(m_opened, room, code); }
void CMatchmaking::OnRoomClosed(CRoom* room, int reason) { RaiseEvent(m_closed, room, reason); }

// An open room that nobody holds does not block a new one. The cast is needed because IsAvailable
// is not const.
bool CMatchmaking::CanOpenRoom() const {
  for (const TRef<CRoom>& room : m_tracked)
    if (IsOpen(*room) && room->GetHandleCount() > 0) return false;
  return const_cast<CMatchmaking*>(this)->IsAvailable();
}

// On kAnotherRoom the caller's handle is left as it was, so success has to be read from the code
// and not from the handle.
int CMatchmaking::CreateTrackedRoom(CProfile& profile, const RoomCreateParams& params, THandle<CRoom>& out) {
  if (!CanOpenRoom()) return kAnotherRoom;
  const int code = CreateRoom(profile, params, out);
  if (out) m_tracked.emplace_back(out.Get());
  return code;
}

int CMatchmaking::JoinTrackedRoom(CProfile& profile, const RoomInfo& info, THandle<CRoom>& out) {
  if (!CanOpenRoom()) return kAnotherRoom;
  if (info.freePlayerSlots + info.freeReservedSlots == 0) return kUnusable;
  // CanOpenRoom lets an open room without handles pass, so this loop still refuses to join the
  // same lobby twice.
  for (const TRef<CRoom>& room : m_tracked)
    if (room->GetLobbyId() == info.lobbyId && room->GetState() != CRoom::kClosed) return kUnusable;
  const int code = JoinRoom(profile, info, out);
  if (out) m_tracked.emplace_back(out.Get());
  return code;
}

// Closed rooms move before the updates, so each room is stepped from one list only. A room that
// closes during this frame's update moves in the next frame.
void CMatchmaking::UpdateLists(float seconds) {
  for (size_t i = 0; i < m_tracked.size();) {
    if (m_tracked[i]->GetState() == CRoom::kClosed) {
      m_closedRooms.push_back(std::move(m_tracked[i]));
      m_tracked.erase(m_tracked.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  const auto updateRoom = [seconds](CRoom& room) { room.UpdateRoom(seconds); };
  const auto releaseRoom = [](CRoom& room) { return room.CanRelease(); };
  UpdateByRule(m_tracked, updateRoom, releaseRoom);
  UpdateByRule(m_closedRooms, updateRoom, releaseRoom);
  UpdateByRule(
      m_searches, [seconds](CRoomSearch& s) { s.Update(seconds); },
      [](CRoomSearch& s) { return s.CanRelease(); });
  UpdateByRule(
      m_autoJoins, [seconds](CAutoJoinRequest& r) { r.Step(seconds); },
      [](CAutoJoinRequest& r) { return r.CanRelease(); });
}

// The result lives on the stack, so listeners must copy what they need before they return. After a
// failure they get a null room, for example {null, 2} for kNotOffered.
void CAutoJoinRequest::Finish(int code) {
  m_state = kDone;
  m_code = code;
  if (code != 0) m_room.Reset();
  SResult result{m_room.Get(), code};
  RaiseEvent(m_listeners, this, reinterpret_cast<intptr_t>(&result));
}

void CAutoJoinRequest::Step(float seconds) {
  if (m_state == kWaiting) {
    // The timer must fall below zero: with frames of 0.1 s it reads 0.1, 0 and -0.1, so trying
    // starts in the third step, and within that same step.
    m_timer -= seconds;
    if (m_timer < 0.0f) m_state = kTrying;
  }
  if (m_state == kTrying) {
    // Candidates are taken from the back of the list. kUnusable and kAnotherRoom move on to the
    // next one, while kNotOffered ends the request because it concerns the profile and not the
    // room.
    while (!m_candidates.empty()) {
      RoomInfo candidate = std::move(m_candidates.back());
      m_candidates.pop_back();
      const int code = m_manager.JoinTrackedRoom(m_profile, candidate, m_room);
      if (code == CMatchmaking::kNotOffered) {
        Finish(code);
        break;
      }
      if (code == CMatchmaking::kDone) {
        m_state = kJoining;
        break;
      }
    }
    // Still trying here means that no candidate was left, or that there was none to begin with.
    if (m_state == kTrying) {
      const int code = m_manager.CreateTrackedRoom(m_profile, m_params, m_room);
      if (code != 0)
        Finish(code);
      else
        m_state = kCreating;
    }
  }
  Update(seconds);
}

// Only a room with the lobby flag needs a profile that can play online. The handle is set before
// Create runs, so the room already has an owner if Create reports back at once.
int CMatchmakingSteam::CreateRoom(CProfile& profile, const RoomCreateParams& params, THandle<CRoom>& out) {
  out.Reset();
  if (!profile.IsSignedIn()) return kUnusable;
  if ((params.flags & kRoomLobby) != 0 && !profile.CanPlayOnline()) return kNotOffered;
  auto* room = new CRoomSteam(m_main, m_client, *this);
  out.Reset(room);
  ++m_platformCalls;
  room->Create(profile, params);
  return kDone;
}

int CMatchmakingSteam::JoinRoom(CProfile& profile, const RoomInfo& info, THandle<CRoom>& out) {
  out.Reset();
  if (!profile.IsSignedIn()) return kUnusable;
  if (!profile.CanPlayOnline()) return kNotOffered;
  auto* room = new CRoomSteam(m_main, m_client, *this);
  out.Reset(room);
  ++m_platformCalls;
  room->Join(profile, info);
  return kDone;
}

// The caller keeps the handle, so the closed room stays listed until that is released too.
void CMatchmakingSteam::LeaveRoom(THandle<CRoom>& room) {
  if (room && IsOpen(*room)) room->Close(kCloseByOwner);
}

// The search is not added to m_searches, so UpdateLists does not step it; the caller's handle
// holds it.
int CMatchmakingSteam::SearchRooms(CProfile& profile, const RoomSearchParams& params,
                                   THandle<CRoomSearch>& out) {
  out.Reset();
  if (!profile.IsSignedIn()) return kUnusable;
  if (!profile.CanPlayOnline()) return kNotOffered;
  auto* search = new CRoomSearchSteam(m_main, m_client);
  out.Reset(search);
  ++m_platformCalls;
  search->Request(params);
  return kDone;
}

}  // namespace Network
