// The file loader of the online services: one worker thread ("CustomThread") that reads and deciphers
// whole files and opens pak archives; callers get shared requests at once and poll them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseEvent.h"
#include "code_shared/base/CBaseThread.h"
#include "game/network/file/CFile.h"

namespace Network {
class CMain;
}

namespace Network::File {

namespace Internal {
class CFile;
class CPak;
}  // namespace Internal

class CLoader {
 public:
  static constexpr uint32_t kWakeMilliseconds = 50;

  class CThread : public CBaseThread {
   public:
    struct SEntry {
      CRef<Internal::CFile> file;
      CRef<Internal::CPak> pak;
    };

    CThread();
    // Stops the worker, then fails and frees what it never reached.
    ~CThread() override;

    void Run() override;
    void Queue(SEntry entry);
    // Test hook: runs on the worker before each entry it processes.
    void SetGate(std::function<void()> gate);

   private:
    CBaseCriticalSection m_lock;
    CBaseEvent m_done;
    CBaseEvent m_work;
    std::atomic<bool> m_stop{false};
    std::vector<SEntry> m_queue;
    std::function<void()> m_gate;
  };

  CLoader();
  explicit CLoader(CMain&) : CLoader() {}
  ~CLoader();
  CLoader(const CLoader&) = delete;
  CLoader& operator=(const CLoader&) = delete;

  // key: the 16 bytes of the content key.
  CRef<CFile> LoadFile(const std::string& path, const uint8_t* key);
  // The file read and deciphered as above, then opened as an archive from memory.
  CRef<CPak> LoadEncryptedPak(const std::string& path, const uint8_t* key);
  CRef<CPak> LoadPak(const std::string& path);

  CThread& GetThread() { return *m_thread; }

 private:
  std::unique_ptr<CThread> m_thread;
};

}  // namespace Network::File
