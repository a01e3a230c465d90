// The base of the player's input controls: the listeners that hear of the gestures the control's orders
// play.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Game::BK {

class CPlayerControlListener {
 public:
  virtual ~CPlayerControlListener() = default;
  // A voice event's gesture code and the voice sample's length in seconds (-1 when nothing played).
  virtual void OnGesture(int32_t gesture, float seconds) = 0;
};

class CPlayerControl {
 public:
  CPlayerControl() = default;
  virtual ~CPlayerControl() = default;
  CPlayerControl(const CPlayerControl&) = delete;
  CPlayerControl& operator=(const CPlayerControl&) = delete;

  // Listeners stay for the control's life; one added twice is kept once.
  void AddListener(CPlayerControlListener* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
      m_listeners.push_back(listener);
  }
  const std::vector<CPlayerControlListener*>& GetListeners() const { return m_listeners; }

 protected:
  std::vector<CPlayerControlListener*> m_listeners;
};

}  // namespace Game::BK
