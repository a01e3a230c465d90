// An image of a template: stretched over the rectangle, or centred at its own size with the centre flag.
#pragma once

#include "engine/ui/CUIWindowElement.h"

class CUIWindowImageView : public CUIWindowElement {
 public:
  CUIWindowImageView(const CUIRect& rect, CUIStyle* style);
  ~CUIWindowImageView() override;
  void Draw(CUIDisplay& display) override;
};

// The source's size centred in rect (offsets half the difference, toward zero).
CUIRect UICentredRect(const CUIRect& rect, const CUIRect& source);
