#include "game/client/interface/CVideo.h"

#include "platform/win32/WinFile.h"

namespace Client::Interface {

bool CVideo::Play(const std::string& name) {
  m_name = name;
  if (!m_player.Open(Win32::MapPath(m_dataPath + "videos\\" + name + ".wmv"))) return false;
  m_player.Play();
  return true;
}

}  // namespace Client::Interface
