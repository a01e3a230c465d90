/*
 * Lays out one message line from a template and runs its life. Show fills in the content, aligns
 * it to the right edge and restarts the line from transparent; Update counts the life down, drives
 * the fade and finally hides the line so that it can be reused. The scrolling comes from outside:
 * this code merely compares its current top with the home top.
 */
#include "game/client/interface/combat/CEventLogWindow.h"

#include <algorithm>

#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"

namespace Client::Interface {

namespace {

// The order gives the indices used in Show: 0 icon, 1 text, 2 background.
const char* const kLineNames[] = {"PEVENT_Icon", "PEVENT_Text", "PEVENT_Background"};
constexpr int32_t kLineTemplate = 148;
constexpr float kLineFadeSeconds = 0.6f;
// A line below the top waits here until it has moved up.
constexpr float kHeldLife = 1.8f;

}  // namespace

CEventLogWindow::CEventLogWindow(CDesktop* desktop, const CUIRect& rect, int16_t homeTop)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      CUITemplatesVisitor(desktop),
      m_owner(desktop),
      m_homeTop(homeTop),
      m_elements(kLineNames, 3) {
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kLineTemplate, *this, this, 10);
}

CEventLogWindow::~CEventLogWindow() = default;

void CEventLogWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

void CEventLogWindow::Show(int32_t icon, const std::u16string& text, uint32_t colour) {
  m_elements.SetText(1, text);
  if (const CUITemplates* templates = m_owner ? m_owner->GetTemplates() : nullptr)
    if (const CUIStyleImage* image = CUITemplatesLookup::GetImage(icon, *templates))
      m_elements.SetImage(0, image->texture, image->source);
  // Without a text element the layout is skipped, yet the line still becomes active and expires
  // normally.
  if (CUIWindowElement* label = m_elements.GetWindow(1)) {
    int w = 0;
    if (label->m_style != nullptr) {
      // Applied before measuring, so that the width comes from this label's text settings.
      label->ApplyTextSettings(0);
      w = label->m_style->GetOutput().GetLineWidth(text);
    }
    const CUIRect iconRect = m_elements.GetRect(0);
    const int iw = iconRect.right - iconRect.left;
    // 12 is a gap of 4 between icon and text plus 8 at the right. With m_right 800, an icon 20
    // wide and a text of 100, total is 132, x0 is 668 and the text spans 692 to 792.
    const int total = iw + w + 12;
    const int x0 = m_right - total;
    m_elements.MoveTo(0, CUIPoint{int16_t(x0), m_top});
    const CUIRect back = m_elements.GetRect(2);
    m_elements.SetRect(
        2, CUIRect{int16_t(x0), m_top, int16_t(x0 + total), int16_t(m_top + back.bottom - back.top)});
    const CUIRect textRect = label->GetRect();
    m_elements.SetRect(1, CUIRect{int16_t(x0 + iw + 4), m_top, int16_t(x0 + iw + w + 4),
                                  int16_t(m_top + textRect.bottom - textRect.top)});
  }
  m_elements.SetTextColor(1, 1, CUITextColor(colour));
  m_elements.SetTextColor(0, 0, CUITextColor(colour));
  m_life = kLifeSeconds;
  m_active = true;
  SetAlpha(0.0f, true);
  CUIWindow::Show(true);
}

bool CEventLogWindow::Update(float seconds) {
  const float next = m_life - seconds;
  // Below the home top the life stops just above the held value: at 1.81 a step of 0.02 would give
  // 1.79, so it stays 1.81. That is over the fade time, so a waiting line remains opaque.
  if (m_homeTop >= m_top || next >= kHeldLife) m_life = next;
  if (m_life < 0.0f) {
    CUIWindow::Show(false);
    m_active = false;
    return false;
  }
  const float step = seconds / kLineFadeSeconds;
  // A step of 0.06 seconds changes alpha by 0.1. The fade out begins with 0.6 seconds left, so it
  // is finished by the expiry.
  SetAlpha(std::clamp(m_alpha + (m_life > kLineFadeSeconds ? step : -step), 0.0f, 1.0f), true);
  return true;
}

}  // namespace Client::Interface
