#include "engine/ui/CUIWindowFrame.h"

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"

uint32_t UIFrameBlend(uint32_t x, uint32_t y) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= ((((x >> shift) & 0xFFu) * 127 + ((y >> shift) & 0xFFu) * 128) / 255) << shift;
  return out;
}

CUIWindowFrame::CUIWindowFrame(const CUIRect& rect, CUIStyle* style)
    : CUIWindowElement(rect, kUIInputTransparent, style) {}

CUIWindowFrame::~CUIWindowFrame() = default;

void CUIWindowFrame::Draw(CUIDisplay& display) {
  if (!m_style) return;
  const CUITextColor& colour = IsDisabled() ? m_style->GetTextColor(kUIStateFrameDisabled) : m_frameColour;
  const uint32_t tl = CUIDisplay::GetGradientColor(colour, 0), tr = CUIDisplay::GetGradientColor(colour, 1);
  const uint32_t bl = CUIDisplay::GetGradientColor(colour, 2), br = CUIDisplay::GetGradientColor(colour, 3);
  // The corner pairs are the interface's own look and are kept as they are: the top edge is flat in the
  // top-left colour, and the outer corners of the side edges mix opposite corners.
  const uint32_t m1 = UIFrameBlend(tl, bl), m2 = UIFrameBlend(tr, bl), m3 = UIFrameBlend(br, tl);
  const int16_t l = m_left, t = m_top, r = m_right, b = m_bottom;
  const int16_t bw = m_style->m_frameBorder.x, bh = m_style->m_frameBorder.y;
  const int16_t il = int16_t(l + bw), ir = int16_t(r - bw), it = int16_t(t + bh), ib = int16_t(b - bh);
  const CUITextureVertex quads[4][4] = {
      {{l, t, tl, 0, 0}, {r, t, tl, 0, 0}, {il, it, m1, 0, 0}, {ir, it, m1, 0, 0}},
      {{ir, it, m1, 0, 0}, {r, t, m2, 0, 0}, {ir, ib, m1, 0, 0}, {r, b, m2, 0, 0}},
      {{il, ib, m1, 0, 0}, {ir, ib, m1, 0, 0}, {l, b, bl, 0, 0}, {r, b, bl, 0, 0}},
      {{l, t, m3, 0, 0}, {il, it, m1, 0, 0}, {l, b, m3, 0, 0}, {il, ib, m1, 0, 0}},
  };
  for (const auto& quad : quads) display.AddQuad(1, m_layer, nullptr, quad);
}
