// A connection-oriented socket of the peer-to-peer layer: one remote user on one platform channel. Its
// owners hold owner references (the last one going closes it), its socket manager a plain one; it tells
// its listeners about connection, disconnection and packets.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseOrphanable.h"
#include "game/network/CEvent.h"

namespace Network {

class CEndpoint;
class CSocketManagerSteam;

// Counts of the orphanable base are atomic by themselves; no further lock.
struct SSocketNoLock {};

// A flag byte kept for the owner, set at creation.
class CBaseFlagSuperPrivate {
 public:
  explicit CBaseFlagSuperPrivate(uint8_t flags) : m_flags(flags) {}
  uint8_t GetFlags() const { return m_flags; }

 protected:
  uint8_t m_flags;
};

// The record packet listeners receive (as the event argument's address).
struct SSocketPacket {
  const void* data;
  uint16_t size;
};

class CP2PSocket : public CBaseOrphanable<SSocketNoLock>, public CBaseFlagSuperPrivate {
 public:
  enum EState { kIdle = 0, kConnecting = 1, kConnected = 2, kClosing = 3 };
  // Connection events.
  static constexpr intptr_t kEventConnected = 0;
  static constexpr intptr_t kEventConnectionFailed = 1;
  // Disconnection event.
  static constexpr intptr_t kEventDisconnected = 0;
  // Open answers.
  static constexpr int kOpenOk = 0;
  static constexpr int kOpenNotIdle = 6;
  static constexpr int kOpenNotUserId = 7;

  explicit CP2PSocket(uint8_t flags) : CBaseFlagSuperPrivate(flags) {}

  // State 3 and Disconnect, unless idle or already closing.
  virtual void Close() = 0;
  ~CP2PSocket() override = default;
  virtual int Open(const CEndpoint& endpoint, int channel) = 0;
  virtual void Disconnect() = 0;
  // 0 when the bytes went to the platform; non-zero when they cannot (over 65535 bytes).
  virtual int Send(const void* data, unsigned size, int flags) = 0;
  // A closing socket becomes idle and reports its disconnection.
  virtual void OnClosed(float seconds) = 0;

  // A socket nobody owns any more also leaves the packet manager when it was refused or closed from the
  // other side (idle but still registered): otherwise the manager would keep it past its deletion.
  void OnOrphaned() override {
    Close();
    Disconnect();
  }

  int GetState() const { return m_state; }
  void SetState(int state) { m_state = state; }
  CListenerList& GetConnectionListeners() { return m_connection; }
  CListenerList& GetDisconnectionListeners() { return m_disconnection; }
  CListenerList& GetPacketListeners() { return m_packets; }
  void RaiseConnection(intptr_t event) { RaiseEvent(m_connection, this, event); }
  void RaiseDisconnection(intptr_t event) { RaiseEvent(m_disconnection, this, event); }
  void RaisePacket(const void* data, uint16_t size) {
    SSocketPacket packet{data, size};
    RaiseEvent(m_packets, this, reinterpret_cast<intptr_t>(&packet));
  }

 protected:
  CListenerList m_connection;
  CListenerList m_disconnection;
  CListenerList m_packets;
  int m_state = kIdle;
};

// The platform variant: registered with the packet manager from Open until Disconnect.
class CP2PSocketSteam : public CP2PSocket {
 public:
  CP2PSocketSteam(CSocketManagerSteam& manager, uint8_t flags) : CP2PSocket(flags), m_manager(manager) {}
  ~CP2PSocketSteam() override;

  void Close() override;
  int Open(const CEndpoint& endpoint, int channel) override;
  void Disconnect() override;
  int Send(const void* data, unsigned size, int flags) override;
  void OnClosed(float seconds) override;

  uint64_t GetRemoteUser() const { return m_remoteUser; }
  uint16_t GetChannel() const { return m_channel; }

 private:
  CSocketManagerSteam& m_manager;
  uint64_t m_remoteUser = 0;
  uint16_t m_channel = 0;
};

}  // namespace Network
