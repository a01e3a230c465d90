// The desktop's single tooltip: a framed, word-wrapped text shown while some element asks for it every
// frame, faded in after a delay and out quickly when the requests stop.
#pragma once

#include <string>

#include "engine/ui/CUIWindowTextView.h"

namespace Client::Interface {

// Window flag of the tooltip: asked for in this frame.
constexpr uint32_t kToolTipRequested = 0x100;

class CToolTipView : public CUIWindowTextView {
 public:
  static constexpr float kShowDelay = 0.8f;

  CToolTipView(CUIStyle* style, const CUIRect& rect);
  ~CToolTipView() override;

  void SetText(const std::u16string& text);
  void Update(float seconds);
  void Draw(CUIDisplay& display) override;

  float GetShowDelay() const { return m_showDelay; }

 private:
  std::u16string m_lastText;
  int16_t m_wrapWidth;
  float m_showDelay = kShowDelay;
};

}  // namespace Client::Interface
