// The leaderboard service: downloaders made on request and updated while someone holds them. This
// platform's downloaders find nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CBaseOrphanable.h"
#include "game/network/CEvent.h"

namespace Network::Leaderboard {

struct SNoLock {};

// Base of the platforms' downloaders: a value fixed at creation, two result lists for subclasses
// to fill, and queries that answer with a bool. Its life is governed by handles and references,
// not by a direct delete.
class CDownloader : public CBaseOrphanable<SNoLock> {
 public:
  explicit CDownloader(float value) : m_value(value) {}
  // Nothing to unhook when the last handle goes: a downloader keeps no link to its manager.
  void OnOrphaned() override {}
  virtual void Cancel() = 0;
  ~CDownloader() override = default;
  virtual bool QueryRange(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  virtual bool QueryUser(int32_t a, int32_t b, int32_t c) = 0;
  virtual bool QueryFriends(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  virtual bool QueryAround(int32_t a, int32_t b, int32_t c) = 0;
  virtual void Update(float seconds) = 0;
  float GetValue() const { return m_value; }
  // List 0 is the first; any other number, 2 as well as 1, reads the second.
  size_t GetResultCount(int list) const { return list == 0 ? m_first.size() : m_second.size(); }

 protected:
  std::vector<int32_t> m_first;
  std::vector<int32_t> m_second;
  float m_value;
};

// Each query returns false at once and nothing fills the lists, so both result counts stay 0.
class CDownloaderWin32 : public CDownloader {
 public:
  explicit CDownloaderWin32(float value) : CDownloader(value) {}
  void Cancel() override {}
  bool QueryRange(int32_t, int32_t, int32_t, int32_t) override { return false; }
  bool QueryUser(int32_t, int32_t, int32_t) override { return false; }
  bool QueryFriends(int32_t, int32_t, int32_t, int32_t) override { return false; }
  bool QueryAround(int32_t, int32_t, int32_t) override { return false; }
  void Update(float) override {}
};

// A holder of one downloader handle.
class CDownloaderHandle {
 public:
  CDownloaderHandle() = default;
  ~CDownloaderHandle() { Reset(nullptr); }
  // A copy would release a handle it never acquired.
  CDownloaderHandle(const CDownloaderHandle&) = delete;
  CDownloaderHandle& operator=(const CDownloaderHandle&) = delete;
  // Acquires the new one before releasing the old, so resetting to the downloader already held
  // takes its count from 1 to 2 and back, never through 0. Null just lets go.
  void Reset(CDownloader* downloader) {
    if (downloader != nullptr) downloader->AcquireHandle();
    if (m_downloader != nullptr) m_downloader->ReleaseHandle();
    m_downloader = downloader;
  }
  // Borrowed: good only while this holder or another keeps the downloader, and null when empty.
  CDownloader* Get() const { return m_downloader; }

 private:
  CDownloader* m_downloader = nullptr;
};

class CManager {
 public:
  virtual ~CManager();
  // Makes a downloader holding value into handle (releasing what it held); not listed by the manager.
  virtual void CreateDownloader(float value, CDownloaderHandle& handle) = 0;
  virtual int32_t GetBoardCount() = 0;
  virtual int32_t GetPendingCount() = 0;
  virtual int32_t GetBoardState(int32_t board) = 0;

  void Update(float seconds);
  size_t GetDownloaderCount() const { return m_downloaders.size(); }

 protected:
  CListenerList m_found;
  CListenerList m_downloaded;
  // Each entry stands for one reference, which Update or the destructor releases; whatever adds an
  // entry must have taken it.
  std::vector<CDownloader*> m_downloaders;
};

class CManagerWin32 : public CManager {
 public:
  void CreateDownloader(float value, CDownloaderHandle& handle) override;
  int32_t GetBoardCount() override { return 0; }
  int32_t GetPendingCount() override { return 0; }
  int32_t GetBoardState(int32_t) override { return 2; }
};

}  // namespace Network::Leaderboard
