/*
 * Turns the cursor's position over a button into one of several equal divisions and shows the
 * selection as a pressed stretch from the left edge. Update refreshes the hovered division,
 * OnActivate makes it the selection and sends the command, and Draw reads the selection. The
 * setters keep both indices at kNone or below m_divisions.
 */
#include "game/client/interface/CDynamicDivisionButton.h"

#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIDisplay.h"

namespace Client::Interface {

CDynamicDivisionButton::CDynamicDivisionButton(const CUIRect& rect, CUIStyle* style, int32_t command,
                                               int32_t divisions)
    : CUIWindowImageButton(rect, style, command), m_divisions(divisions < 1 ? 1 : divisions) {}

void CDynamicDivisionButton::SetDivisions(int32_t divisions) {
  m_divisions = divisions < 1 ? 1 : divisions;
  if (m_selected >= m_divisions) m_selected = 0;
  if (m_hovered >= m_divisions) m_hovered = kNone;
}

void CDynamicDivisionButton::SetSelected(int32_t division) {
  m_selected = division < 0 ? kNone : division >= m_divisions ? 0 : division;
}

void CDynamicDivisionButton::SetHovered(int32_t division) {
  m_hovered = division < 0 || division >= m_divisions ? kNone : division;
}

int32_t CDynamicDivisionButton::DivisionAt(int16_t x) const {
  const int32_t width = int32_t(m_right) - m_left;
  if (width <= 0 || x < m_left || x >= m_right) return kNone;
  // With 4 divisions over 200 pixels, offset 120 gives 120 * 4 / 200 = 2. As x is below m_right,
  // the result stays below m_divisions.
  return int32_t((int64_t(x) - m_left) * m_divisions / width);
}

bool CDynamicDivisionButton::Update(CUIControls& input, float seconds) {
  const bool handled = CUIWindowImageButton::Update(input, seconds);
  SetHovered(handled ? DivisionAt(input.m_cursor.x) : kNone);
  return handled;
}

void CDynamicDivisionButton::OnActivate(bool secondary) {
  // With nothing hovered the old selection stays, and the command still goes out.
  if (m_hovered != kNone) SetSelected(m_hovered);
  OnCommand(secondary, m_command, m_sendsDivision ? m_selected : m_parameter);
}

void CDynamicDivisionButton::Draw(CUIDisplay& display) {
  // The divisions up to the selected one show the pressed look of the button over their share.
  CUIWindowImageButton::Draw(display);
  if (m_selected == kNone) return;
  // The second pass borrows m_right and m_flags; both must be restored, or DivisionAt would
  // measure the shortened button.
  const int16_t left = m_left, right = m_right;
  m_right = int16_t(m_left + (int64_t(right) - left) * (m_selected + 1) / m_divisions);
  const uint32_t flags = m_flags;
  m_flags |= kUIPressed;
  CUIWindowImageButton::Draw(display);
  m_flags = flags;
  m_right = right;
}

}  // namespace Client::Interface
