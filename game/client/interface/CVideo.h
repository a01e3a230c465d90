// A video of the interface, opened from the data path + "videos\" + name + ".wmv" and drawn letter-boxed.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/CUIRect.h"
#include "engine/ui/CUIVideoAVIWin32.h"

class CUIDisplayVideoElement;

namespace Client::Interface {

class CVideo {
 public:
  // dataPath: the data folder with its trailing separator.
  explicit CVideo(const std::string& dataPath) : m_dataPath(dataPath) {}
  // Opens the named video in place of the last one; false when it cannot be opened (it then never plays).
  // The owner starts it with GetVideo()->Play.
  bool Open(const std::string& name);
  // Opens and starts the named video; false when it cannot be opened or run.
  bool Play(const std::string& name, bool loop = false);
  void Stop() {
    if (m_video) m_video->Stop();
  }
  bool IsPlaying() const { return m_video && m_video->IsPlaying(); }
  // Queues the current frame letter-boxed into the rectangle (pixels of the target).
  void Draw(CUIDisplayVideoElement* element, const CUIRect& rectangle);
  // The corners of a video of vw x vh centred in a target of w x h, as fractions of the target; false (and
  // nothing to draw) when a size is 0.
  static bool LetterBox(uint32_t w, uint32_t h, uint32_t vw, uint32_t vh, CUIVideoVertex corners[4]);

  const std::string& GetName() const { return m_name; }
  CUIVideoAVIWin32* GetVideo() const { return m_video.get(); }

 private:
  std::string m_dataPath;
  std::string m_name;
  std::unique_ptr<CUIVideoAVIWin32> m_video;
};

}  // namespace Client::Interface
