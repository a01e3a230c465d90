// The name of the soldier under the pointer, in a small tag whose bottom centre stands above his head and
// which is as wide as the name.
#pragma once

#include <string>

#include "engine/ui/CUIWindow.h"

class CUIStyle;
class CUIWindowImageView;
class CUIWindowTextView;

namespace Client::Interface {

class CDesktop;

class CPlayerTargetName : public CUIWindow {
 public:
  CPlayerTargetName(CDesktop* desktop, const CUIRect& rect);

  // The tag's bottom centre goes to the point.
  void MoveAbove(CUIPoint point);
  void SetName(const std::u16string& name);
  void Layout();
  // The name at the point, shown.
  void ShowAbove(const CUIPoint& point, const std::u16string& name);
  const std::u16string& GetName() const { return m_name; }
  CUIRect GetTextRect() const;
  int16_t GetLineHeight() const { return m_lineHeight; }

 private:
  CDesktop* m_desktop;
  CUIStyle* m_style = nullptr;
  int16_t m_lineHeight = 14;
  std::u16string m_name;
  CUIWindowTextView* m_text = nullptr;
  CUIWindowImageView* m_background = nullptr;
};

}  // namespace Client::Interface
