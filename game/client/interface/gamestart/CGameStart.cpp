/*
 * Hosts the team window and the status panel as children. The window's template depends on the
 * chosen content, so the window is thrown away and built again on every show. Pointers obtained
 * from GetWindow are therefore stale after the next show.
 */
#include "game/client/interface/gamestart/CGameStart.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/gamestart/CGameStartWindow.h"
#include "game/logic/strategic/CSystem.h"

namespace Client::Interface {

namespace {
constexpr int32_t kDefaultTemplate = 175;
}

CGameStart::CGameStart(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game), m_meta(desktop->GetMetaGame()) {
  m_flags |= kUIInputTransparent;
  // m_status is still null here, so RebuildWindow skips the reordering and the panel is added in
  // front afterwards.
  RebuildWindow(kDefaultTemplate);
  m_status = new CGlobal(desktop);
  AddChild(m_status);
}

void CGameStart::RebuildWindow(int32_t templateId) {
  if (m_window != nullptr) {
    RemoveChild(m_window);
    delete m_window;
  }
  m_window = new CGameStartWindow(m_desktop, CUIRect{m_left, m_top, m_right, m_bottom}, m_meta, templateId);
  AddChild(m_window);
  // The status panel stays in front of the team.
  if (m_status != nullptr && m_status->GetParent() == this) {
    // Removing and adding the panel again moves it behind the new window in child order.
    RemoveChild(m_status);
    AddChild(m_status);
  }
}

void CGameStart::OnShow(bool shown) {
  CModule::OnShow(shown);
  if (!shown) return;
  const Logic::BK::CSystem* rules = m_meta.rules;
  RebuildWindow(
      CGameStartWindow::GetTemplateFor(rules ? rules->GetContent() : nullptr, rules && rules->IsAo()));
}

}  // namespace Client::Interface
