// A named visual style of the interface, kept by the desktop: the font and its output at a size, text
// alignments, colours by state, images by slot, offsets of pressed and hovered buttons, the frame border
// and the event sounds of buttons.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/ui/CUIFontOutput.h"
#include "engine/ui/CUIRect.h"
#include "engine/ui/CUITextColor.h"

class CDspTexture;
class CUIDisplay;
class CUIFont;

// State ids of the colours.
enum EUIStyleState : int32_t {
  kUIStateText = 1,
  kUIStateTextHover = 2,
  kUIStateTextDisabled = 3,
  kUIStateTextPressed = 4,
  kUIStateEffect = 5,
  kUIStateImage = 9,
  kUIStateImageHover = 10,
  kUIStateImageDisabled = 11,
  kUIStateImagePressed = 12,
  kUIStateFrame = 13,
  kUIStateFrameDisabled = 14,
  kUIStateInline1 = 15,  // 15..17: the colours "|c1|".."|c3|" select
};

struct CUIStyleImage {
  CDspTexture* texture = nullptr;
  CUIRect source;
};

class CUIStyle {
 public:
  static constexpr int kEventSounds = 14;

  // font may be null: the style then measures nothing and draws no text.
  CUIStyle(CUIDisplay* display, const CUIFont* font);
  ~CUIStyle();
  CUIStyle(const CUIStyle&) = delete;
  CUIStyle& operator=(const CUIStyle&) = delete;

  // States 15..17 also become the output's inline colours 1..3.
  void SetTextColor(int32_t state, const CUITextColor& colour);
  // The state's colour; a state without one answers a shared default record.
  const CUITextColor& GetTextColor(int32_t state) const;
  bool HasTextColor(int32_t state) const { return m_colours.count(state) != 0; }
  void SetImage(int32_t slot, CDspTexture* texture, const CUIRect& source) {
    m_images[slot] = {texture, source};
  }
  // The slot's texture (source out), null when the slot is empty.
  CDspTexture* GetImage(int32_t slot, CUIRect& source) const;

  const CUIFont* GetFont() const { return m_font; }
  CUIFontOutput& GetOutput() { return *m_output; }

  int16_t m_fontSize = 14;
  int16_t m_lineHeight = 0;
  int32_t m_horizontal = 0;  // 0 left, 1 right, 2 centre
  int32_t m_vertical = 1;    // 0 top, 1 centre, 2 bottom
  int32_t m_sounds[kEventSounds];
  CUIPoint m_pressedShift{2, 2}, m_pressedGrowth{0, 0};
  CUIPoint m_hoverShift{0, 0}, m_hoverGrowth{0, 0};
  CUIPoint m_frameBorder{2, 2};
  CUIPoint m_effectOffset{0, 0};

 private:
  const CUIFont* m_font;
  std::unique_ptr<CUIFontOutput> m_output;
  std::map<int32_t, CUITextColor> m_colours;
  std::map<int32_t, CUIStyleImage> m_images;
};
