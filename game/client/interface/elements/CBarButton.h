// An image button that draws a squad member's value as a vertical bar (with a darker bar for the maximum
// and a marker line) and whose tooltip shows the label, the percentage and the two values.
#pragma once

#include <string>

#include "engine/ui/CUIWindowImageButton.h"

namespace Client::Interface {

class CDesktop;

class CBarButton : public CUIWindowImageButton {
 public:
  CBarButton(CUIStyle* style, CDesktop* desktop, const CUIRect& rect, int32_t command);
  ~CBarButton() override;

  void SetValues(int32_t current, int32_t maximum, int32_t marker);
  // The value that fills the bar; below 1 draws nothing.
  void SetRange(int32_t range) { m_range = range; }
  void DrawImage(CUIDisplay& display, const CUITextColor& colour, CUIPoint growth, CUIPoint shift) override;

  int32_t GetCurrent() const { return m_current; }
  int32_t GetMaximum() const { return m_maximum; }
  int32_t GetMarker() const { return m_marker; }

 private:
  CDesktop* m_desktop;
  int32_t m_current = 0;
  int32_t m_maximum = 1;
  int32_t m_marker = 1;
  int32_t m_range = 1;
  std::u16string m_label;
};

}  // namespace Client::Interface
