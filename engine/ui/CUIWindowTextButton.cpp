/*
 * Draws the state's background and overlay, then the text on top, moved along with them through
 * the same content rectangle.
 */
#include "engine/ui/CUIWindowTextButton.h"

#include "engine/ui/CUIStyle.h"

CUIWindowTextButton::CUIWindowTextButton(const CUIRect& rect, CUIStyle* style, int32_t command,
                                         const std::u16string& text)
    : CUIWindowButtonElement(rect, style, command) {
  m_text = text;
}

CUIWindowTextButton::~CUIWindowTextButton() = default;

void CUIWindowTextButton::Draw(CUIDisplay& display) {
  CUIPoint shift, growth;
  CUIRect content = ContentRect(shift, growth);
  DrawBackground(display, content);
  DrawOverlay(display, content);
  if (!m_style) return;
  // Layer offset 3 puts the text above the overlay's 2. This call also sets colour 0, so the
  // state's colour must be written after it.
  ApplyTextSettings(3);
  CUIFontOutput& output = m_style->GetOutput();
  static constexpr int32_t kStates[4] = {0, kUIStateTextDisabled, kUIStateTextPressed, kUIStateTextHover};
  const int state = DrawState();
  output.m_colours[0] = state == 0 ? m_textColour : m_style->GetTextColor(kStates[state]);
  if (m_elementFlags & kUIElementWrap) {
    // Wrapped text keeps one font size free on each side: at size 14, a content width of 100
    // leaves 72.
    content.left = int16_t(content.left + m_fontSize);
    content.right = int16_t(content.right - m_fontSize);
    std::u16string wrapped;
    WrapText(output, content.right - content.left, m_text, wrapped);
    output.DrawText(m_vertical, wrapped, content, m_horizontal);
  } else {
    output.DrawText(m_vertical, m_text, content, m_horizontal);
  }
}
