/*
 * Splits one button into equal cells along its length, with one of them selected. Update finds the
 * cell under the pointer, OnActivate selects it and sends the button's command, and Draw colours
 * the cells by the same two indices. The command does not carry the cell, so its receiver has to
 * read the selection from the button.
 */
#include "game/client/interface/elements/CDynamicDivisionButton.h"

#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"
#include "game/client/interface/CUITemplatesLookup.h"

namespace Client::Interface {

CDynamicDivisionButton::CDynamicDivisionButton(CUIStyle* style, const CUIRect& rect, int32_t command,
                                               bool vertical)
    : CUIWindowImageButton(rect, style, command), m_vertical(vertical) {}

// Indices beyond a smaller count are reset: the selection falls back to the first cell and the
// hover to -1, which means none.
void CDynamicDivisionButton::SetDivisionCount(int32_t count) {
  m_count = count;
  if (m_selected > count - 1) m_selected = 0;
  if (m_hovered > count - 1) m_hovered = -1;
}

bool CDynamicDivisionButton::Update(CUIControls& input, float seconds) {
  const bool result = CUIWindowImageButton::Update(input, seconds);
  m_hovered = -1;
  const int length = m_vertical ? m_bottom - m_top : m_right - m_left;
  // An empty button (no cells, or no size to divide) has no cell under the pointer.
  if ((m_flags & kUIHoverInside) == 0 || length <= 0 || m_count <= 0) return result;
  const int at =
      m_vertical ? input.m_cursor.y - input.m_origin.y - m_top : input.m_cursor.x - input.m_origin.x - m_left;
  // With a length of 100 and 4 cells, position 60 gives 240 / 100 = cell 2. A position equal to
  // the length would give 4, which the check below rejects.
  const int64_t cell = int64_t(at) * m_count / length;
  if (cell >= 0 && cell < m_count) m_hovered = int32_t(cell);
  return result;
}

void CDynamicDivisionButton::OnActivate(bool) {
  // An activation with no cell under the pointer changes nothing and sends nothing.
  if (m_hovered == -1) return;
  // Set before the command goes out, so a handler that reads the selection gets the new cell.
  m_selected = m_hovered;
  CUIWindow::OnCommand(false, m_command, m_parameter);
}

void CDynamicDivisionButton::Draw(CUIDisplay& display) {
  // A single cell offers no choice and is not drawn.
  if (m_count < 2 || m_style == nullptr) return;
  const bool disabled = IsDisabled();
  // When disabled, all three colours are the same, so neither the selection nor the hover stands
  // out.
  const uint32_t selected =
      disabled ? GetUIStyleTextColor(*m_style, kUIStateImageDisabled).first : m_imageColour.first;
  const uint32_t hovered =
      GetUIStyleTextColor(*m_style, disabled ? kUIStateImageDisabled : kUIStateImageHover).first;
  const uint32_t normal = GetUIStyleTextColor(*m_style, disabled ? kUIStateImageDisabled : 8).first;
  const int length = m_vertical ? m_bottom - m_top : m_right - m_left;
  const float r = float(length) / float(m_count);
  float sum = 0.0f;
  for (int32_t i = 0; i < m_count; ++i) {
    // The exact width is summed and cut only here, so rounding does not build up. For 100 pixels
    // and 3 cells the starts are 0, 33 and 66 and each size is 32, which leaves a pixel between
    // cells.
    const int start = (m_vertical ? m_top : m_left) + int(sum);
    const int size = int(r - 1.0f);
    sum += r;
    const CUIRect cell = m_vertical ? CUIRect{m_left, int16_t(start), m_right, int16_t(start + size)}
                                    : CUIRect{int16_t(start), m_top, int16_t(start + size), m_bottom};
    // Hover wins over selection when both fall on the same cell.
    const uint32_t colour = i == m_hovered ? hovered : i == m_selected ? selected : normal;
    display.DrawImage(cell, nullptr, CUIRect{0, 0, 1, 1}, colour, 1, m_layer);
  }
}

}  // namespace Client::Interface
