// The base of the template elements: a window drawn through a named style, with a text, alignments,
// element flags, three colour records, an image and a layer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/CUITextColor.h"
#include "engine/ui/CUIWindow.h"

class CDspTexture;
class CUIStyle;

enum EUIElementFlag : uint8_t {
  kUIElementWrap = 0x1,
  kUIElementCentreImage = 0x2,
  kUIElementStretchImage = 0x4,
  kUIElementToggle = 0x8,
  kUIElementNoOverlay = 0x10,
  kUIElementSecondToolTip = 0x20,
};

class CUIWindowElement : public CUIWindow {
 public:
  // style may be null: the element then draws nothing.
  CUIWindowElement(const CUIRect& rect, uint32_t windowFlags, CUIStyle* style);
  ~CUIWindowElement() override;

  // Puts the style's font output at the element's layer plus offset, size, line height and text colour
  // (the style's disabled colour on a disabled element).
  void ApplyTextSettings(uint8_t layerOffset);
  void SetImageRect(const CUIRect& source) { m_imageSource = source; }
  void SetChecked(bool checked) {
    m_flags = checked ? m_flags | kUIChecked : m_flags & ~uint32_t(kUIChecked);
  }
  bool IsDisabled() const { return (m_flags & kUIDisabled) != 0; }
  void SetRect(const CUIRect& rect) {
    m_left = rect.left;
    m_top = rect.top;
    m_right = rect.right;
    m_bottom = rect.bottom;
  }

  CUIStyle* m_style;
  std::u16string m_text;
  int32_t m_horizontal = 0;
  int32_t m_vertical = 1;
  uint8_t m_elementFlags = 0;
  int16_t m_fontSize = 14;
  int16_t m_lineHeight = 0;
  CUITextColor m_imageColour, m_textColour, m_frameColour;
  CDspTexture* m_image = nullptr;
  CUIRect m_imageSource{0, 0, 1, 1};
  uint8_t m_layer = 0;
};

// The layer of an element: the record's plus the instantiation's offset, at most 255.
inline uint8_t UIElementLayer(int layer, int offset) {
  const int sum = layer + offset;
  return sum >= 255 ? 255 : sum < 0 ? 0 : uint8_t(sum);
}
