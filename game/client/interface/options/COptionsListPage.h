// An options page with a scrolled list: the scroller bound to the template's scroll buttons, and its
// "SCROLL_Select" button made a division slider over the pages.
#pragma once

#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/elements/CScrollList.h"
#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

class COptionsListPage : public COptionsSubWindow {
 public:
  COptionsListPage(CDesktop* desktop, const CUIRect& rect, const char* const* names, uint32_t count,
                   const CMetaGame& game);

  CUIWindowElement* CreateImageButton(const std::string& name, const CUIRect& rect, CUIStyle* style,
                                      int32_t command) override;
  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;

  CScrollList& GetScroller() { return m_scroller; }
  CDynamicDivisionButton* GetSlider() const { return m_slider; }

 protected:
  // The first of that many pages, the slider with as many divisions (none selected without a page).
  void ResetPages(int32_t pages);
  // True for the scroll commands: the position then lies within the pages and the slider shows it.
  bool HandleScroll(int32_t command, int32_t parameter, int32_t pages);

 private:
  CScrollList m_scroller;
  CDynamicDivisionButton* m_slider = nullptr;
};

}  // namespace Client::Interface
