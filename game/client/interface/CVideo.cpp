/*
 * Opens a named video file and queues its frames, scaled to fit the target with its proportions
 * kept. Open or Play has to come first, as Draw does nothing without a video.
 */
#include "game/client/interface/CVideo.h"

#include <cmath>

namespace Client::Interface {

bool CVideo::Open(const std::string& name) {
  m_name = name;
  m_video = std::make_unique<CUIVideoAVIWin32>(CUIRect{0, 0, 1280, 1024});
  return m_video->Open(m_dataPath + "videos\\" + name + ".wmv");
}

bool CVideo::Play(const std::string& name, bool loop) { return Open(name) && m_video->Play(loop); }

bool CVideo::LetterBox(uint32_t w, uint32_t h, uint32_t vw, uint32_t vh, CUIVideoVertex corners[4]) {
  if (w == 0 || h == 0 || vw == 0 || vh == 0) return false;
  const float a = float(vh) / float(vw);
  // Fits the width first: a 1920 x 1080 video in 1280 x 1024 becomes 1280 x 720, from about 0.148
  // to 0.852 vertically.
  float dh = std::trunc(float(w) * a), dw = float(w);
  if (dh > float(h)) {
    // Too tall, so the height decides: a 640 x 480 video in 1920 x 1080 becomes 1440 x 1080, from
    // 0.125 to 0.875 horizontally.
    dh = float(h);
    dw = std::trunc(float(h) / a);
  }
  const float left = 0.5f - 0.5f * dw / float(w), right = 0.5f + 0.5f * dw / float(w);
  const float top = 0.5f - 0.5f * dh / float(h), bottom = 0.5f + 0.5f * dh / float(h);
  // Corner order is bottom left, bottom right, top left, top right, with y growing downwards.
  const float xs[4] = {left, right, left, right}, ys[4] = {bottom, bottom, top, top};
  for (int i = 0; i < 4; ++i) {
    corners[i].x = xs[i];
    corners[i].y = ys[i];
    corners[i].z = 1.0f;
  }
  return true;
}

void CVideo::Draw(CUIDisplayVideoElement* element, const CUIRect& rectangle) {
  if (!m_video) return;
  CUIVideoVertex corners[4] = {};
  const int w = rectangle.right - rectangle.left, h = rectangle.bottom - rectangle.top;
  // An empty target or a video without a size has no box: nothing is queued.
  if (w <= 0 || h <= 0 ||
      !LetterBox(uint32_t(w), uint32_t(h), m_video->GetWidth(), m_video->GetHeight(), corners))
    return;
  m_video->SetCorners(corners);
  m_video->SetLayerOffset(0);
  m_video->Draw(element, nullptr, CMatVector4{0, 0, 0, 0}, CMatVector4{1, 1, 1, 1}, 5);
}

}  // namespace Client::Interface
