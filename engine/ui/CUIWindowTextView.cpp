/*
 * Draws a plain text through the style's font output, at the element's own layer.
 */
#include "engine/ui/CUIWindowTextView.h"

#include "engine/ui/CUIStyle.h"

CUIWindowTextView::CUIWindowTextView(const CUIRect& rect, CUIStyle* style, const std::u16string& text)
    : CUIWindowElement(rect, kUIInputTransparent, style) {
  m_text = text;
}

CUIWindowTextView::~CUIWindowTextView() = default;

void CUIWindowTextView::Draw(CUIDisplay&) {
  if (!m_style) return;
  ApplyTextSettings(0);
  CUIFontOutput& output = m_style->GetOutput();
  if (m_elementFlags & kUIElementWrap) {
    std::u16string wrapped;
    // Wraps to the full width of the rectangle, with no side margin; without a style nothing is
    // drawn at all.
    WrapText(output, m_right - m_left, m_text, wrapped);
    output.DrawText(m_vertical, wrapped, GetRect(), m_horizontal);
  } else {
    output.DrawText(m_vertical, m_text, GetRect(), m_horizontal);
  }
}
