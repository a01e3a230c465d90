// A group of machines that play together: one host and clients, each with up to four local players. The
// room owns the peer mesh, the two protocol objects (one active), the players, the current match, its
// channel table and the thirteen listener lists through which its owner learns what happens.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseFlagSuper.h"
#include "code_shared/base/CBaseOrphanable.h"
#include "game/network/CEvent.h"
#include "game/network/CMain.h"
#include "game/network/room/CMatch.h"
#include "game/network/room/CPlayer.h"
#include "game/network/room/CRoomTypes.h"

namespace Network {

class CPeerMesh;
class CRoom;
class CRoomComm;
class CRoomCommHost;
class CRoomCommClient;
class CProfile;

// Matchmaking's view of a room's life. The room calls it before it raises the matching listener
// list, and does without it when the pointer is null.
class CMatchmakingRoomInterface {
 public:
  // code is 0 for a room that opened, otherwise the reason it did not.
  virtual void OnRoomOpened(CRoom* room, int code) = 0;
  virtual void OnRoomClosed(CRoom* room, int reason) = 0;
  virtual ~CMatchmakingRoomInterface() = default;
};

// What the protocol objects ask of their room.
class CRoomCommInterface {
 public:
  virtual void AddPlayer(const PlayerRecord& record) = 0;
  virtual void RemovePlayer(uint32_t number, int reason) = 0;
  virtual uint64_t GetHostUserId() = 0;
  virtual uint64_t GetLocalUserId() = 0;
  virtual void SetPlayerReady(uint32_t number, bool ready) = 0;
  virtual void SetRoomBlob(const std::vector<uint8_t>& bytes) = 0;
  virtual void StoreRoomData(const RoomData& data) = 0;
  // Makes the players match the records; the first call also reports the room as opened.
  virtual void SetPlayerList(const std::vector<PlayerRecord>& records, uint32_t hostNumber) = 0;
  virtual void SetHostPlayer(uint32_t number) = 0;
  virtual void OnMigrationComplete() = 0;
  virtual void Fail(int code) = 0;
  virtual void CreateMatch(uint32_t id, const std::vector<uint8_t>& data) = 0;
  virtual void StartMatch(uint32_t id) = 0;
  virtual void EndingMatch(uint32_t id) = 0;
  virtual void EndedMatch(uint32_t id) = 0;
  virtual bool SendToAll(const void* data, uint32_t size) = 0;
  virtual bool SendToOthers(const void* data, uint32_t size) = 0;
  virtual bool SendTo(uint64_t userId, const void* data, uint32_t size) = 0;
  // This and the next two values let a machine that becomes host go on from the numbers already
  // used.
  virtual uint32_t GetHighestPlayerNumber() = 0;
  virtual uint8_t GetLastByteId() = 0;
  virtual uint32_t GetHighestMatchId() = 0;
  // bits (out): one per record, set for those that fit.
  virtual bool ReservePlayers(const std::vector<PlayerRecord>& records, std::vector<bool>& bits) = 0;
  virtual ~CRoomCommInterface() = default;
};

// How a match reports to its room. For the two int methods 0 means accepted and 1 refused.
class CRoomMatchInterface {
 public:
  virtual bool CanLoadMatch() = 0;
  virtual int OnMatchLoaded(CMatch* match) = 0;
  virtual int OnMatchEnd(CMatch* match, bool force) = 0;
  virtual ~CRoomMatchInterface() = default;
};

// Abstract: a derived room supplies the lobby data, the mesh and the closing, while this class
// holds players, match and packet handling. It implements both interfaces, so the protocol objects
// and the match call straight back into it.
class CRoom : public CBaseOrphanable<SRoomNoLock>,
              public CBaseFlagSuper,
              public CRoomCommInterface,
              public CRoomMatchInterface {
 public:
  // This class itself moves to kConnected, kClosing and kClosed; kCreating and kJoining have to
  // come from a derived class through SetState. User packets are queued as long as kJoining lasts.
  enum EState { kIdle = 0, kCreating = 1, kJoining = 2, kConnected = 3, kClosing = 4, kClosed = 5 };
  // The listener lists, in order.
  enum EList {
    kListOpened,
    kListClosed,
    kListMigrationStarted,
    kListMigrationCompleted,
    // For this list and the next the argument is the CPlayer; a removed player is still valid
    // during the event.
    kListPlayerAdded,
    kListPlayerRemoved,
    kListDescriptionChanged,
    // The argument points to a UserPacketRecord that is gone when the event returns, so listeners
    // copy what they need.
    kListUserPacket,
    kListMatchCreated,
    kListMatchStarted,
    kListMatchRemoved,
    kListMatchEnding,
    // Raised with the match as sender, not the room, and just when kRoomMatchExits is set.
    kListMatchExit,
    // Sizes m_lists, so a new list goes before it.
    kListCount
  };
  // A bit in a channel's flags. Packets on such a channel belong to the current match: they are
  // dropped without one, held while it is loaded, and discarded when it ends.
  static constexpr uint8_t kMatchBoundChannel = 8;
  static constexpr uint8_t kRoomChannelFlags = 3;
  // Also the end of the constructor's search, so usable ids run from 0 to 254.
  static constexpr uint8_t kNoChannel = 255;
  // 524288 bytes, counting payloads. Going beyond it closes the room with kCloseFailure.
  static constexpr size_t kMaxQueuedBytes = 0x80000;
  // Local indices on one machine therefore run from 0 to 3.
  static constexpr int kMaxLocalPlayers = 4;

  CRoom(CMain& main, CMatchmakingRoomInterface* matchmaking);
  ~CRoom() override;

  void OnOrphaned() override;
  virtual bool SetRoomData(const RoomData& data) = 0;
  virtual const RoomData& GetRoomData() const = 0;
  virtual bool IsHost() = 0;
  virtual bool CanRelease() { return true; }
  virtual uint64_t GetLobbyId() const = 0;
  virtual void Update(float seconds) = 0;
  // The table already contains the room's own channel. The result is used at once, so it must not
  // be null.
  virtual std::unique_ptr<CPeerMesh> CreatePeerMesh(const std::vector<SChannelEntry>& channels) = 0;
  virtual int OnPlayerAddedHook(CPlayer* player) = 0;
  virtual int OnPlayerRemovedHook(CPlayer* player) = 0;
  // Reached from inside player removal, protocol failures and updates, so an override has to allow
  // for callers that go on running after it.
  virtual void Close(int reason) = 0;
  virtual void ReservedHook() = 0;
  virtual void OnMatchStoppedHook(CMatch* match) = 0;
  // As long as this is true, UpdateRoom does not tell the protocol object that an ending match is
  // done here.
  virtual bool HoldsMatchEnding() = 0;
  // Asked for each player at the end of UpdateRoom and stored in the player.
  virtual int32_t GetPlayerMetric(uint64_t userId) = 0;
  uint64_t GetLocalUserId() override = 0;

  // CRoomCommInterface.
  void AddPlayer(const PlayerRecord& record) override;
  void RemovePlayer(uint32_t number, int reason) override;
  void SetPlayerReady(uint32_t number, bool ready) override;
  void SetRoomBlob(const std::vector<uint8_t>& bytes) override;
  void SetPlayerList(const std::vector<PlayerRecord>& records, uint32_t hostNumber) override;
  void SetHostPlayer(uint32_t number) override;
  void OnMigrationComplete() override;
  void Fail(int code) override;
  void CreateMatch(uint32_t id, const std::vector<uint8_t>& data) override;
  void StartMatch(uint32_t id) override;
  void EndingMatch(uint32_t id) override;
  void EndedMatch(uint32_t id) override;
  bool SendToAll(const void* data, uint32_t size) override;
  bool SendToOthers(const void* data, uint32_t size) override;
  bool SendTo(uint64_t userId, const void* data, uint32_t size) override;
  uint32_t GetHighestPlayerNumber() override { return m_highestPlayer; }
  uint8_t GetLastByteId() override { return m_lastByteId; }
  uint32_t GetHighestMatchId() override { return m_highestMatch; }
  bool ReservePlayers(const std::vector<PlayerRecord>& records, std::vector<bool>& bits) override;

  // CRoomMatchInterface.
  bool CanLoadMatch() override { return true; }
  int OnMatchLoaded(CMatch* match) override;
  int OnMatchEnd(CMatch* match, bool force) override;

  // For the owner.
  CListenerList& GetListeners(EList list) { return m_lists[list]; }
  const std::vector<THandle<CPlayer>>& GetPlayers() const { return m_players; }
  CPlayer* FindPlayer(uint32_t number) const;
  CPlayer* FindPlayerByByteId(uint8_t byteId) const;
  CPlayer* GetHostPlayer() const;
  // A new handle on the current match, or none.
  THandle<CMatch> GetMatch() const { return THandle<CMatch>(m_match.Get()); }
  // A borrowed pointer: an event can drop the match, so code that needs it longer takes the handle
  // from GetMatch.
  CMatch* GetCurrentMatch() const { return m_match.Get(); }
  RoomInfo GetRoomInfo();
  const std::vector<uint8_t>& GetDescription() const { return m_description; }
  uint32_t GetHostPlayerNumber() const { return m_hostPlayer; }
  // Called by matchmaking once per frame.
  void UpdateRoom(float seconds);
  int GetState() const { return m_state; }
  uint8_t GetRoomChannel() const { return m_roomChannel; }
  const std::vector<SChannelEntry>& GetChannelTable() const { return m_channels; }
  CPeerMesh* GetPeerMesh() const { return m_mesh.get(); }
  CRoomComm* GetActiveComm() const { return m_active; }
  CRoomCommHost* GetHostComm() const { return m_host.get(); }
  CRoomCommClient* GetClientComm() const { return m_client.get(); }
  int32_t GetMigrationCount() const { return m_migrations; }
  int32_t GetPlayerSlots() const { return m_playerSlots; }
  int32_t GetReservedSlots() const { return m_reservedSlots; }
  size_t GetQueuedCount() const { return m_queue.size(); }
  size_t GetQueuedBytes() const { return m_queuedBytes; }
  CMain& GetMain() const { return m_main; }

  // Requests only the active protocol object offers, reached through the room.
  bool AddLocalPlayer(CProfile& profile);
  bool RequestRemovePlayer(uint32_t number, uint8_t reason);
  bool SetReady(uint32_t number, bool ready);
  bool RequestCreateMatch(const std::vector<uint8_t>& data);
  bool LockJoining();
  bool UnlockJoining();
  // Sends a user packet from a local player to the target players' machines on a channel of the table
  // (not the room's own): sender byte id, target count, target byte ids, payload.
  bool SendUserPacket(const CPlayer& sender, const std::vector<const CPlayer*>& targets, uint8_t channel,
                      const void* payload, uint32_t size);

  // A message from the peer mesh (the argument of its packet list).
  void OnPeerPacket(uint64_t sender, uint8_t channel, const void* data, uint32_t size);

 protected:
  void StartRoomComm(int code);
  void SelectRoomComm();
  // Call it after the derived room knows the new host, because SelectRoomComm asks IsHost.
  void BeginHostMigration(uint64_t oldHost, uint64_t newHost);
  void RaiseMatchExits();
  void BeginClose();
  void FinishClose(int reason);
  void Raise(EList list, void* sender, intptr_t argument) { RaiseEvent(m_lists[list], sender, argument); }
  void ReportOpened(int code);
  void SetState(int state) { m_state = state; }
  void SetSlots(int32_t players, int32_t reserved) {
    m_playerSlots = players;
    m_reservedSlots = reserved;
  }

  CMain& m_main;
  CMatchmakingRoomInterface* m_matchmaking;

 private:
  // A user packet taken apart. sender is the user id of the machine it came from, senderByte the
  // player it claims to speak for; Deliver checks that the two belong together.
  struct SQueued {
    uint64_t sender;
    uint8_t senderByte;
    std::vector<uint8_t> targets;
    std::vector<uint8_t> payload;
    uint8_t channel;
  };
  static void OnMeshPacket(void* self, void* mesh, intptr_t record);
  // Indexes the table directly, so callers first check that the channel is within it.
  bool IsMatchBound(uint8_t channel) const { return (m_channels[channel].flags & kMatchBoundChannel) != 0; }
  // Builds the record the owner gets; false when the sender byte id is not a player of the sending peer.
  bool Deliver(const SQueued& packet);
  void ErasePlayerAt(size_t index);
  void Renumber();
  CPlayer* MakePlayer(const PlayerRecord& record);
  void NotifyCommunity(CPlayer& player);
  static bool SameRecord(const PlayerRecord& a, const PlayerRecord& b);
  void DropMatchBoundQueue();
  void LetMatchGo();

  CListenerList m_lists[kListCount];
  std::vector<uint8_t> m_description;
  std::vector<THandle<CPlayer>> m_players;
  // UINT32_MAX until a host has been named.
  uint32_t m_hostPlayer = UINT32_MAX;
  std::vector<SChannelEntry> m_channels;
  uint8_t m_roomChannel = kNoChannel;
  // Declared before the two protocol objects, so it is also destroyed after them.
  std::unique_ptr<CPeerMesh> m_mesh;
  std::unique_ptr<CRoomCommHost> m_host;
  std::unique_ptr<CRoomCommClient> m_client;
  // Not owned: the object in m_host or m_client, or null. It has to be cleared before those two
  // are reset.
  CRoomComm* m_active = nullptr;
  // Host changes so far; a new host scales the gap in its numbering by it.
  int32_t m_migrations = 0;
  // Set when a migration begins and cleared once its completion has been raised.
  bool m_migrationPending = false;
  bool m_openedReported = false;
  // The highest seen, not the highest present, so the numbers of players who left are not given
  // out again.
  uint32_t m_highestPlayer = 0;
  uint8_t m_lastByteId = 0;
  uint32_t m_highestMatch = 0;
  int32_t m_playerSlots = 0;
  int32_t m_reservedSlots = 0;
  int m_state = kIdle;
  std::vector<SQueued> m_queue;
  // Sum of the payload sizes in m_queue; code that changes the queue has to change this too.
  size_t m_queuedBytes = 0;
  // Set when a packet was turned away for lack of space.
  bool m_overflow = false;
  THandle<CMatch> m_match;
};

}  // namespace Network
