/*
 * Ties a screen's widget names to slots and writes to widgets by slot number. Binding matches a
 * name once and stores the pointer in one of two parallel arrays, plain elements or buttons; later
 * calls look up GetWindow or GetButton, which give null for a bad or unbound slot, so setters need
 * no separate range check. The numeric text setters build a narrow string and pass through
 * SetTextNarrow, except SetTextNumber, which writes the wide text itself. The table does not
 * delete the elements.
 */
#include "game/client/interface/elements/CElementTable.h"

#include <strings.h>

#include "code_shared/base/CBaseString.h"
#include "engine/ui/CUIFontOutput.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/UIFormat.h"

namespace Client::Interface {

namespace {

// Null names are skipped but still keep their slot, so indices stay equal to positions in the
// screen's list. With a name listed twice, only the first slot can be bound.
int FindName(const char* const* names, uint32_t count, const std::string& name) {
  for (uint32_t i = 0; i < count; ++i)
    if (names[i] && strcasecmp(names[i], name.c_str()) == 0) return int(i);
  return -1;
}

std::string WithSuffix(std::string text, const char* suffix) { return suffix ? text + suffix : text; }

}  // namespace

// A null list gives a count of 0, so nothing can be bound. The name pointer is kept, not copied,
// so the array must stay alive for as long as binding goes on. The vectors are sized from m_count,
// which works because m_count is declared before them.
CElementTable::CElementTable(const char* const* names, uint32_t count)
    : m_count(names ? count : 0), m_names(names), m_windows(m_count, nullptr), m_buttons(m_count, nullptr) {}

CElementTable::~CElementTable() = default;

// Binding a name again replaces the earlier element, and binding null empties the slot.
bool CElementTable::BindByName(const std::string& name, CUIWindowElement* element) {
  const int i = FindName(m_names, m_count, name);
  if (i < 0) return false;
  m_windows[size_t(i)] = element;
  return true;
}

// Fills only the button array. A widget that also has to be shown, moved or given text must be
// bound through BindByName as well.
bool CElementTable::BindButtonByName(const std::string& name, CUIWindowButtonElement* button) {
  const int i = FindName(m_names, m_count, name);
  if (i < 0) return false;
  m_buttons[size_t(i)] = button;
  return true;
}

void CElementTable::ShowAll(bool show) {
  for (CUIWindowElement* w : m_windows)
    if (w) w->Show(show);
}

void CElementTable::SetAlphaAll(float alpha) {
  for (CUIWindowElement* w : m_windows)
    if (w) w->SetAlpha(alpha, true);
}

void CElementTable::SetEnabledAll(bool enabled) {
  for (CUIWindowElement* w : m_windows)
    if (w) w->SetEnabled(enabled, true);
}

void CElementTable::Show(uint32_t n, bool show) {
  if (CUIWindowElement* w = GetWindow(n)) w->Show(show);
}

void CElementTable::SetEnabled(uint32_t n, bool enabled) {
  if (CUIWindowElement* w = GetWindow(n)) w->SetEnabled(enabled, true);
}

void CElementTable::SetSelected(uint32_t n, bool selected) {
  if (CUIWindowElement* w = GetWindow(n)) w->SetChecked(selected);
}

CUIRect CElementTable::GetRect(uint32_t n) const {
  const CUIWindowElement* w = GetWindow(n);
  return w ? w->GetRect() : CUIRect{0, 0, 1, 1};
}

void CElementTable::SetRect(uint32_t n, const CUIRect& rect) {
  if (CUIWindowElement* w = GetWindow(n)) w->SetRect(rect);
}

// Keeps width and height: a rectangle 10, 20, 110, 50 moved to 0, 0 becomes 0, 0, 100, 30.
void CElementTable::MoveTo(uint32_t n, CUIPoint point) {
  CUIWindowElement* w = GetWindow(n);
  if (!w) return;
  const CUIRect r = w->GetRect();
  w->SetRect(
      {point.x, point.y, int16_t(point.x + (r.right - r.left)), int16_t(point.y + (r.bottom - r.top))});
}

void CElementTable::SetSize(uint32_t n, int16_t width, int16_t height) {
  CUIWindowElement* w = GetWindow(n);
  if (!w) return;
  const CUIRect r = w->GetRect();
  w->SetRect({r.left, r.top, int16_t(r.left + width), int16_t(r.top + height)});
}

void CElementTable::SetTextColor(uint32_t n, int state, const CUITextColor& colour) {
  CUIWindowElement* w = GetWindow(n);
  if (!w) return;
  if (state == 0) w->m_imageColour = colour;
  if (state == 1) w->m_textColour = colour;
  if (state == 2) w->m_frameColour = colour;
}

void CElementTable::SetText(uint32_t n, const std::u16string& text) {
  if (CUIWindowElement* w = GetWindow(n)) w->m_text = text;
}

void CElementTable::SetTextNarrow(uint32_t n, const std::string& text) {
  CUIWindowElement* w = GetWindow(n);
  if (w) NarrowToWide(text, w->m_text);
}

void CElementTable::SetTextInt(uint32_t n, int32_t value, const char* suffix) {
  SetTextNarrow(n, WithSuffix(FormatText200("%d", value), suffix));
}

// The plus sign goes on positive values only: 5 gives "+5", 0 gives "0" and -3 gives "-3".
void CElementTable::SetTextSigned(uint32_t n, int32_t value) {
  SetTextNarrow(n, FormatText200(value > 0 ? "%+d" : "%d", value));
}

void CElementTable::SetTextIntPair(uint32_t n, int32_t a, int32_t b, const char* suffix) {
  SetTextNarrow(n, WithSuffix(FormatText200("%d (%d)", a, b), suffix));
}

void CElementTable::SetTextFloat(uint32_t n, float value, const char* suffix) {
  SetTextNarrow(n, WithSuffix(FormatText200("%3.2f", double(value)), suffix));
}

void CElementTable::SetTextFloatInt(uint32_t n, float value, int32_t integer) {
  SetTextNarrow(n, FormatText200("%3.2f (%d)", double(value), integer));
}

void CElementTable::SetTextNumber(uint32_t n, int32_t value) {
  CUIWindowElement* w = GetWindow(n);
  if (!w) return;
  w->m_text.clear();
  if (value == 0)
    w->m_text = u"-";
  else
    FormatThousands(value, w->m_text);
}

// Seconds left over are cut, not rounded: 90061 is 1 day, 1 hour, 1 minute and 1 second, and gives
// "1 [01:01]".
void CElementTable::SetDayTimeText(uint32_t seconds) {
  SetTextNarrow(2,
                FormatText200("%u [%2.2u:%2.2u]", seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60));
}

void CElementTable::SetImage(uint32_t n, CDspTexture* texture, const CUIRect& source) {
  CUIWindowElement* w = GetWindow(n);
  if (!w) return;
  w->m_image = texture;
  w->SetImageRect(source);
}

void CElementTable::SetEntry3ImageRect(const CUIRect& source) {
  if (CUIWindowElement* w = GetWindow(3)) w->SetImageRect(source);
}

uint8_t CElementTable::GetEntry1Layer() const {
  const CUIWindowElement* w = GetWindow(1);
  return w ? w->m_layer : 0;
}

void CElementTable::SetButtonToolTip(uint32_t n, const std::u16string& text) {
  if (CUIWindowButtonElement* b = GetButton(n)) b->m_toolTip = text;
}

// Reaches slot 1 of the button array, so it has an effect only after BindButtonByName has filled
// that slot.
void CElementTable::SetButton1Parameter(int32_t value) {
  if (CUIWindowButtonElement* b = GetButton(1)) b->m_parameter = value;
}

}  // namespace Client::Interface
