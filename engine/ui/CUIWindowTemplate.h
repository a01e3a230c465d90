// One window record of a template: what an element is made of, with its child records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/CUIWindow.h"

struct CUITemplateText {
  int32_t id = -1;
  int32_t context = 0;
};

struct CUIWindowTemplate {
  uint8_t layer = 0;
  uint32_t flags = 0;  // bit 0 wrap, bit 1 centred image, bit 2 toggle
  int32_t styleId = -1;
  int32_t imageId = -1;
  uint8_t kind = 0;           // 0 frame, 1 text view, 2 image view, 3 button, other: text view
  uint8_t textAlignment = 3;  // 3 keeps the style's
  std::vector<std::pair<int16_t, int32_t>> properties;
  std::string name;
  CUILayout layout;
  CUITemplateText texts[3];
  int32_t command = 0;
  int32_t parameter = 0;
  std::vector<std::unique_ptr<CUIWindowTemplate>> children;
};
