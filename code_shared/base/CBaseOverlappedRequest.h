// One asynchronous read of a file at an offset, as the online layer's file loader issues them. The
// platform completes the read at once, so finishing never has anything to cancel.
#pragma once

#include <cstdint>

class CBaseOverlappedRequest {
 public:
  // handle: a file handle of the platform layer (Win32::OpenFileShared); not owned.
  explicit CBaseOverlappedRequest(int handle) : m_handle(handle) {}
  ~CBaseOverlappedRequest() { Finish(); }
  CBaseOverlappedRequest(const CBaseOverlappedRequest&) = delete;
  CBaseOverlappedRequest& operator=(const CBaseOverlappedRequest&) = delete;

  void SetOffset(uint64_t offset) { m_offset = offset; }
  uint64_t GetOffset() const { return m_offset; }
  // Bit 0: wait for completion when finishing instead of cancelling.
  void SetState(uint8_t state) { m_state = state; }
  uint8_t GetState() const { return m_state; }

  // Starts reading size bytes at the offset into buffer; false when the read failed at once.
  bool Read(void* buffer, uint32_t size);
  // Bytes the last read delivered (fewer than asked at the end of the file).
  uint32_t GetBytesRead() const { return m_bytesRead; }
  // True only when the read failed for a reason other than the end of the file.
  bool HasFailed() const { return m_failed; }
  // Waits for or cancels the read and releases its completion event.
  void Finish();

 private:
  int m_handle;
  uint64_t m_offset = 0;
  uint8_t m_state = 0;
  uint32_t m_bytesRead = 0;
  bool m_failed = false;
};
