// The presence service: nothing to report on this platform.
#pragma once

#include <cstdint>

namespace Network {

class CPresenceManager {
 public:
  virtual ~CPresenceManager() = default;
  virtual void SetPresence(int32_t context, int32_t value) = 0;
};

class CPresenceManagerWin32 : public CPresenceManager {
 public:
  void SetPresence(int32_t, int32_t) override {}
};

}  // namespace Network
