#include "engine/ui/CUIVideo.h"

CUIVideo::CUIVideo(const CUIRect& r) {
  const float xs[4] = {float(r.left), float(r.right), float(r.left), float(r.right)};
  const float ys[4] = {float(r.top), float(r.top), float(r.bottom), float(r.bottom)};
  // Fixed texture coordinates: the letter-box places the first two corners at the picture's bottom, so
  // the texture's first row shows at the top.
  const float us[4] = {0, 1, 0, 1}, vs[4] = {1, 1, 0, 0};
  for (int i = 0; i < 4; ++i) m_corners[i] = {xs[i], ys[i], 1.0f, us[i], vs[i]};
}

CUIVideo::~CUIVideo() = default;

void CUIVideo::SetCorners(const CUIVideoVertex corners[4]) {
  for (int i = 0; i < 4; ++i) {
    m_corners[i].x = corners[i].x;
    m_corners[i].y = corners[i].y;
    m_corners[i].z = corners[i].z;
  }
}
