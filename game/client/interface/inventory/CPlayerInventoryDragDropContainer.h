// The drag containers of the item screens: one per slot, through which a stack is picked up and dropped
// by the rules of its places; the drop-to-remove area; and a mercenary entry of the character sheet that
// takes a dropped stack into that mercenary's inventory.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/CUIDragDropContainer.h"
#include "game/client/interface/inventory/EInventoryPlace.h"
#include "game/logic/strategic/CItemStack.h"

class CUIWindow;

namespace Logic::BK {
class CWorldCharacterInventory;
}

namespace Client::Interface {

class CDesktop;
class CPlayerInventoryDragDropContainer;
class CPlayerInventoryDragDropItem;
class CPlayerInventorySlot;
class CPlayerItemAccess;
class CPlayerItemAccessCallbacks;

class CPlayerInventoryDragDropContainerCallback {
 public:
  virtual ~CPlayerInventoryDragDropContainerCallback() = default;
  virtual void OnDragStarted(CPlayerInventoryDragDropContainer& container) = 0;
  virtual void OnDragEnded(CPlayerInventoryDragDropContainer& container) = 0;
};

// The counter indices of the two Shift keys: held, a press activates the slot instead of dragging.
constexpr int kInventoryKeyRightShift = 76;
constexpr int kInventoryKeyLeftShift = 77;

class CPlayerInventoryDragDropContainer : public CUIDragDropContainer {
 public:
  // Attaches itself to the slot (which must outlive it only as long as the screen keeps both).
  CPlayerInventoryDragDropContainer(CDesktop* desktop, CPlayerItemAccess* access, CPlayerInventorySlot* slot,
                                    CUIWindow* notifyWindow, int32_t notifyCommand,
                                    CPlayerInventoryDragDropContainerCallback* callback = nullptr);
  ~CPlayerInventoryDragDropContainer() override;

  bool CanDrop(CUIDragDropItem* item) override;
  bool Drop(CUIDragDropItem* item, CUIDragDropContainer* source) override;
  bool CanDrag() override;
  bool IsLocked(CUIControls& input) override;
  CUIDragDropItem* CreateDragItem() override;
  bool OnDragStart(CUIDragDropItem* item) override;
  void OnDragEnded() override;
  void OnDropped() override;

  // Re-reads the place: the slot shows the item when there is a description and a stack, else nothing.
  void Refresh();

  CPlayerItemAccess* GetAccess() const { return m_access; }
  void SetAccess(CPlayerItemAccess* access) { m_access = access; }
  CPlayerInventorySlot* GetSlot() const { return m_slot; }

  CUIWindow* m_notifyWindow;
  int32_t m_notifyCommand;
  CPlayerInventoryDragDropContainerCallback* m_callback;

 private:
  CDesktop* m_desktop;
  CPlayerItemAccess* m_access;
  CPlayerInventorySlot* m_slot;
};

// The placement rules of a drop of the item's stack on a target place of an access.
bool CanDropOnPlace(const CPlayerInventoryDragDropItem& item, CPlayerItemAccess& target, int32_t targetKind,
                    int32_t targetIndex);

class CPlayerInventoryDragDropContainerRemove : public CUIDragDropContainer {
 public:
  CPlayerInventoryDragDropContainerRemove(CDesktop* desktop, CUIWindow* notifyWindow, int32_t notifyCommand);

  bool CanDrop(CUIDragDropItem* item) override;
  bool Drop(CUIDragDropItem* item, CUIDragDropContainer* source) override;
  bool CanDrag() override { return false; }
  CUIDragDropItem* CreateDragItem() override { return nullptr; }
  bool OnDragStart(CUIDragDropItem*) override { return false; }
  void OnDragEnded() override {}
  void OnDropped() override {}

  // The stacks dropped here; the screen empties the list when it applies or closes.
  std::vector<Logic::BK::CItemStack> m_removed;
  CUIWindow* m_notifyWindow;
  int32_t m_notifyCommand;
  CDesktop* GetDesktop() const { return m_desktop; }

 private:
  CDesktop* m_desktop;
};

class CPlayerInventoryDragDropContainerExchange : public CUIDragDropContainer {
 public:
  static constexpr int32_t kNotifyCommand = 423;

  CPlayerInventoryDragDropContainerExchange(CDesktop* desktop, CUIWindow* notifyWindow);

  bool CanDrop(CUIDragDropItem* item) override;
  bool Drop(CUIDragDropItem* item, CUIDragDropContainer* source) override;
  bool CanDrag() override { return false; }
  CUIDragDropItem* CreateDragItem() override { return nullptr; }
  bool OnDragStart(CUIDragDropItem*) override { return false; }
  void OnDragEnded() override {}
  void OnDropped() override {}

  bool m_enabled = true;
  // The mercenary's live inventory, or the sheet's working copy of the mercenary shown.
  Logic::BK::CWorldCharacterInventory* m_target = nullptr;
  // The ground page, told of stacks taken from the ground.
  CPlayerItemAccessCallbacks* m_groundPage = nullptr;
  CUIWindow* m_notifyWindow;
  CDesktop* GetDesktop() const { return m_desktop; }

 private:
  CDesktop* m_desktop;
};

}  // namespace Client::Interface
