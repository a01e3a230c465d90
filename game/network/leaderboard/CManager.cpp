/*
 * Updates the listed downloaders and drops those nobody holds, giving back the list's reference on
 * each; a new Win32 downloader goes to the caller's handle alone.
 */
#include "game/network/leaderboard/CManager.h"

namespace Network::Leaderboard {

CManager::~CManager() {
  for (CDownloader* downloader : m_downloaders) downloader->ReleaseReference();
}

void CManager::Update(float seconds) {
  for (size_t i = 0; i < m_downloaders.size();) {
    CDownloader* downloader = m_downloaders[i];
    if (downloader->GetHandleCount() == 0) {
      // The next entry slides into place i, so i does not advance here.
      m_downloaders.erase(m_downloaders.begin() + static_cast<std::ptrdiff_t>(i));
      downloader->ReleaseReference();
    } else {
      downloader->Update(seconds);
      ++i;
    }
  }
}

void CManagerWin32::CreateDownloader(float value, CDownloaderHandle& handle) {
  handle.Reset(new CDownloaderWin32(value));
}

}  // namespace Network::Leaderboard
