/*
 * Shows a name in a tag that fits its width and stands on a given point. SetName stores the text
 * and has Layout resize the tag around its bottom centre; MoveAbove then shifts the whole tag.
 * ShowAbove runs both and makes the tag visible.
 */
#include "game/client/interface/combat/CPlayerTargetName.h"

#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindowImageView.h"
#include "engine/ui/CUIWindowTextView.h"
#include "game/client/interface/CDesktop.h"

namespace Client::Interface {

namespace {

constexpr const char* kNameStyle = "TextToolTipNames";
constexpr uint8_t kNameLayer = 4;

}  // namespace

CPlayerTargetName::CPlayerTargetName(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent), m_desktop(desktop) {
  m_style = desktop ? desktop->GetStyleByName(kNameStyle) : nullptr;
  if (m_style != nullptr && m_style->m_lineHeight > 0) m_lineHeight = m_style->m_lineHeight;
  m_background = new CUIWindowImageView(rect, m_style);
  m_background->m_layer = kNameLayer;
  if (m_style != nullptr) m_background->m_imageColour = m_style->GetTextColor(8);
  AddChild(m_background);
  m_text = new CUIWindowTextView(rect, m_style, u"");
  m_text->m_layer = kNameLayer;
  AddChild(m_text);
  Layout();
}

// Move takes a distance, so the present bottom centre is subtracted from the point.
void CPlayerTargetName::MoveAbove(CUIPoint point) {
  const int16_t cx = int16_t((m_left + m_right) / 2);
  Move(int16_t(point.x - cx), int16_t(point.y - m_bottom));
}

void CPlayerTargetName::SetName(const std::u16string& name) {
  m_name = name;
  m_text->m_text = name;
  Layout();
}

void CPlayerTargetName::Layout() {
  const int16_t w = m_style != nullptr && !m_name.empty() ? m_style->GetOutput().GetLineWidth(m_name) : 0;
  // An empty name shrinks the tag to its top left corner, background and text included.
  if (m_name.empty()) {
    m_right = m_left;
    m_bottom = m_top;
    m_background->SetRect(GetRect());
    m_text->SetRect(GetRect());
    return;
  }
  // Growth is even to both sides: from 100 to 140 the centre is 120, and a name 60 wide gives 88
  // to 152.
  const int16_t b = m_bottom, cx = int16_t((m_left + m_right) / 2);
  const int16_t left = int16_t(cx - (w + 4) / 2);
  const CUIRect r{left, int16_t(b - m_lineHeight - 1), int16_t(left + w + 4), b};
  m_left = r.left;
  m_top = r.top;
  m_right = r.right;
  m_bottom = r.bottom;
  m_background->SetRect(r);
  m_text->SetRect(
      CUIRect{int16_t(left + 2), int16_t(b - m_lineHeight - 1), int16_t(left + w - 1), int16_t(b - 1)});
}

// The name comes first because resizing can shift the bottom centre, as an empty name does; moving
// afterwards puts the final tag on the point.
void CPlayerTargetName::ShowAbove(const CUIPoint& point, const std::u16string& name) {
  SetName(name);
  MoveAbove(point);
  Show(true);
}

CUIRect CPlayerTargetName::GetTextRect() const { return m_text->GetRect(); }

}  // namespace Client::Interface
