// A peer bundles the sockets that connect the local game to one room member: a control socket on
// channel 1 and a data socket per enabled entry of the room's channel table on channel 100 + index. Its
// state follows theirs; packets are told by channel index (255 for control).
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseReferenceable.h"
#include "game/network/CEvent.h"
#include "game/network/CMain.h"

namespace Network {

class CEndpoint;
class CP2PSocket;
class CSocketManager;

// What peer packet listeners receive (as the event argument's address).
struct SPeerPacket {
  const void* data;
  uint16_t size;
  uint64_t sender;
  uint8_t channel;
};

class CPeer : public CBaseReferenceable {
 public:
  enum EState { kIdle = 0, kConnecting = 1, kConnected = 2, kClosing = 3 };
  static constexpr int kControlChannel = 1;
  static constexpr int kControlFlags = 3;
  static constexpr int kFirstDataChannel = 100;
  static constexpr uint8_t kControlIndex = 255;
  static constexpr size_t kMaxChannels = 255;

  // Starts with one reference (the creator's). channels: the room's table; at most 255 entries count.
  CPeer(uint64_t userId, const CEndpoint& endpoint, CSocketManager& sockets,
        const std::vector<SChannelEntry>& channels, bool local);
  ~CPeer() override;

  bool Connect();
  bool Disconnect();
  void UpdateState();
  // False when the channel has no connected data socket or the bytes cannot go (over 65535).
  bool Send(uint8_t channelIndex, const void* data, unsigned size);

  int GetState() const { return m_state; }
  void SetState(int state) { m_state = state; }
  bool IsLocal() const { return m_local; }
  uint64_t GetUserId() const { return m_userId; }
  const CEndpoint& GetEndpoint() const { return *m_endpoint; }
  CListenerList& GetDataListeners() { return m_dataListeners; }
  CListenerList& GetControlListeners() { return m_controlListeners; }
  CP2PSocket* GetControlSocket() const { return m_control; }
  // Null for a disabled channel or past the table.
  CP2PSocket* GetDataSocket(size_t index) const { return index < m_data.size() ? m_data[index] : nullptr; }
  size_t GetDataSocketCount() const { return m_data.size(); }

 private:
  static void OnSocketPacket(void* self, void* socket, intptr_t packet);
  void CloseOpened(size_t dataSocketsOpened);

  CListenerList m_dataListeners;
  CListenerList m_controlListeners;
  int m_state = kIdle;
  CEndpoint* m_endpoint;
  uint64_t m_userId;
  bool m_local;
  std::vector<CP2PSocket*> m_data;  // owner references
  CP2PSocket* m_control = nullptr;  // owner reference
};

}  // namespace Network
