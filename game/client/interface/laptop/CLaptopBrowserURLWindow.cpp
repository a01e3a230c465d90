/*
 * Hosts a browser page by replacing the window's children with those of a template.
 */
#include "game/client/interface/laptop/CLaptopBrowserURLWindow.h"

#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CDesktop.h"

namespace Client::Interface {

bool CLaptopBrowserURLWindow::LoadPage(int32_t templateId) {
  // The old page goes first, so a failed load leaves the window empty.
  DeleteChildren();
  const CUITemplates* templates = m_gameDesktop != nullptr ? m_gameDesktop->GetTemplates() : nullptr;
  if (templates == nullptr) return false;
  templates->Instantiate(templateId, *this, this, m_layer);
  return templates->GetWindowCount(templateId) > 0;
}

}  // namespace Client::Interface
