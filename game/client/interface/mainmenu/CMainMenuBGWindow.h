// The main menu's background: the looping menu video drawn letter-boxed over the whole screen, the build
// text (marked when the game's statistics are off) and the copyright line.
#pragma once

#include <memory>
#include <string>

#include "game/client/interface/CVideo.h"
#include "game/client/interface/options/COptionsSubWindow.h"

class CUIDisplayVideoElement;

namespace Client::Interface {

// The program's version number and the build text the menu shows ("FINAL " and the build date, "Mmm dd
// yyyy"), both settings of the build.
float GetBuildVersion();
std::string GetBuildText();

class CMainMenuBGWindow : public COptionsSubWindow {
 public:
  static constexpr int32_t kTemplate = 188;
  static constexpr const char* kVideoName = "main_menu_ao";
  static constexpr size_t kBuildLimit = 255;
  enum { kVersion, kCopyright };

  // dataPath: the data folder the video is read from; video: the desktop's element videos are drawn
  // through (null: the video is not drawn).
  CMainMenuBGWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game,
                    const std::string& dataPath, CUIDisplayVideoElement* video);

  // "Build <version with two decimals><suffix> (<text>)", at most 255 characters.
  void SetBuild(float version, const std::string& suffix, const std::string& text);
  const std::string& GetBuild() const { return m_build; }
  // The version text, and the video frame into the window.
  void Refresh();
  void OnShow(bool shown) override;
  CVideo& GetVideo() { return m_video; }

 private:
  CVideo m_video;
  CUIDisplayVideoElement* m_videoElement;
  std::string m_build;
};

}  // namespace Client::Interface
