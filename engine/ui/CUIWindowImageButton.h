// A button that draws its own image over its background; the base of the screens' picture buttons.
#pragma once

#include "engine/ui/CUIWindowButtonElement.h"

class CUIWindowImageButton : public CUIWindowButtonElement {
 public:
  CUIWindowImageButton(const CUIRect& rect, CUIStyle* style, int32_t command);
  ~CUIWindowImageButton() override;
  void Draw(CUIDisplay& display) override;
  // The element's image, centred at its size (stretched with the stretch flag), moved and grown.
  virtual void DrawImage(CUIDisplay& display, const CUITextColor& colour, CUIPoint growth, CUIPoint shift);
};
