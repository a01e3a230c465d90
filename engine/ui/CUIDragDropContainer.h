// A place things are dragged from and dropped on (inventory slots, command lines), attached to buttons.
#pragma once

#include <cstdint>

class CUIControls;
class CUIDragDropItem;

class CUIDragDropContainer {
 public:
  virtual bool CanDrop(CUIDragDropItem* item) = 0;
  // Performs the move of item from source.
  virtual bool Drop(CUIDragDropItem* item, CUIDragDropContainer* source) = 0;
  // There is something to drag.
  virtual bool CanDrag() = 0;
  virtual bool IsLocked(CUIControls&) { return false; }
  virtual CUIDragDropItem* CreateDragItem() = 0;
  // Fills the item; false refuses the drag.
  virtual bool OnDragStart(CUIDragDropItem* item) = 0;
  // On the source when a drag ends, dropped or not.
  virtual void OnDragEnded() = 0;
  // On the source after a successful drop, before OnDragEnded.
  virtual void OnDropped() = 0;
  virtual ~CUIDragDropContainer() = default;

  uint8_t m_canDrag = 0;
  uint8_t m_acceptsDrops = 0;
  int32_t m_kind = 0;
  uint8_t m_dragging = 0;
};
