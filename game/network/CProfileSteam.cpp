/*
 * Implements the local profile, whose delayed event is armed by RaiseEvent and delivered by Update
 * through the manager's listeners. Update must be called regularly, as it alone runs the timer and
 * signs profile 0 in.
 */
#include "game/network/CProfileSteam.h"

#include "engine/input/CCntrlMain.h"
#include "game/network/CProfileManagerSteam.h"

namespace Network {

// The count starts at 1, which is the reference the manager later releases.
CProfileSteam::CProfileSteam(CProfileManagerSteam& manager, int32_t localIndex, std::wstring name)
    : CBaseReferenceable(1),
      m_manager(manager),
      m_localIndex(localIndex),
      m_userId(static_cast<uint32_t>(localIndex)),
      m_name(std::move(name)),
      m_controllerIndex(localIndex) {}

bool CProfileSteam::IsControllerConnected() { return CCntrlMain::IsControllerConnected(m_controllerIndex); }

// Ids 26 to 28 fill value yet answer false, so false does not mean that value was left alone.
bool CProfileSteam::GetProperty(int32_t id, Statistic::CValue& value) {
  if (id == 25) {
    value = Statistic::CValue::Int(1);
    return true;
  }
  if (id >= 26 && id <= 28) {
    value = Statistic::CValue::Bytes(std::vector<uint8_t>(1000, 0));
    return false;
  }
  return false;
}

bool CProfileSteam::RaiseEvent() {
  m_pendingEvent = true;
  // Raising again while an event is pending restarts the delay; the two become one event.
  m_eventTimer = kEventDelay;
  return true;
}

void CProfileSteam::Update(float seconds) {
  m_eventTimer -= seconds;
  // Exactly 0 does not fire: the event waits for the frame that takes the timer below.
  if (m_pendingEvent && m_eventTimer < 0.0f) {
    // The record lives on the stack, so listeners must not keep its address after the call.
    SProfileEvent record(this);
    Network::RaiseEvent(m_manager.GetEventListeners(), &m_manager, reinterpret_cast<intptr_t>(&record));
    m_pendingEvent = false;
  }
  if (m_localIndex == 0) m_signedIn = true;
}

}  // namespace Network
