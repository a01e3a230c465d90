/*
 * Resolves template colours, template images and style colours by id or state, giving magenta for
 * a missing colour and null for a missing image.
 */
#include "game/client/interface/CUITemplatesLookup.h"

#include "engine/ui/CUITemplates.h"

namespace Client::Interface {

CUITextColor CUITemplatesLookup::GetTextColor(int32_t id, const CUITemplates& templates) {
  const CUITextColor* colour = templates.FindTextColor(id);
  return colour ? *colour : CUITextColor(kMissingColour);
}

const CUIStyleImage* CUITemplatesLookup::GetImage(int32_t id, const CUITemplates& templates) {
  return templates.FindResolvedImage(id);
}

// The fallback is static because the function returns a reference that must outlive the call.
const CUITextColor& GetUIStyleTextColor(const CUIStyle& style, int32_t state) {
  static const CUITextColor kMissing(kMissingColour);
  return style.HasTextColor(state) ? style.GetTextColor(state) : kMissing;
}

}  // namespace Client::Interface
