// One level group of the package list, made from the template its package names. Its clickable area
// sends the item's index.
#pragma once

#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

class COptionsDLCItemWindow : public COptionsSubWindow {
 public:
  COptionsDLCItemWindow(CDesktop* desktop, const CUIRect& rect, int32_t templateId, int32_t index);
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void SetSelected(bool selected) { m_table.Show(0, selected); }
  // The package's text gives way to why it cannot start.
  void ShowRefusal(const std::u16string& text) { m_table.SetText(1, text); }
  int32_t GetIndex() const { return m_index; }
  // False when the library lacks the item's template.
  bool IsBuilt() const { return m_built; }

 private:
  int32_t m_index;
  bool m_built = false;
};

}  // namespace Client::Interface
