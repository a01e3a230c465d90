/*
 * Wraps a requested text, sizes its box to fit and fades it by the request flag. SetText raises
 * the flag and makes the window visible, Update turns flag and delay into an alpha, and Draw
 * paints the box, its frame and the text. Update reads the flag without clearing it.
 */
#include "game/client/interface/CToolTipView.h"

#include <algorithm>

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIFontOutput.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIVertexStream.h"
#include "game/client/interface/CUITemplatesLookup.h"

namespace Client::Interface {

namespace {

constexpr float kRiseRate = 12.0f;
constexpr float kFallRate = 100.0f;
constexpr float kHiddenAlpha = 0.001f;

}  // namespace

CToolTipView::CToolTipView(CUIStyle* style, const CUIRect& rect)
    : CUIWindowTextView(rect, style, std::u16string()), m_wrapWidth(int16_t(rect.right - rect.left)) {
  // Invisible until the first delay has run out.
  SetAlpha(0.0f, true);
}

CToolTipView::~CToolTipView() = default;

void CToolTipView::SetText(const std::u16string& text) {
  if (text.empty()) return;
  m_flags |= kToolTipRequested;
  Show(true);
  // Compared with the unwrapped source, since m_text holds the wrapped form; a repeated request
  // then skips the wrapping and keeps the box.
  if (text == m_lastText) return;
  m_lastText = text;
  if (m_style == nullptr) {
    m_text = text;
    return;
  }
  ApplyTextSettings(0);
  CUIFontOutput& output = m_style->GetOutput();
  // Wraps to the width given at construction, because m_right shrinks to the widest line below and
  // would narrow each later text.
  const int widest = WrapText(output, m_wrapWidth, text, m_text);
  const int lines = std::max(1, CountTextLines(m_text));
  m_right = int16_t(m_left + widest + 2);
  // Three lines of height 14 end 2 * 14 + 10 = 38 below the top.
  m_bottom = int16_t(m_top + (lines - 1) * output.GetLineHeight() + 10);
}

void CToolTipView::Update(float seconds) {
  const bool requested = (m_flags & kToolTipRequested) != 0;
  float target = 0.0f;
  if (m_showDelay > 0.0f) {
    m_showDelay -= seconds;
  } else {
    target = requested ? 1.0f : 0.0f;
  }
  // The clamp stops long frames from overshooting: at 0.02 s a rise covers 0.24 of the remaining
  // way, while a fall would be 2.0 and finishes at once.
  const float rate = std::clamp(seconds * (requested ? kRiseRate : kFallRate), 0.0f, 1.0f);
  SetAlpha(m_alpha + (target - m_alpha) * rate, true);
  if (!requested && m_alpha <= kHiddenAlpha) {
    Show(false);
    // Runs in each unrequested frame once faded out, so the next request waits the full delay
    // again.
    m_showDelay = kShowDelay;
  }
}

void CToolTipView::Draw(CUIDisplay& display) {
  if (m_style == nullptr) return;
  ApplyTextSettings(0);
  const CUIRect back{int16_t(m_left - 6), int16_t(m_top - 1), int16_t(m_right + 12), int16_t(m_bottom + 7)};
  display.DrawImage(back, nullptr, CUIRect{0, 0, 1, 1}, GetUIStyleTextColor(*m_style, 8).first, 1, m_layer);
  const uint32_t border = GetUIStyleTextColor(*m_style, kUIStateImage).first;
  const uint8_t layer = uint8_t(m_layer + 1);
  const CUILineVertex tl{back.left, back.top, border}, tr{back.right, back.top, border},
      bl{back.left, back.bottom, border}, br{back.right, back.bottom, border};
  display.DrawLine(tl, tr, {}, layer);
  display.DrawLine(tr, br, {}, layer);
  display.DrawLine(br, bl, {}, layer);
  display.DrawLine(bl, tl, {}, layer);
  m_style->GetOutput().DrawTextWithEffect(m_left, int16_t(m_top + 10), m_text);
}

}  // namespace Client::Interface
