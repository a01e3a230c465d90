/*
 * Keeps a scroller and an optional division slider on the same page number. While the template is
 * built, its elements go to the base page and also to the scroller's own table. A derived page
 * calls ResetPages when its list is shown and HandleScroll first in its command handler, and
 * redraws from the scroller's position when that returns true.
 */
#include "game/client/interface/options/COptionsListPage.h"

#include "engine/ui/CUIWindowButtonElement.h"

namespace Client::Interface {

COptionsListPage::COptionsListPage(CDesktop* desktop, const CUIRect& rect, const char* const* names,
                                   uint32_t count, const CMetaGame& game)
    : COptionsSubWindow(desktop, rect, 2, names, count, game), m_scroller(this) {}

CUIWindowElement* COptionsListPage::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                      CUIStyle* style, int32_t command) {
  // The first SCROLL_Select becomes the slider; a further one stays an ordinary button and does
  // not replace the pointer.
  if (name != "SCROLL_Select" || m_slider)
    return COptionsSubWindow::CreateImageButton(name, rect, style, command);
  m_slider =
      new CDynamicDivisionButton(style, rect, command, rect.bottom - rect.top > rect.right - rect.left);
  return m_slider;
}

void COptionsListPage::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  COptionsSubWindow::OnElementCreated(name, element);
  m_scroller.GetTable().BindByName(name, element);
}

void COptionsListPage::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  COptionsSubWindow::OnButtonConfigured(name, button);
  m_scroller.GetTable().BindButtonByName(name, button);
}

void COptionsListPage::ResetPages(int32_t pages) {
  m_scroller.Reset(pages);
  if (!m_slider) return;
  m_slider->SetDivisionCount(pages);
  m_slider->SetSelected(pages > 0 ? 0 : -1);
}

bool COptionsListPage::HandleScroll(int32_t command, int32_t parameter, int32_t pages) {
  // The slider's command carries its template parameter: the page is the division it selected.
  if (command == CScrollList::kCommandSelect && m_slider && parameter == m_slider->m_parameter)
    parameter = m_slider->GetSelected();
  if (!m_scroller.OnCommand(command, parameter)) return false;
  // A division or a count from before the list changed may lie past the pages.
  const int32_t position = m_scroller.GetPosition();
  // With 3 pages, position 5 becomes 2 and -2 becomes 0; with no pages it is 0.
  const int32_t kept = position < 0 || pages <= 0 ? 0 : position >= pages ? pages - 1 : position;
  if (kept != position) m_scroller.OnCommand(CScrollList::kCommandSelect, kept);
  // Also needed when the command came from another scroll button, which leaves the slider
  // untouched.
  if (m_slider) m_slider->SetSelected(pages > 0 ? kept : -1);
  return true;
}

}  // namespace Client::Interface
