/*
 * Keeps listeners in the order they were added and calls them in that order; a pair is identified
 * by callback and user data together.
 */
#include "game/network/CEvent.h"

#include <algorithm>

namespace Network {

bool CListenerList::Add(EventCallback callback, void* userData) {
  for (const SListener& l : m_listeners)
    if (l.callback == callback && l.userData == userData) return false;
  m_listeners.push_back(SListener{callback, userData});
  return true;
}

bool CListenerList::Remove(EventCallback callback, void* userData) {
  auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [&](const SListener& l) {
    return l.callback == callback && l.userData == userData;
  });
  if (it == m_listeners.end()) return false;
  m_listeners.erase(it);
  return true;
}

void RaiseEvent(const CListenerList& list, void* sender, intptr_t argument) {
  // The loop runs over a copy, so a listener removed during the raise may still be called, and its
  // user data must live until then.
  const std::vector<CListenerList::SListener> listeners = list.m_listeners;
  for (const CListenerList::SListener& l : listeners)
    if (l.callback != nullptr) l.callback(l.userData, sender, argument);
}

}  // namespace Network
