// Listener lists of the online services: ordered (callback, user data) pairs, each at most once, told
// by RaiseEvent with a sender and an argument (a number, or the address of a record or object).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Network {

using EventCallback = void (*)(void* userData, void* sender, intptr_t argument);

class CListenerList {
 public:
  // False when the pair is already listed.
  bool Add(EventCallback callback, void* userData);
  bool Remove(EventCallback callback, void* userData);
  size_t GetCount() const { return m_listeners.size(); }

 private:
  friend void RaiseEvent(const CListenerList& list, void* sender, intptr_t argument);
  struct SListener {
    EventCallback callback;
    void* userData;
  };
  std::vector<SListener> m_listeners;
};

// Calls every listener in order; a listener may add or remove listeners, which counts from the next raise.
void RaiseEvent(const CListenerList& list, void* sender, intptr_t argument);

}  // namespace Network
