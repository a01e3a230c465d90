// The base of every options page and list item: a window that instantiates one template into itself,
// binds the elements it makes to the page's element table and keeps the parameter the page was shown with.
#pragma once

#include <cstdint>

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/mainmenu/CMetaGame.h"

namespace Client::Interface {

class CDesktop;

class COptionsSubWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int kPageLayer = 60;

  // flags: 2 for a page, 0 for a list item. table may be null (a page without elements of its own).
  COptionsSubWindow(CDesktop* desktop, const CUIRect& rect, uint32_t flags, const char* const* names,
                    uint32_t count, const CMetaGame& game = {});

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;

  void SetParameter(int32_t parameter) { m_parameter = parameter; }
  int32_t GetParameter() const { return m_parameter; }
  CElementTable& GetTable() { return m_table; }
  CDesktop* GetGameDesktop() const { return m_gameDesktop; }
  const CMetaGame& GetGame() const { return m_game; }

 protected:
  // Called by the derived constructor once its members exist, so that its own element classes are made;
  // false when the library lacks the template (the page then stays empty).
  bool Build(int32_t templateId, int layerOffset = kPageLayer);
  // A main text of the desktop; empty without one.
  std::u16string MainText(int32_t id) const;

  CDesktop* m_gameDesktop;
  CMetaGame m_game;
  CElementTable m_table;
  int32_t m_parameter = 0;
};

}  // namespace Client::Interface
