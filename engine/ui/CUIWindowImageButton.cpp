/*
 * Draws a picture button in three layers: the style's background at the element's layer, the image
 * one above and the overlay two above. All three use the same shift and growth, so they move
 * together when the state changes.
 */
#include "engine/ui/CUIWindowImageButton.h"

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowImageView.h"

CUIWindowImageButton::CUIWindowImageButton(const CUIRect& rect, CUIStyle* style, int32_t command)
    : CUIWindowButtonElement(rect, style, command) {}

CUIWindowImageButton::~CUIWindowImageButton() = default;

void CUIWindowImageButton::Draw(CUIDisplay& display) {
  CUIPoint shift, growth;
  const CUIRect content = ContentRect(shift, growth);
  DrawBackground(display, content);
  DrawImage(display, StateImageColour(m_imageColour), growth, shift);
  DrawOverlay(display, content);
}

void CUIWindowImageButton::DrawImage(CUIDisplay& display, const CUITextColor& colour, CUIPoint growth,
                                     CUIPoint shift) {
  if (!m_image) return;
  // Centring is the default here, and only the stretch flag fills the rectangle. The offsets are
  // applied afterwards, so a centred image also grows beyond its own size.
  CUIRect dest =
      (m_elementFlags & kUIElementStretchImage) ? GetRect() : UICentredRect(GetRect(), m_imageSource);
  dest = {int16_t(dest.left - growth.x + shift.x), int16_t(dest.top - growth.y + shift.y),
          int16_t(dest.right + growth.x + shift.x), int16_t(dest.bottom + growth.y + shift.y)};
  display.DrawImageGradient(dest, m_image, m_imageSource, colour, 1, UIElementLayer(m_layer, 1));
}
