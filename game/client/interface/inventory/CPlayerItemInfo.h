// The item information window of the item screens: a 536 x 188 window holding the information panel's
// template, which the slots' tooltips fill with the pointed item.
#pragma once

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/inventory/CItemInfo.h"

namespace Client::Interface {

class CDesktop;

class CPlayerItemInfo : public CUIWindow, public CUITemplatesVisitor, public CItemInfo {
 public:
  static constexpr int16_t kWidth = 536, kHeight = 188;
  static constexpr int32_t kTemplate = 152;
  static constexpr int kLayerOffset = 61;

  explicit CPlayerItemInfo(CDesktop* desktop);

  // Moves the window to (x, y) at its size and makes the template's elements in it.
  void PlaceAt(int16_t x, int16_t y);
  // What an overlay does each time it is shown: every element hidden, the fade back to 0.
  void Reset();

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;

 private:
  CDesktop* m_owner;
  bool m_placed = false;
};

}  // namespace Client::Interface
