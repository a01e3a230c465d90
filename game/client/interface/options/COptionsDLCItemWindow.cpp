/*
 * Builds a list item whose template is known only at run time and gives its DLC_MouseOver button
 * the item's index as parameter.
 */
#include "game/client/interface/options/COptionsDLCItemWindow.h"

#include "engine/ui/CUIWindowButtonElement.h"

namespace Client::Interface {

namespace {
const char* const kPackageItemNames[] = {"DLC_Selection", "DLC_Text"};
}

COptionsDLCItemWindow::COptionsDLCItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t templateId,
                                             int32_t index)
    : COptionsSubWindow(desktop, rect, 0, kPackageItemNames, 2), m_index(index) {
  // Runs in this class's own constructor body, so virtual hooks already resolve to the override
  // below and m_index is set.
  m_built = Build(templateId);
}

void COptionsDLCItemWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  COptionsSubWindow::OnButtonConfigured(name, button);
  if (name == "DLC_MouseOver") button->m_parameter = m_index;
}

}  // namespace Client::Interface
