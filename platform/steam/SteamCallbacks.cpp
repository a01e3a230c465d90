/*
 * Keeps callback functions by handle and runs them when a record arrives: registered ones on every
 * delivery of their id, call results once.
 */
#include "platform/steam/SteamCallbacks.h"

#include <vector>

namespace Steam {

CallbackHandle CCallbacks::Register(int callbackId, CallbackFunction function) {
  const CallbackHandle handle = ++m_next;
  m_entries[handle] = SEntry{callbackId, std::move(function)};
  return handle;
}

void CCallbacks::Unregister(CallbackHandle handle) { m_entries.erase(handle); }

void CCallbacks::Deliver(int callbackId, const void* record) {
  // A function may unregister itself or others while it runs: collect the handles first.
  std::vector<CallbackHandle> handles;
  for (const auto& [handle, entry] : m_entries)
    if (entry.id == callbackId) handles.push_back(handle);
  for (CallbackHandle handle : handles) {
    auto it = m_entries.find(handle);
    if (it == m_entries.end()) continue;
    // Runs a copy, since the function may erase its own entry. Functions registered during the
    // delivery wait for the next.
    CallbackFunction function = it->second.function;
    function(record);
  }
}

void CCallbacks::BindCallResult(CallbackHandle call, CallbackFunction function) {
  if (call != 0) m_callResults[call] = std::move(function);
}

bool CCallbacks::DeliverCallResult(CallbackHandle call, const void* record) {
  auto it = m_callResults.find(call);
  if (it == m_callResults.end()) return false;
  CallbackFunction function = std::move(it->second);
  // Erased before the call, so the function may bind the same handle again without losing it.
  m_callResults.erase(it);
  function(record);
  return true;
}

}  // namespace Steam
