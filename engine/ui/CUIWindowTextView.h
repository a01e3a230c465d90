// A text of a template in its style, wrapped to the rectangle with the wrap flag.
#pragma once

#include "engine/ui/CUIWindowElement.h"

class CUIWindowTextView : public CUIWindowElement {
 public:
  CUIWindowTextView(const CUIRect& rect, CUIStyle* style, const std::u16string& text);
  ~CUIWindowTextView() override;
  void Draw(CUIDisplay& display) override;
};
