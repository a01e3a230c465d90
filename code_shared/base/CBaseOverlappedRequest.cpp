#include "code_shared/base/CBaseOverlappedRequest.h"

#include "platform/win32/WinFile.h"

bool CBaseOverlappedRequest::Read(void* buffer, uint32_t size) {
  const int64_t n = Win32::ReadFileAt(m_handle, m_offset, buffer, size);
  m_failed = n < 0;
  m_bytesRead = n < 0 ? 0 : static_cast<uint32_t>(n);
  return !m_failed;
}

// The read completed when it was issued: there is nothing to wait for or cancel.
void CBaseOverlappedRequest::Finish() {}
