// What an inventory drag carries while it follows the cursor: the source place, the icon and the count.
#pragma once

#include "engine/ui/CUIDragDropItem.h"
#include "game/client/interface/inventory/EInventoryPlace.h"

class CDspTexture;
class CUIStyle;

namespace Client::Interface {

class CDesktop;
class CPlayerItemAccess;

// The colour the icon is drawn in at an age (seconds): two pulses over the tint, opaque white over a
// target that accepts the drop, a red tint elsewhere.
uint32_t DragItemColour(float age, bool overTarget);

class CPlayerInventoryDragDropItem : public CUIDragDropItem {
 public:
  static constexpr uint32_t kRefusedTint = 0xE6FF8080u;

  explicit CPlayerInventoryDragDropItem(CDesktop* desktop);
  void Draw(CUIDisplay& display) override;

  CDesktop* m_desktop;
  CUIStyle* m_style = nullptr;
  CDspTexture* m_texture = nullptr;
  CPlayerItemAccess* m_access = nullptr;
  int32_t m_sourceKind = INVENTORY_NONE;
  int32_t m_sourceIndex = -1;
  int32_t m_count = -1;  // -1 for kinds that do not stack
  bool m_weapon = false;
  CUIRect m_source{0, 0, 1, 1};
  uint32_t m_tint = 0xFFFFFFFFu;
};

}  // namespace Client::Interface
