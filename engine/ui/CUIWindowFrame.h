// A frame of a template: four untextured border quads shaded from the frame colour's corners.
#pragma once

#include "engine/ui/CUIWindowElement.h"

class CUIWindowFrame : public CUIWindowElement {
 public:
  CUIWindowFrame(const CUIRect& rect, CUIStyle* style);
  ~CUIWindowFrame() override;
  void Draw(CUIDisplay& display) override;
};

// Each channel (x * 127 + y * 128) / 255.
uint32_t UIFrameBlend(uint32_t x, uint32_t y);
