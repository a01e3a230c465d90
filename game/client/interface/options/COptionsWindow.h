// The options overlay: its frame with the back button over the fourteen option pages, one shown at a time.
// The desktop holds the in-game variant; the main menu holds a variant of its own without the main page.
#pragma once

#include <memory>

#include "engine/ui/CUITemplatesVisitor.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/options/COptionsPages.h"

namespace Client::Interface {

class COptionsWindow : public COverlayWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 187;
  enum { kBack };

  COptionsWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game, bool mainMenu);
  ~COptionsWindow() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  // Shown: the main page in game; nothing in the main menu until it picks a page.
  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  void ShowPage(int n, int32_t parameter);
  COptionsPages& GetPages() { return *m_pages; }
  CElementTable& GetTable() { return m_table; }
  bool IsMainMenu() const { return m_pages->IsMainMenu(); }

 private:
  void RefreshBack();

  CElementTable m_table;
  std::unique_ptr<COptionsPages> m_pages;
};

}  // namespace Client::Interface
