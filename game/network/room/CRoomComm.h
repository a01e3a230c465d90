// The room protocol objects: the common base (activation on the peer mesh, the message walk, sending)
// and the two roles. The host admits joining machines, numbers players, decides player changes and runs
// the match handshake; the client introduces its machine, follows the host's decisions and gives up when
// the host stays silent.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "game/network/roompacket/CBase.h"

namespace Network {

class CPeerMesh;
class CProfile;
class CRoom;
class CRoomCommInterface;

class CRoomComm {
 public:
  CRoomComm(CRoomCommInterface& rules, CPeerMesh& mesh, CRoom& room)
      : m_rules(rules), m_mesh(mesh), m_room(room) {}
  virtual ~CRoomComm();
  virtual void OnPeerDisconnected(uint64_t userId) = 0;
  virtual void OnPeerConnected(uint64_t userId) = 0;
  virtual void OnPacket(uint64_t sender, uint8_t id, const RoomPacket::CBase& packet) = 0;
  virtual void OnHostChanged(uint64_t oldHost, uint64_t newHost) = 0;
  virtual void Update(float seconds) = 0;
  virtual void Start(int32_t migrations) = 0;
  virtual void Stop() {}
  virtual void BroadcastRoomData() {}
  virtual bool AddLocalPlayer(CProfile& profile) = 0;
  virtual bool RemovePlayer(uint32_t number, uint8_t reason) = 0;
  virtual bool SetReady(uint32_t number, bool ready) = 0;
  virtual bool CreateMatch(const std::vector<uint8_t>& data) = 0;
  virtual bool LoadedMatch(uint32_t id) = 0;
  virtual bool EndMatch(uint32_t id, bool force) = 0;
  virtual bool EndedMatch(uint32_t id) = 0;
  virtual void OnRoomClosing() = 0;
  virtual bool LockJoining() = 0;
  virtual bool UnlockJoining() = 0;

  void Activate(int32_t migrations);
  void Deactivate();
  // Walks one message of the room channel: host packets only from the room's host.
  void ParseRoomMessage(const void* data, uint32_t size, uint64_t sender);

 protected:
  bool Broadcast(const RoomPacket::CBase& packet);
  bool SendTo(uint64_t userId, const RoomPacket::CBase& packet);
  // The profiles of this machine that take part: signed in, indexes 0 to 3.
  std::vector<CProfile*> LocalProfiles() const;

  CRoomCommInterface& m_rules;
  CPeerMesh& m_mesh;
  CRoom& m_room;

 private:
  static void OnMeshConnected(void* self, void* mesh, intptr_t userId);
  static void OnMeshDisconnected(void* self, void* mesh, intptr_t userId);
};

class CRoomCommHost : public CRoomComm {
 public:
  enum EProgress { kNone = 0, kLoaded = 1, kStarted = 2, kEndingSent = 3, kEnded = 4 };
  struct PeerRecord {
    int32_t state = 0;  // 0 new, 1 connected
    uint64_t userId = 0;
    uint32_t matchId = 0;
    std::vector<uint8_t> matchData;
    int32_t progress = kNone;
    std::set<uint32_t> players;
  };

  using CRoomComm::CRoomComm;
  void OnPeerDisconnected(uint64_t userId) override;
  void OnPeerConnected(uint64_t userId) override;
  void OnPacket(uint64_t sender, uint8_t id, const RoomPacket::CBase& packet) override;
  void OnHostChanged(uint64_t oldHost, uint64_t newHost) override;
  void Update(float seconds) override;
  void Start(int32_t migrations) override;
  void BroadcastRoomData() override;
  bool AddLocalPlayer(CProfile& profile) override;
  bool RemovePlayer(uint32_t number, uint8_t reason) override;
  bool SetReady(uint32_t number, bool ready) override;
  bool CreateMatch(const std::vector<uint8_t>& data) override;
  bool LoadedMatch(uint32_t id) override;
  bool EndMatch(uint32_t id, bool force) override;
  bool EndedMatch(uint32_t id) override;
  void OnRoomClosing() override { m_closing = true; }
  bool LockJoining() override {
    m_joiningLocked = true;
    return true;
  }
  bool UnlockJoining() override {
    m_joiningLocked = false;
    return true;
  }

  // 0 when every value is taken.
  uint8_t AllocateByteId();
  const std::map<uint64_t, PeerRecord>& GetPeerRecords() const { return m_peers; }
  uint32_t GetNextPlayerNumber() const { return m_nextPlayer; }
  uint8_t GetByteCursor() const { return m_byteCursor; }
  uint32_t GetNextMatchId() const { return m_nextMatch; }
  bool IsMigrationPending() const { return m_migrationPending; }

 private:
  bool AddPlayer(uint64_t profileUserId, uint64_t peerUserId, uint8_t localIndex, const std::u16string& name);
  bool MakeLocalPlayerRecord(CProfile& profile, PlayerRecord& out);
  void Dispatch(PeerRecord& record, uint64_t sender, uint8_t id, const RoomPacket::CBase& packet);
  void OnInitialConnection(PeerRecord& record, uint64_t sender, const RoomPacket::CBase& packet);
  void AdoptReportedMatch(const PeerRecord& record);
  bool IsLobby() const;

  std::map<uint64_t, PeerRecord> m_peers;
  uint32_t m_nextPlayer = 1;
  uint8_t m_byteCursor = 1;
  uint32_t m_nextMatch = 1;
  bool m_resume = false;
  bool m_migrationPending = false;
  bool m_localEnded = false;
  bool m_closing = false;
  bool m_joiningLocked = false;
  int32_t m_migrations = 0;
  std::vector<uint64_t> m_scratch;
};

class CRoomCommClient : public CRoomComm {
 public:
  enum EState { kIdle = 0, kConnecting = 1, kConnected = 2, kFailed = 3 };
  static constexpr float kRetrySeconds = 1.0f;
  static constexpr float kGiveUpSeconds = 11.0f;
  // How long the introduction waits for a member other than the host to finish its handshake; one that
  // never answers is then left out, and the host's verdict still comes well inside kGiveUpSeconds.
  static constexpr float kMemberWaitSeconds = 5.0f;

  using CRoomComm::CRoomComm;
  void OnPeerDisconnected(uint64_t) override {}
  void OnPeerConnected(uint64_t) override {}
  void OnPacket(uint64_t sender, uint8_t id, const RoomPacket::CBase& packet) override;
  void OnHostChanged(uint64_t, uint64_t) override {
    m_state = kIdle;
    m_memberWait.clear();
  }
  void Update(float seconds) override;
  void Start(int32_t migrations) override;
  bool AddLocalPlayer(CProfile& profile) override;
  bool RemovePlayer(uint32_t number, uint8_t reason) override;
  bool SetReady(uint32_t number, bool ready) override;
  bool CreateMatch(const std::vector<uint8_t>&) override { return false; }
  bool LoadedMatch(uint32_t id) override;
  bool EndMatch(uint32_t id, bool force) override;
  bool EndedMatch(uint32_t id) override;
  void OnRoomClosing() override { m_state = kFailed; }
  bool LockJoining() override { return false; }
  bool UnlockJoining() override { return false; }

  int GetState() const { return m_state; }
  float GetUnansweredTime() const { return m_unanswered; }
  float GetHostAbsentTime() const { return m_hostAbsent; }

 private:
  bool SendToHost(const RoomPacket::CBase& packet);
  // Whether the introduction may go: the host's peer is connected, and every other member is connected,
  // has failed, or has kept it waiting past kMemberWaitSeconds (seconds: this update's).
  bool MayIntroduce(float seconds);
  void SendInitialConnection();
  void FailWith(int code);

  int m_state = kIdle;
  float m_retry = 0.0f;
  float m_unanswered = 0.0f;
  float m_hostAbsent = 0.0f;
  std::vector<PlayerRecord> m_pending;
  std::map<uint64_t, float>
      m_memberWait;  // seconds each unconnected member has kept the introduction waiting
};

}  // namespace Network
