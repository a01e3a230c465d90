/*
 * Passes file and pak requests to a single worker thread and returns them to the caller
 * unfinished. The load methods build a request, and Queue stores it under the lock and signals the
 * worker. Run takes the whole queue in one swap and processes it in order with the lock released,
 * so callers can queue more meanwhile. On destruction the worker ends first, and only then are the
 * entries it left behind abandoned.
 */
#include "game/network/file/CLoader.h"

#include "game/network/file/CFileWin32.h"
#include "game/network/file/CPak.h"

namespace Network::File {

CLoader::CThread::CThread() : CBaseThread(false) {
  m_done.Create(true, false);
  m_work.Create(false, false);
}

CLoader::CThread::~CThread() {
  // Set before the signal, so that a worker woken by it sees the stop and leaves the loop.
  m_stop.store(true, std::memory_order_release);
  m_work.Set();
  if (IsRunning()) m_done.Wait(CBaseThread::kInfinite);
  Stop();
  // Requests the worker never reached fail now, so that nobody waiting on them waits for ever.
  std::vector<SEntry> left;
  {
    CBaseScopedLock guard(m_lock);
    left.swap(m_queue);
  }
  for (SEntry& entry : left) {
    if (entry.file) entry.file->Abandon();
    if (entry.pak) entry.pak->Abandon();
  }
}

void CLoader::CThread::SetGate(std::function<void()> gate) {
  CBaseScopedLock guard(m_lock);
  m_gate = std::move(gate);
}

void CLoader::CThread::Queue(SEntry entry) {
  {
    CBaseScopedLock guard(m_lock);
    m_queue.push_back(std::move(entry));
  }
  m_work.Set();
}

void CLoader::CThread::Run() {
  while (!m_stop.load(std::memory_order_acquire)) {
    if (!m_work.Wait(kWakeMilliseconds)) continue;
    std::vector<SEntry> work;
    std::function<void()> gate;
    {
      CBaseScopedLock guard(m_lock);
      work.swap(m_queue);
      // Copied together with the batch: a gate set while a batch runs takes effect from the next
      // batch.
      gate = m_gate;
    }
    for (size_t i = 0; i < work.size(); ++i) {
      if (gate) gate();
      if (m_stop.load(std::memory_order_acquire)) {
        // Stopping: what is left goes back, for the destructor to fail.
        CBaseScopedLock guard(m_lock);
        // Stopped at entry 2 of a batch of 5, entries 2, 3 and 4 return to the front, ahead of
        // anything queued since.
        m_queue.insert(m_queue.begin(), std::make_move_iterator(work.begin() + static_cast<ptrdiff_t>(i)),
                       std::make_move_iterator(work.end()));
        break;
      }
      SEntry& entry = work[i];
      // The file comes first: an enciphered pak is opened from its data, and CPak::Process fails
      // if that request is not done.
      if (entry.file) entry.file->Process();
      if (entry.pak) entry.pak->Process();
      // Lets go of the requests now and not at the end of the batch. If the callers have dropped
      // theirs, the request is destroyed here, on the worker.
      entry = SEntry{};
    }
  }
  m_done.Set();
}

CLoader::CLoader() : m_thread(std::make_unique<CThread>()) { m_thread->Start(2, -1, "CustomThread"); }

CLoader::~CLoader() { m_thread.reset(); }

CRef<CFile> CLoader::LoadFile(const std::string& path, const uint8_t* key) {
  // Requests start with a count of 0. This reference keeps the request alive until the return,
  // even if the worker has already finished with it and released its own.
  CRef<Internal::CFile> file(new Internal::CFileWin32(path, key));
  m_thread->Queue({file, {}});
  return CRef<CFile>(file.Get());
}

CRef<CPak> CLoader::LoadEncryptedPak(const std::string& path, const uint8_t* key) {
  CRef<Internal::CFile> file(new Internal::CFileWin32(path, key));
  CRef<Internal::CPak> pak(new Internal::CPak(file.Get()));
  m_thread->Queue({file, pak});
  return CRef<CPak>(pak.Get());
}

CRef<CPak> CLoader::LoadPak(const std::string& path) {
  CRef<Internal::CPak> pak(new Internal::CPak(path));
  m_thread->Queue({{}, pak});
  return CRef<CPak>(pak.Get());
}

}  // namespace Network::File
