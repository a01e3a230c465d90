// The start-up videos, played one after the other in their own loop while the physics starts. Escape
// skips a video once it has played its minimum time.
#pragma once

#include <memory>
#include <string>

#include "engine/display/CDspPostRender.h"
#include "engine/ui/CUIDesktop.h"
#include "engine/ui/CUIDisplayVideoElement.h"
#include "game/client/interface/CVideo.h"

class CDspView;

namespace Client {

class CIntroScreen : public CDspPostRender {
 public:
  static constexpr int kVideoCount = 7;
  static const char* const kVideoNames[kVideoCount];
  static const float kMinimumPlayTimes[kVideoCount];

  // dataPath: the installation folder the videos are found under.
  explicit CIntroScreen(const std::string& dataPath);
  ~CIntroScreen();
  CIntroScreen(const CIntroScreen&) = delete;
  CIntroScreen& operator=(const CIntroScreen&) = delete;

  // Plays the sequence to its end.
  void Play();
  // The post render of the intro's view: draws the desktop over the finished picture.
  void OnFinishPostRender(float width, float height) override;

  int GetPasses() const { return m_passes; }
  // The time at which each video stopped, relative to its start (negative when it never played).
  float GetStopTime(int index) const { return m_stopTimes[index]; }
  CUIDesktop& GetDesktop() { return m_desktop; }
  CUIDisplayVideoElement& GetVideoElement() { return m_videoElement; }

 private:
  CUIDesktop m_desktop;
  CUIDisplayVideoElement m_videoElement;
  CDspView* m_view = nullptr;
  int m_current = 0;
  std::unique_ptr<Interface::CVideo> m_videos[kVideoCount];
  float m_stopTimes[kVideoCount];
  int m_passes = 0;
};

}  // namespace Client
