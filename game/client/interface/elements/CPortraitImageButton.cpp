/*
 * Draws a portrait button in layers: a frame for the current state, the portrait inside it, then
 * at most one overlay. Update runs the flash timer down and Draw turns what is left into opacity,
 * while the greyed level is only read here.
 */
#include "game/client/interface/elements/CPortraitImageButton.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIStyle.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"

namespace Client::Interface {

namespace {

constexpr int32_t kFlashImage = 79, kGreyImage = 80;

}  // namespace

CPortraitImageButton::CPortraitImageButton(CUIStyle* style, CDesktop* desktop, const CUIRect& rect,
                                           int32_t command)
    : CUIWindowImageButton(rect, style, command), m_desktop(desktop) {
  m_flags |= kUISecondaryEnabled;
}

bool CPortraitImageButton::Update(CUIControls& input, float seconds) {
  const bool result = CUIWindowImageButton::Update(input, seconds);
  // Falls by 2 a second, also while greyed. From 2.1 the flash stays at full strength for 0.55 s,
  // until 1.0, then fades over 0.5 s. It runs on below 0, which Draw treats as off.
  m_flash -= 2.0f * seconds;
  return result;
}

void CPortraitImageButton::Draw(CUIDisplay& display) {
  int slot = 0;
  CUITextColor colour = m_imageColour;
  CUIPoint shift{0, 0}, growth{0, 0};
  if (m_style != nullptr) {
    // Disabled wins over pressed, and pressed over hover. Slot 0 with the plain image colour
    // remains when none applies.
    if (IsDisabled()) {
      slot = 1;
      colour = GetUIStyleTextColor(*m_style, kUIStateImageDisabled);
    } else if (m_flags & kUIPressed) {
      slot = 2;
      colour = GetUIStyleTextColor(*m_style, kUIStateImagePressed);
      shift = m_style->m_pressedShift;
      growth = m_style->m_pressedGrowth;
    } else if (m_flags & kUIHover) {
      slot = 3;
      colour = GetUIStyleTextColor(*m_style, kUIStateImageHover);
      shift = m_style->m_hoverShift;
      growth = m_style->m_hoverGrowth;
    }
  }
  // Growth widens both sides and shift moves the whole: with growth 2 and shift 1, edges 10 and 50
  // become 9 and 53.
  const CUIRect rect{int16_t(m_left - growth.x + shift.x), int16_t(m_top - growth.y + shift.y),
                     int16_t(m_right + growth.x + shift.x), int16_t(m_bottom + growth.y + shift.y)};
  CUIRect source;
  if (CDspTexture* frame = m_style ? m_style->GetImage(slot, source) : nullptr)
    display.DrawImageGradient(rect, frame, source, colour, 1, m_layer);
  const CUITextColor portrait =
      IsDisabled() && m_style ? GetUIStyleTextColor(*m_style, kUIStateImageDisabled) : m_imageColour;
  CUIWindowImageButton::DrawImage(display, portrait, CUIPoint{int16_t(growth.x - 2), int16_t(growth.y - 2)},
                                  shift);
  const CUITemplates* templates = m_desktop ? m_desktop->GetTemplates() : nullptr;
  if (templates == nullptr) return;
  if (m_greyed > 0.0f) {
    if (const CUIStyleImage* grey = CUITemplatesLookup::GetImage(kGreyImage, *templates))
      display.DrawImage(rect, grey->texture, grey->source, 0xFF808080u, 1, UIElementLayer(m_layer, 1));
    // A greyed portrait never shows the flash.
    return;
  }
  if (m_flash <= 0.0f) return;
  // The clamp keeps alpha within one byte before the shift: 0.5 gives 128, so the colour is
  // 0x80808080.
  const uint32_t alpha = uint32_t(std::lround(std::clamp(m_flash, 0.0f, 1.0f) * 255.0f));
  if (const CUIStyleImage* flash = CUITemplatesLookup::GetImage(kFlashImage, *templates))
    display.DrawImage(rect, flash->texture, flash->source, alpha << 24 | 0x808080u, 1,
                      UIElementLayer(m_layer, 2));
}

}  // namespace Client::Interface
