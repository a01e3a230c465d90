// The achievement service: unlocks by registry id, answers their state and tells its listeners of
// confirmed unlocks (sender: the primary profile; argument: the id).
#pragma once

#include <cstdint>

#include "game/network/CEvent.h"

namespace Network {

class CProfile;

class CAchievementManager {
 public:
  virtual void Unlock(CProfile* profile, int32_t id) = 0;
  // 2 while not ready; then 1 unlocked, 0 locked.
  virtual int32_t GetState(CProfile* profile, int32_t id) = 0;
  virtual bool IsBusy() = 0;
  // Tells the main object's event list twice: argument 1 with flags 2 set, then 0 with them cleared.
  virtual void RaiseChanged() = 0;
  virtual ~CAchievementManager() = default;

  CListenerList& GetListeners() { return m_listeners; }

 protected:
  CListenerList m_listeners;
};

}  // namespace Network
