// The per-frame input state the window tree reads: the cursor in desktop coordinates, the held buttons,
// the hit-test origin, whether a window already took this frame's input, and the drag in progress.
#pragma once

#include <cstdint>

#include "engine/ui/CUIRect.h"

class CCntrlMain;
class CUIDragDropContainer;
class CUIDragDropItem;

class CUIControls {
 public:
  // Key codes of the mouse buttons among the device's counters.
  static constexpr int kMouseLeft = 102, kMouseRight = 103;

  explicit CUIControls(CCntrlMain* device) : m_device(device) {}
  ~CUIControls();
  CUIControls(const CUIControls&) = delete;
  CUIControls& operator=(const CUIControls&) = delete;

  // Once a frame before the tree's update: the device's state, and the end of a drag on release.
  void Update();
  bool BeginDrag(CUIDragDropContainer* source);
  bool SetDropTarget(CUIDragDropContainer* container);
  // The device counter of a key code (0 without a device).
  int32_t GetCounter(int code) const;
  bool IsDragging() const { return m_dragSource != nullptr && m_item != nullptr; }

  CCntrlMain* m_device;
  CUIPoint m_cursorOffset;
  CUIPoint m_cursor;
  CUIPoint m_origin;
  bool m_handled = false;
  uint32_t m_held = 0;  // bit 0: the primary (left) button
  uint32_t m_heldLast = 0;
  bool m_secondary = false;
  bool m_secondaryLast = false;
  CUIDragDropItem* m_item = nullptr;  // owned
  CUIDragDropContainer* m_dragSource = nullptr;
  CUIDragDropContainer* m_dropTarget = nullptr;
};
