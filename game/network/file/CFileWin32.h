// A whole-file read on the loader's worker: unbuffered reads in sector-aligned memory, chunk by chunk,
// then the content container deciphered with the request's key.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseEvent.h"
#include "game/network/file/CFile.h"

class CBaseMemoryStreamOut;

namespace Network::File::Internal {

class CFile : public File::CFile {
 public:
  ~CFile() override = default;
  // The loader gave the request up unprocessed: it fails at once.
  virtual void Abandon() = 0;
};

class CFileWin32 final : public CFile {
 public:
  static constexpr uint32_t kChunkBytes = 2097152;
  static constexpr uint32_t kDefaultSectorBytes = 8192;
  static constexpr size_t kKeyRecordBytes = 17;

  // key: the 16 key bytes (a copy is kept, with a terminating zero).
  CFileWin32(const std::string& path, const uint8_t* key);
  // Cancels, waits for the worker to finish with it, wipes the key and frees the data.
  ~CFileWin32() override;

  int GetStatus() override;
  void Cancel() override { m_cancel.store(true, std::memory_order_release); }
  const uint8_t* GetData() override;
  uint32_t GetSize() override;
  void Process() override;
  void Abandon() override;

  // What the last processing used: the padded read buffer's size and the reads it issued.
  uint32_t GetBufferBytes() const { return m_bufferBytes.load(); }
  uint32_t GetChunkReads() const { return m_chunkReads.load(); }

 private:
  void FreeBuffers();
  void Finish(int status);

  CBaseCriticalSection m_lock;
  uint8_t* m_key = nullptr;
  std::string m_path;
  int m_status = kInProgress;
  uint32_t m_size = 0;
  const uint8_t* m_data = nullptr;
  uint8_t* m_buffer = nullptr;
  std::unique_ptr<CBaseMemoryStreamOut> m_output;
  CBaseEvent m_done;
  std::atomic<bool> m_cancel{false};
  std::atomic<uint32_t> m_bufferBytes{0};
  std::atomic<uint32_t> m_chunkReads{0};
};

}  // namespace Network::File::Internal
