// One line of the event log: an icon and a coloured text right-aligned against the log's right edge,
// fading in, held while it is below the top line, fading out at the top.
#pragma once

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Client::Interface {

class CDesktop;

class CEventLogWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr float kLifeSeconds = 7.0f;

  CEventLogWindow(CDesktop* desktop, const CUIRect& rect, int16_t homeTop);
  ~CEventLogWindow() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void Show(int32_t icon, const std::u16string& text, uint32_t colour);
  // False once the line has expired.
  bool Update(float seconds);
  using CUIWindow::Show;
  using CUIWindow::Update;

  bool IsActive() const { return m_active; }
  float GetLife() const { return m_life; }
  CElementTable& GetElements() { return m_elements; }

 private:
  CDesktop* m_owner;
  int16_t m_homeTop;
  CElementTable m_elements;
  float m_life = 0.0f;
  bool m_active = false;
};

}  // namespace Client::Interface
