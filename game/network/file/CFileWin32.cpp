#include "game/network/file/CFileWin32.h"

#include <cstring>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseOverlappedRequest.h"
#include "code_shared/fs/CFsEncipheredContainer.h"
#include "game/network/CSettings.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinKernel.h"

namespace Network::File::Internal {
namespace {

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

uint32_t SectorBytesOf(const std::string& path) {
  // Only a drive form names a volume; every other path lies on the current folder's.
  const size_t drive = path.find(":\\");
  const uint32_t bytes =
      Win32::GetBytesPerSector(drive != std::string::npos ? path.substr(0, path.find('\\')) : "");
  return bytes == 0 ? CFileWin32::kDefaultSectorBytes : bytes;
}

// The largest power of two that divides the sector size, so that any reported size can align a buffer.
size_t AlignmentOf(uint32_t sector) {
  const size_t power = static_cast<size_t>(sector & (~sector + 1u));
  return power < 16 ? 16 : power;
}

}  // namespace

CFileWin32::CFileWin32(const std::string& path, const uint8_t* key) : m_path(path) {
  m_key = static_cast<uint8_t*>(CBaseSmallObjectAllocator::Instance().Allocate(kKeyRecordBytes));
  if (m_key) {
    std::memcpy(m_key, key, kKeyRecordBytes - 1);
    m_key[kKeyRecordBytes - 1] = 0;
  }
  m_done.Create(true, false);
}

CFileWin32::~CFileWin32() {
  Cancel();
  m_done.Wait(kWaitForever);
  FreeBuffers();
  if (m_key) {
    WipeBytes(m_key, kKeyRecordBytes);
    CBaseSmallObjectAllocator::Instance().Deallocate(m_key, kKeyRecordBytes);
  }
}

int CFileWin32::GetStatus() {
  CBaseScopedLock guard(m_lock);
  return m_status;
}

const uint8_t* CFileWin32::GetData() {
  m_done.Wait(kWaitForever);
  return m_data;
}

uint32_t CFileWin32::GetSize() {
  m_done.Wait(kWaitForever);
  return m_size;
}

void CFileWin32::FreeBuffers() {
  if (m_buffer) Win32::AlignedFree(m_buffer);
  m_buffer = nullptr;
  m_output.reset();
  m_data = nullptr;
  m_size = 0;
}

void CFileWin32::Finish(int status) {
  {
    CBaseScopedLock guard(m_lock);
    m_status = status;
  }
  m_done.Set();
}

void CFileWin32::Abandon() {
  if (GetStatus() == kInProgress) Finish(kFailed);
}

void CFileWin32::Process() {
  if (GetStatus() != kInProgress) return;
  FreeBuffers();
  m_done.Reset();
  m_chunkReads = 0;
  const uint32_t sector = SectorBytesOf(m_path);
  const int handle = Win32::OpenFileShared(m_path);
  const int64_t fileBytes = handle >= 0 ? Win32::GetFileSize(handle) : -1;
  // The size field is 32-bit, and the padded buffer must fit it too.
  const uint64_t padded =
      fileBytes < 0 ? 0 : (static_cast<uint64_t>(fileBytes) + sector - 1) / sector * sector;
  bool ok = handle >= 0 && m_key != nullptr && fileBytes >= 0 && padded <= 0x7FFFFFFFu;
  if (ok) {
    m_bufferBytes = static_cast<uint32_t>(padded);
    m_buffer =
        static_cast<uint8_t*>(Win32::AlignedMalloc(padded == 0 ? sector : padded, AlignmentOf(sector)));
    ok = m_buffer != nullptr;
  }
  // A request cancelled before the worker reached it fails at its first chunk (an empty file has none).
  if (m_cancel.load(std::memory_order_acquire)) ok = false;
  for (uint64_t offset = 0; ok && offset < padded; offset += kChunkBytes) {
    if (m_cancel.load(std::memory_order_acquire)) {
      ok = false;
      break;
    }
    const uint32_t chunk =
        static_cast<uint32_t>(padded - offset < kChunkBytes ? padded - offset : kChunkBytes);
    CBaseOverlappedRequest request(handle);
    request.SetOffset(offset);
    ++m_chunkReads;
    ok = request.Read(m_buffer + offset, chunk);
    // Every byte of the file inside this chunk must have come: a file cut short while it was read fails.
    const uint64_t left = static_cast<uint64_t>(fileBytes) - offset;
    ok = ok && request.GetBytesRead() >= (left < chunk ? left : chunk);
    request.Finish();
  }
  Win32::CloseFile(handle);
  if (!ok) {
    FreeBuffers();
    Finish(kFailed);
    return;
  }
  // Only the file's own bytes are deciphered, never the padding. A container that does not decipher
  // leaves no data; the request still succeeds, and its reader finds nothing usable.
  const uint32_t bytes = static_cast<uint32_t>(fileBytes);
  m_output = std::make_unique<CBaseMemoryStreamOut>(bytes);
  {
    CBaseMemoryStreamIn input(m_buffer, bytes, false, false);
    std::string key(reinterpret_cast<const char*>(m_key), kKeyRecordBytes - 1);
    DecryptStream(key, input, *m_output);
    WipeBytes(key.data(), key.size());
  }
  Win32::AlignedFree(m_buffer);
  m_buffer = nullptr;
  m_size = m_output->HasFailed() ? 0 : m_output->GetPosition();
  m_data = m_size != 0 ? m_output->GetBuffer() : nullptr;
  Finish(kDone);
}

}  // namespace Network::File::Internal
