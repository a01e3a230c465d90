// A screen's fixed list of element names bound to the elements its templates made, addressed by index;
// fills them in the game's formats. An operation on an index past the list or an unbound entry does
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/CUIRect.h"
#include "engine/ui/CUITextColor.h"

class CDspTexture;
class CUIWindowButtonElement;
class CUIWindowElement;

namespace Client::Interface {

class CElementTable {
 public:
  // names: the screen's static vocabulary, in index order.
  CElementTable(const char* const* names, uint32_t count);
  ~CElementTable();

  // The first name equal to the given one without case takes the element; false when none matches.
  bool BindByName(const std::string& name, CUIWindowElement* element);
  bool BindButtonByName(const std::string& name, CUIWindowButtonElement* button);

  void ShowAll(bool show);
  void SetAlphaAll(float alpha);
  void SetEnabledAll(bool enabled);
  void Show(uint32_t n, bool show);
  void SetEnabled(uint32_t n, bool enabled);
  void SetSelected(uint32_t n, bool selected);
  // (0, 0, 1, 1) for an index past the list or an unbound entry.
  CUIRect GetRect(uint32_t n) const;
  void SetRect(uint32_t n, const CUIRect& rect);
  void MoveTo(uint32_t n, CUIPoint point);
  void SetSize(uint32_t n, int16_t width, int16_t height);
  // state: 0 image, 1 text, 2 frame colour.
  void SetTextColor(uint32_t n, int state, const CUITextColor& colour);
  void SetText(uint32_t n, const std::u16string& text);
  void SetTextNarrow(uint32_t n, const std::string& text);
  void SetTextInt(uint32_t n, int32_t value, const char* suffix = nullptr);
  void SetTextSigned(uint32_t n, int32_t value);
  void SetTextIntPair(uint32_t n, int32_t a, int32_t b, const char* suffix = nullptr);
  void SetTextFloat(uint32_t n, float value, const char* suffix = nullptr);
  void SetTextFloatInt(uint32_t n, float value, int32_t integer);
  // With the language's thousands separators; "-" for 0.
  void SetTextNumber(uint32_t n, int32_t value);
  // Entry 2: days [hours:minutes] of the seconds.
  void SetDayTimeText(uint32_t seconds);
  void SetImage(uint32_t n, CDspTexture* texture, const CUIRect& source);
  void SetEntry3ImageRect(const CUIRect& source);
  uint8_t GetEntry1Layer() const;
  void SetButtonToolTip(uint32_t n, const std::u16string& text);
  void SetButton1Parameter(int32_t value);

  uint32_t GetCount() const { return m_count; }
  CUIWindowElement* GetWindow(uint32_t n) const { return n < m_count ? m_windows[n] : nullptr; }
  CUIWindowButtonElement* GetButton(uint32_t n) const { return n < m_count ? m_buttons[n] : nullptr; }

 private:
  uint32_t m_count;
  const char* const* m_names;
  std::vector<CUIWindowElement*> m_windows;
  std::vector<CUIWindowButtonElement*> m_buttons;
};

// (seconds / 3600) mod 24.
inline uint32_t GetHourOfDay(uint32_t seconds) { return seconds / 3600 % 24; }

}  // namespace Client::Interface
