// The name of the soldier under the pointer, centred above his head; sized by its text.
#pragma once

#include <string>

#include "engine/ui/CUIWindow.h"

namespace Client::Interface {

class CDesktop;

class CPlayerTargetName : public CUIWindow {
 public:
  CPlayerTargetName(CDesktop* desktop, const CUIRect& rect);

  // Centred with its bottom at the screen point.
  void ShowAbove(const CUIPoint& point, const std::u16string& name);
  const std::u16string& GetName() const { return m_name; }
  const CUIPoint& GetAnchor() const { return m_anchor; }

 private:
  CDesktop* m_desktop;
  std::u16string m_name;
  CUIPoint m_anchor;
};

}  // namespace Client::Interface
