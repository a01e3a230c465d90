/*
 * Holds one platform event and passes each operation on to the Win32 layer.
 */
#include "code_shared/base/CBaseEvent.h"

#include "platform/win32/WinThread.h"

bool CBaseEvent::Create(bool manualReset, bool initiallySignalled) {
  Close();
  m_event = Win32::CreateEvent(manualReset, initiallySignalled);
  return m_event != nullptr;
}

void CBaseEvent::Close() {
  Win32::CloseEvent(m_event);
  // Cleared so that the destructor or a later Create does not close the same event twice.
  m_event = nullptr;
}

bool CBaseEvent::Set() { return Win32::SetEvent(m_event); }

bool CBaseEvent::Reset() { return Win32::ResetEvent(m_event); }

bool CBaseEvent::Wait(uint32_t milliseconds) {
  return Win32::WaitForSingleObject(m_event, milliseconds) == Win32::kWaitObject0;
}
