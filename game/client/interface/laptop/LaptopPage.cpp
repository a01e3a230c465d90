/*
 * Gives the laptop pages the campaign's world, the day text, text colours and strings, and keeps a
 * list's scroller and its selector button on one position. The lookups go from the desktop link by
 * link and stop with null at the first one absent. In CLaptopScroller the scroller holds the
 * position that counts; SetCount and OnCommand copy it to the selector, which may not have been
 * created.
 */
#include "game/client/interface/laptop/LaptopPage.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/mainmenu/CMetaGame.h"
#include "game/logic/strategic/CSystem.h"

namespace Client::Interface {

Logic::BK::CWorld* GetLaptopWorld(const CDesktop* desktop) {
  if (desktop == nullptr) return nullptr;
  Logic::BK::CSystem* rules = desktop->GetMetaGame().rules;
  return rules != nullptr ? rules->GetWorld() : nullptr;
}

std::u16string FormatLaptopDay(uint32_t seconds) {
  // Days are not wrapped, hours and minutes are: 93784 seconds give day 1, 26 % 24 = 2 hours and 3
  // minutes, so "1 [02:03]".
  const std::string text = FormatText200("%d [%2.2d:%2.2d]", int(seconds / 86400), int(seconds / 3600 % 24),
                                         int(seconds / 60 % 60));
  return std::u16string(text.begin(), text.end());
}

const CUITextColor* FindLaptopColour(const CDesktop* desktop, int32_t id) {
  const CUITemplates* templates = desktop != nullptr ? desktop->GetTemplates() : nullptr;
  return templates != nullptr ? templates->FindTextColor(id) : nullptr;
}

CUIWindowElement* CLaptopScroller::CreateSelector(const std::string& name, const CUIRect& rect,
                                                  CUIStyle* style, int32_t command) {
  if (name != "SCROLL_Select" || m_selector != nullptr) return nullptr;
  // The last argument is true for a rectangle taller than wide.
  m_selector =
      new CDynamicDivisionButton(style, rect, command, rect.bottom - rect.top > rect.right - rect.left);
  return m_selector;
}

void CLaptopScroller::SetCount(int32_t count) {
  m_scroller.SetCount(count);
  if (m_selector == nullptr) return;
  m_selector->SetDivisionCount(count);
  const int32_t position = m_scroller.GetPosition();
  m_selector->SetSelected(position >= 0 && position < count ? position : -1);
}

bool CLaptopScroller::OnCommand(int32_t command, int32_t parameter) {
  // The selector's command carries its template parameter: the position is the division it selected.
  if (command == CScrollList::kCommandSelect && m_selector != nullptr && parameter == m_selector->m_parameter)
    parameter = m_selector->GetSelected();
  // A command the scroller refuses leaves the selector untouched and goes back to the caller as
  // unhandled.
  if (!m_scroller.OnCommand(command, parameter)) return false;
  const int32_t count = m_scroller.GetCount(), position = m_scroller.GetPosition();
  // With 3 entries, position 5 becomes 2 and -2 becomes 0; an empty list gives 0.
  const int32_t kept = position < 0 || count <= 0 ? 0 : position >= count ? count - 1 : position;
  // The corrected position is sent back as a selection so that scroller and selector agree.
  if (kept != position) m_scroller.OnCommand(CScrollList::kCommandSelect, kept);
  if (m_selector != nullptr) m_selector->SetSelected(kept);
  return true;
}

std::u16string CLaptopPage::Text(int context, int32_t id) const {
  return m_gameDesktop != nullptr ? m_gameDesktop->GetText(context, id) : std::u16string();
}

}  // namespace Client::Interface
