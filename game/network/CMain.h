// The root of the online services as far as the shell uses it: the ready state polled while the game
// starts, the flags word, the per-frame update and the shutdown poll.
#pragma once

#include <cstdint>

namespace Network {

class CMain {
 public:
  // The instance, created on first use.
  static CMain* GetInstance();
  // Deletes the instance (the next GetInstance makes a new one).
  static void DestroyInstance();
  static bool IsInitialised() { return s_initialised; }

  virtual ~CMain() = default;
  // Marks the services initialised; true.
  virtual bool Init();
  virtual void Update(float seconds);
  virtual bool CanShutDown() { return true; }
  // The shutdown poll: true when no service has work left.
  bool IsIdle() { return CanShutDown(); }

  // 0 after construction, 1 once online, 3 from the start of shutdown.
  int GetState() const { return m_state; }
  bool IsReady() const { return m_state != 0; }
  uint32_t GetFlags() const { return m_flags; }

 protected:
  CMain() = default;
  uint32_t m_flags = 0;
  int m_state = 0;

 private:
  static CMain* s_instance;
  static bool s_initialised;
};

inline CMain* GetMain() { return CMain::GetInstance(); }

}  // namespace Network
