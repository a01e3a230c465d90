// The block with which the exchange, looting, militia and trade overlays show a mercenary: his portrait,
// name and load, and his backpack as a grid of slots over a working copy of his inventory, which the
// overlay writes back when it closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/CUIRect.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/inventory/CPlayerItemAccessInventory.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"

class CUIStyle;
class CUIWindow;
class CUIWindowElement;

namespace Game::BK {
class CSystem;
}
namespace Logic::BK {
class CWorldCharacter;
}

namespace Client::Interface {

class CDesktop;
class CItemInfo;
class CPlayerInventoryDragDropContainer;
class CPlayerInventorySlot;
class CPortraitRenderer;

class CInventoryPanel {
 public:
  static constexpr int32_t kNotifyCommand = 585;
  static constexpr uint32_t kPortraitPixels = 168;
  enum : uint32_t { kPortrait = 0, kName = 1, kLoad = 2, kEntries = 3 };

  // side 0 the player's mercenary, 1 the other of the exchange; tag names the access in the overlay.
  // game and desktop may be null (no portrait, no texts).
  CInventoryPanel(CDesktop* desktop, Game::BK::CSystem* game, int32_t side, uint32_t tag, CItemInfo* info,
                  const Logic::BK::CConfigDatabase* database, Logic::BK::CWorldFinances* finances);
  ~CInventoryPanel();
  CInventoryPanel(const CInventoryPanel&) = delete;
  CInventoryPanel& operator=(const CInventoryPanel&) = delete;

  // The overlay's factory asks for a slot for each element of the backpack; the panel keeps the list.
  CPlayerInventorySlot* CreateSlot(const CUIRect& rect, CUIStyle* style, CUIWindow* window);
  // The overlay's visitor offers every element it creates: the panel binds its three.
  bool BindElement(const std::string& name, CUIWindowElement* element);
  // After the template is made: each slot's backpack index becomes its element's parameter, and its
  // parameter its place in the list (bit 30 on side 1).
  void AttachContainers(CUIWindow* overlay, bool sellPrices);
  // The items and the purse of the campaign shown: an overlay is built before any campaign exists.
  void SetSources(const Logic::BK::CConfigDatabase* database, Logic::BK::CWorldFinances* finances);
  void SetCharacter(Logic::BK::CWorldCharacter& character);
  void RefreshSlots();
  void UpdateLoad();
  // An empty stack for an empty slot or a position outside the list.
  Logic::BK::CItemStack PeekSlot(int32_t position) const;
  bool TakeSlot(int32_t position, Logic::BK::CItemStack& out);
  // One piece at a time from a stack that piles; false when it stopped early.
  bool RemovePieces(int32_t position, int32_t count);
  void RenderPortrait();
  // The working copy becomes the mercenary's inventory; the panel lets go of him.
  void WriteBack();
  // Puts the portrait renderer's picture into the first element, once it has one.
  void ShowPortrait();
  // The portrait is drawn again at the next offscreen render (the display lost its targets).
  void Invalidate() { m_redraw = true; }

  int32_t GetSide() const { return m_side; }
  CPlayerItemAccessInventory& GetAccess() { return m_access; }
  Logic::BK::CWorldCharacterInventory& GetCopy() { return m_copy; }
  Logic::BK::CWorldCharacterInventory* GetLive() const { return m_live; }
  int32_t GetMaximumLoad() const { return m_maximumLoad; }
  CElementTable& GetElements() { return m_elements; }
  size_t GetSlotCount() const { return m_slots.size(); }
  CPlayerInventorySlot* GetSlot(size_t n) const { return n < m_slots.size() ? m_slots[n].slot : nullptr; }
  CPlayerInventoryDragDropContainer* GetContainer(size_t n) const {
    return n < m_slots.size() ? m_slots[n].container.get() : nullptr;
  }
  CPortraitRenderer* GetPortrait() const { return m_portrait.get(); }

 private:
  struct SSlot {
    CPlayerInventorySlot* slot;  // owned by the overlay's window tree
    std::unique_ptr<CPlayerInventoryDragDropContainer> container;
  };
  const SSlot* At(int32_t position) const;

  CDesktop* m_desktop;
  Game::BK::CSystem* m_game;
  int32_t m_side;
  CItemInfo* m_info;
  std::unique_ptr<CPortraitRenderer> m_portrait;
  bool m_redraw = false;
  Logic::BK::CWorldCharacter* m_character = nullptr;
  Logic::BK::CWorldCharacterInventory* m_live = nullptr;
  Logic::BK::CWorldCharacterInventory m_copy;
  CPlayerItemAccessInventory m_access;
  int32_t m_maximumLoad = 0;
  CElementTable m_elements;
  std::vector<SSlot> m_slots;
};

}  // namespace Client::Interface
