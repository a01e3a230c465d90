// An unnamed event that threads wait on: manual-reset (stays signalled until reset) or auto-reset
// (one successful wait resets it).
#pragma once

#include <cstdint>

namespace Win32 {
struct Event;
}

class CBaseEvent {
 public:
  CBaseEvent() = default;
  ~CBaseEvent() { Close(); }
  CBaseEvent(const CBaseEvent&) = delete;
  CBaseEvent& operator=(const CBaseEvent&) = delete;

  // Replaces an event created before. False when it cannot be made.
  bool Create(bool manualReset, bool initiallySignalled);
  void Close();
  bool Set();
  bool Reset();
  // True when the event was signalled within the time (0xFFFFFFFF: no limit); false on time-out or
  // when no event was created.
  bool Wait(uint32_t milliseconds);

 private:
  Win32::Event* m_event = nullptr;
};
