// Look-ups of the screens into the template library and styles, with the magenta the interface shows
// for a colour it does not have.
#pragma once

#include <cstdint>

#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUITextColor.h"

class CUITemplates;

namespace Client::Interface {

constexpr uint32_t kMissingColour = 0xFFFF00FFu;

class CUITemplatesLookup {
 public:
  static CUITextColor GetTextColor(int32_t id, const CUITemplates& templates);
  // The resolved image of the id, null when the library has none.
  static const CUIStyleImage* GetImage(int32_t id, const CUITemplates& templates);
};

// The style's colour of the state, or the magenta default when it has none.
const CUITextColor& GetUIStyleTextColor(const CUIStyle& style, int32_t state);

}  // namespace Client::Interface
