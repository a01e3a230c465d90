/*
 * Builds a page from a template: Build hands the window to the template library both as visitor
 * and as parent, and the library's callbacks bind each named element or button to the table. The
 * names therefore have to be in the table before Build runs, which the constructor's initialisers
 * ensure.
 */
#include "game/client/interface/options/COptionsSubWindow.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"

namespace Client::Interface {

namespace {
// Gives the table a valid array when a page passes no names; the count is then 0.
const char* const kNoElements[] = {""};
}

COptionsSubWindow::COptionsSubWindow(CDesktop* desktop, const CUIRect& rect, uint32_t flags,
                                     const char* const* names, uint32_t count, const CMetaGame& game)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, flags),
      CUITemplatesVisitor(desktop),
      m_gameDesktop(desktop),
      m_game(game),
      m_table(names ? names : kNoElements, names ? count : 0) {}

void COptionsSubWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_table.BindByName(name, element);
}

void COptionsSubWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_table.BindButtonByName(name, button);
}

bool COptionsSubWindow::Build(int32_t templateId, int layerOffset) {
  const CUITemplates* templates = m_gameDesktop ? m_gameDesktop->GetTemplates() : nullptr;
  // A missing desktop, missing templates and an unknown template all end in false.
  return templates && templates->Instantiate(templateId, *this, this, layerOffset);
}

std::u16string COptionsSubWindow::MainText(int32_t id) const {
  return m_gameDesktop ? m_gameDesktop->GetText(kTextMain, id) : std::u16string();
}

}  // namespace Client::Interface
