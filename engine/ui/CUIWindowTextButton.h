// A button that draws a text in its style over its background.
#pragma once

#include "engine/ui/CUIWindowButtonElement.h"

class CUIWindowTextButton : public CUIWindowButtonElement {
 public:
  CUIWindowTextButton(const CUIRect& rect, CUIStyle* style, int32_t command, const std::u16string& text);
  ~CUIWindowTextButton() override;
  void Draw(CUIDisplay& display) override;
};
