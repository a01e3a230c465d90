// The platform client's callbacks: the published ids and records, and the per-client registry through
// which RunCallbacks delivers them to whoever registered for that id.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Steam {

constexpr int kUserStatsReceived = 1101;
constexpr int kUserStatsStored = 1102;
constexpr int kUserAchievementStored = 1103;

constexpr int kResultOK = 1;
constexpr int kResultFail = 2;

struct UserStatsReceived {
  uint64_t gameId = 0;
  int result = kResultOK;
};

struct UserStatsStored {
  uint64_t gameId = 0;
  int result = kResultOK;
};

struct UserAchievementStored {
  uint64_t gameId = 0;
  std::string achievementName;
};

using CallbackFunction = std::function<void(const void* record)>;
// 0 is never a valid registration or call-result handle.
using CallbackHandle = uint64_t;

class CCallbacks {
 public:
  // Registers the function for the callback id; the handle unregisters it.
  CallbackHandle Register(int callbackId, CallbackFunction function);
  void Unregister(CallbackHandle handle);
  // Calls every function registered for the id, in registration order.
  void Deliver(int callbackId, const void* record);

  // Call results: a handle from NewCallResult is answered once through the function bound to it.
  CallbackHandle NewCallResult() { return ++m_next; }
  void BindCallResult(CallbackHandle call, CallbackFunction function);
  // Answers the call once; false when nothing is bound to the handle.
  bool DeliverCallResult(CallbackHandle call, const void* record);
  // The call's answer will find nobody.
  void CancelCallResult(CallbackHandle call) { m_callResults.erase(call); }

 private:
  struct SEntry {
    int id;
    CallbackFunction function;
  };
  std::map<CallbackHandle, SEntry> m_entries;
  std::map<CallbackHandle, CallbackFunction> m_callResults;
  CallbackHandle m_next = 0;
};

}  // namespace Steam
