#include "game/client/CFadeQuad.h"

#include <algorithm>

namespace Client {

const uint16_t CFadeQuad::kIndices[6] = {0, 1, 2, 2, 1, 3};
const float CFadeQuad::kPositions[4][3] = {
    {-1.01f, -1.01f, 0.0f}, {1.01f, -1.01f, 0.0f}, {-1.01f, 1.01f, 0.0f}, {1.01f, 1.01f, 0.0f}};

CFadeQuad::CFadeQuad() { SetAlpha(0.0f); }

void CFadeQuad::Update(float seconds) {
  SetAlpha(0.0f);
  if (m_state == kFadingIn) {
    SetAlpha(m_fadeInDuration > 0.0f ? std::clamp(m_elapsed / m_fadeInDuration, 0.0f, 1.0f) : 1.0f);
    if (!(m_fadeInDuration > m_elapsed)) {
      m_state = kOpaque;
      m_elapsed = seconds;
      return;
    }
  } else if (m_state == kOpaque) {
    SetAlpha(1.0f);
  } else if (m_state == kFadingOut) {
    const float into = m_elapsed - m_fadeOutDelay;
    SetAlpha(m_fadeOutDuration > 0.0f ? std::clamp(1.0f - into / m_fadeOutDuration, 0.0f, 1.0f)
                                      : (into < 0.0f ? 1.0f : 0.0f));
    if (m_fadeOutDuration < into) {
      m_state = kIdle;
      m_elapsed = seconds;
      return;
    }
  }
  m_elapsed += seconds;
}

void CFadeQuad::Draw() {
  if (m_state == kIdle) return;
  ++m_draws;
}

}  // namespace Client
