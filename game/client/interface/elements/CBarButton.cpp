/*
 * Draws a value and its maximum as two bars over each other and writes the numbers into the
 * tooltip. SetRange has to come before SetValues, which clamps to the range of that moment;
 * DrawImage later scales by the same range.
 */
#include "game/client/interface/elements/CBarButton.h"

#include <algorithm>
#include <cinttypes>

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/UIFormat.h"

namespace Client::Interface {

namespace {

constexpr size_t kToolTipLength = 600;
constexpr uint32_t kMarkerColour = 0xFF000000u;

}  // namespace

CBarButton::CBarButton(CUIStyle* style, CDesktop* desktop, const CUIRect& rect, int32_t command)
    : CUIWindowImageButton(rect, style, command), m_desktop(desktop) {
  if (style != nullptr) m_image = style->GetImage(4, m_imageSource);
  // Slot 4 is the bar's fill here, not a look drawn over the button.
  m_elementFlags |= kUIElementNoOverlay;
}

CBarButton::~CBarButton() = default;

void CBarButton::SetValues(int32_t current, int32_t maximum, int32_t marker) {
  // The first call keeps the original tooltip as the label, so later calls append to that and not
  // to older numbers.
  if (m_label.empty()) m_label = m_toolTip;
  const int32_t range = std::max(m_range, 0);
  m_current = std::clamp(current, 0, range);
  m_maximum = std::clamp(maximum, 0, range);
  m_marker = marker < 0 ? 0 : std::min(marker, range);
  // The bars are already updated here; only the tooltip keeps its old text, since the percentage
  // cannot divide by zero.
  if (maximum <= 0) return;
  // In 64 bits: a large value times 100 does not wrap.
  const int64_t percent = int64_t(current) * 100 / maximum;
  // Uses the values as given, not the clamped ones: 45 of 60 adds " 75% (45/60)".
  const std::string numbers = FormatText200(" %" PRId64 "%% (%d/%d)", percent, current, maximum);
  std::u16string text = m_label;
  text.append(numbers.begin(), numbers.end());
  if (text.size() > kToolTipLength) text.resize(kToolTipLength);
  m_toolTip = text;
}

void CBarButton::DrawImage(CUIDisplay& display, const CUITextColor& colour, CUIPoint, CUIPoint shift) {
  if (m_image == nullptr || m_range <= 0) return;
  const int imageWidth = m_imageSource.right - m_imageSource.left;
  const int imageHeight = m_imageSource.bottom - m_imageSource.top;
  const int left = m_left + shift.x + (m_right - m_left - imageWidth) / 2;
  const int bottom = m_bottom + shift.y;
  auto bar = [&](int32_t value, const CUITextColor& c) {
    // The whole image is squeezed into this height: 50 pixels at value 30 of range 100 give 15,
    // measured up from the bottom edge.
    const int h = int(int64_t(imageHeight) * value / m_range);
    const CUIRect dest{int16_t(left), int16_t(bottom - h), int16_t(left + imageWidth), int16_t(bottom)};
    display.DrawImageGradient(dest, m_image, m_imageSource, c, 1, UIElementLayer(m_layer, 1));
  };
  CUITextColor dark = colour;
  dark.ScaleBrightness(0.5f);
  // The maximum goes first, so the brighter current bar covers its lower part.
  bar(m_maximum, dark);
  bar(m_current, colour);
  // A marker at the maximum would only repeat the top of the dark bar, so no line is drawn.
  if (m_marker == m_maximum) return;
  const int top = bottom - int(int64_t(imageHeight) * m_marker / m_range);
  const CUIRect line{int16_t(left - 1), int16_t(top), int16_t(left + imageWidth + 1), int16_t(top + 2)};
  display.DrawImage(line, nullptr, CUIRect{0, 0, 1, 1}, kMarkerColour, 1, UIElementLayer(m_layer, 2));
}

}  // namespace Client::Interface
