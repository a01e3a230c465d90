/*
 * Shows the menu's background: a video that OnShow starts and stops, and a build text that Refresh
 * writes anew on each call. SetBuild only stores the text, so it appears with the next Refresh.
 */
#include "game/client/interface/mainmenu/CMainMenuBGWindow.h"

#include <cstdio>

#include "game/logic/CNetwork.h"

#ifndef EF_BUILD_VERSION
#define EF_BUILD_VERSION 1.01
#endif
// The build gives the date it was configured on (or the release's date); a compile without it says so.
#ifndef EF_BUILD_DATE
#define EF_BUILD_DATE "undated"
#endif

namespace Client::Interface {

namespace {
const char* const kBackgroundNames[] = {"MAIN_Version", "MAIN_Copyright"};
}

float GetBuildVersion() { return float(EF_BUILD_VERSION); }
std::string GetBuildText() { return std::string("FINAL ") + EF_BUILD_DATE; }

CMainMenuBGWindow::CMainMenuBGWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game,
                                     const std::string& dataPath, CUIDisplayVideoElement* video)
    : COptionsSubWindow(desktop, rect, 2, kBackgroundNames, 2, game),
      m_video(dataPath),
      m_videoElement(video) {
  Build(kTemplate, 0);
}

void CMainMenuBGWindow::SetBuild(float version, const std::string& suffix, const std::string& text) {
  char buffer[kBuildLimit + 1];
  // Longer texts are cut to fit the buffer. Version 1.01, suffix "b" and text "FINAL undated" give
  // "Build 1.01b (FINAL undated)".
  std::snprintf(buffer, sizeof buffer, "Build %2.2f%s (%s)", double(version), suffix.c_str(), text.c_str());
  m_build = buffer;
}

void CMainMenuBGWindow::Refresh() {
  const bool modified = m_game.network && m_game.network->AreStatsDisabled();
  // The mark is added to a copy; m_build stays plain, so the mark goes away once statistics are on
  // again. Without a network part the text is unmarked.
  m_table.SetTextNarrow(kVersion, modified ? m_build + " [Modified]" : m_build);
  if (m_videoElement && IsVisible()) m_video.Draw(m_videoElement, GetRect());
}

void CMainMenuBGWindow::OnShow(bool shown) {
  CUIWindow::OnShow(shown);
  if (shown)
    m_video.Play(kVideoName, true);
  else
    m_video.Stop();
}

}  // namespace Client::Interface
