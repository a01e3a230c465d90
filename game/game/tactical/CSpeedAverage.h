// The mean of a soldier's last five ground speeds, so that one slow or fast step does not switch its
// walk and run animations.
#pragma once

#include <cstdint>

namespace Game::BK {

class CSpeedAverage {
 public:
  static constexpr int kSamples = 5;

  void Add(float speed) {
    m_index = (m_index + 1) % kSamples;
    m_sum += speed - m_samples[m_index];
    m_samples[m_index] = speed;
  }
  float Get() const { return m_sum * 0.2f; }

 private:
  float m_samples[kSamples] = {};
  int32_t m_index = 0;
  float m_sum = 0.0f;
};

}  // namespace Game::BK
