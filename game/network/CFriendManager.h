// The friend service, with the fixed answers of this platform.
#pragma once

#include <cstdint>

#include "game/network/CEvent.h"

namespace Network {

class CFriendManager {
 public:
  virtual bool IsFriend(uint64_t userId, int32_t kind) = 0;
  // Writes the number of friends into count and returns it.
  virtual int32_t GetFriendCount(int32_t& count) = 0;
  virtual void Refresh(int32_t kind) = 0;
  virtual ~CFriendManager() = default;
  CListenerList& GetListeners() { return m_listeners; }

 protected:
  CListenerList m_listeners;
};

class CFriendManagerWin32 : public CFriendManager {
 public:
  bool IsFriend(uint64_t, int32_t) override { return true; }
  int32_t GetFriendCount(int32_t& count) override { return count = 0; }
  void Refresh(int32_t) override {}
};

}  // namespace Network
