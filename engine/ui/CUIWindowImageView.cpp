/*
 * Draws a still image taken from the style and supplies the centring that image buttons share.
 */
#include "engine/ui/CUIWindowImageView.h"

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"

CUIRect UICentredRect(const CUIRect& rect, const CUIRect& source) {
  const int w = source.right - source.left, h = source.bottom - source.top;
  // A source 30 wide in a rectangle 100 wide starts 35 in. One wider than the rectangle sticks out
  // on both sides: 15 in 10 starts at -2.
  const int left = rect.left + (rect.right - rect.left - w) / 2;
  const int top = rect.top + (rect.bottom - rect.top - h) / 2;
  return {int16_t(left), int16_t(top), int16_t(left + w), int16_t(top + h)};
}

CUIWindowImageView::CUIWindowImageView(const CUIRect& rect, CUIStyle* style)
    : CUIWindowElement(rect, kUIInputTransparent, style) {
  // Image slot 0 of the style; the call also fills in the source rectangle used for drawing and
  // centring.
  if (style) m_image = style->GetImage(0, m_imageSource);
}

CUIWindowImageView::~CUIWindowImageView() = default;

void CUIWindowImageView::Draw(CUIDisplay& display) {
  if (!m_style || !m_image) return;
  const CUITextColor& colour = IsDisabled() ? m_style->GetTextColor(kUIStateImageDisabled) : m_imageColour;
  const CUIRect dest =
      (m_elementFlags & kUIElementCentreImage) ? UICentredRect(GetRect(), m_imageSource) : GetRect();
  display.DrawImageGradient(dest, m_image, m_imageSource, colour, 1, m_layer);
}
