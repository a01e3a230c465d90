/*
 * Copies a style's defaults into the element, where they can be changed per element, and loads
 * them into the style's font output before text is drawn.
 */
#include "engine/ui/CUIWindowElement.h"

#include "engine/ui/CUIStyle.h"

CUIWindowElement::CUIWindowElement(const CUIRect& rect, uint32_t windowFlags, CUIStyle* style)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, windowFlags), m_style(style) {
  if (!style) return;
  m_horizontal = style->m_horizontal;
  m_vertical = style->m_vertical;
  m_fontSize = style->m_fontSize;
  m_lineHeight = style->m_lineHeight;
  m_imageColour = style->GetTextColor(kUIStateImage);
  m_textColour = style->GetTextColor(kUIStateText);
  m_frameColour = style->GetTextColor(kUIStateFrame);
}

CUIWindowElement::~CUIWindowElement() = default;

void CUIWindowElement::ApplyTextSettings(uint8_t layerOffset) {
  if (!m_style) return;
  // The output belongs to the style, so elements sharing that style overwrite each other's
  // settings; call this before each text draw.
  CUIFontOutput& output = m_style->GetOutput();
  output.m_layerOffset = UIElementLayer(m_layer, layerOffset);
  if (m_fontSize != output.GetPixelSize()) output.SetFontSize(m_fontSize);
  output.SetLineHeight(m_lineHeight);
  output.m_colours[0] = IsDisabled() ? m_style->GetTextColor(kUIStateTextDisabled) : m_textColour;
}
