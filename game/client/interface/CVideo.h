// A video of the interface, played from the data path + "videos\" + name + ".wmv".
#pragma once

#include <string>

#include "platform/dshow/DShowVideo.h"

namespace Client::Interface {

class CVideo {
 public:
  // dataPath: the installation folder with its trailing separator.
  explicit CVideo(const std::string& dataPath) : m_dataPath(dataPath) {}
  // False when the video cannot be opened; it then does not play.
  bool Play(const std::string& name);
  void Stop() { m_player.Stop(); }
  bool IsPlaying() const { return m_player.IsPlaying(); }
  const std::string& GetName() const { return m_name; }

 private:
  std::string m_dataPath;
  std::string m_name;
  DShow::CVideoPlayer m_player;
};

}  // namespace Client::Interface
