// An image button for a squad member's portrait, with a greyed overlay and a decaying flash overlay.
#pragma once

#include "engine/ui/CUIWindowImageButton.h"

namespace Client::Interface {

class CDesktop;

class CPortraitImageButton : public CUIWindowImageButton {
 public:
  CPortraitImageButton(CUIStyle* style, CDesktop* desktop, const CUIRect& rect, int32_t command);

  bool Update(CUIControls& input, float seconds) override;
  void Draw(CUIDisplay& display) override;

  float m_flash = 0.0f;   // the owner sets 2.1 to make it blink
  float m_greyed = 0.0f;  // above 0: greyed out

 private:
  CDesktop* m_desktop;
};

}  // namespace Client::Interface
