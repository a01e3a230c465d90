/*
 * Turns the device's state into per-frame cursor and button values and carries a drag from its
 * start to the drop. BeginDrag stores the item and its source, SetDropTarget notes a container
 * willing to take it, and the first Update with the left button up delivers it. Each Update
 * forgets the target, so it has to be named again every frame.
 */
#include "engine/ui/CUIControls.h"

#include "engine/input/CCntrlMain.h"
#include "engine/ui/CUIDragDropContainer.h"
#include "engine/ui/CUIDragDropItem.h"

CUIControls::~CUIControls() { delete m_item; }

int32_t CUIControls::GetCounter(int code) const { return m_device ? m_device->GetCounter(code) : 0; }

void CUIControls::Update() {
  m_heldLast = m_held;
  m_secondaryLast = m_secondary;
  m_handled = false;
  m_origin = {};
  const int32_t x = m_device ? m_device->m_cursorX : 0, y = m_device ? m_device->m_cursorY : 0;
  m_cursor = {int16_t(x + m_cursorOffset.x), int16_t(y + m_cursorOffset.y)};
  m_held = GetCounter(kMouseLeft) > 0 ? 1u : 0u;
  m_secondary = GetCounter(kMouseRight) > 0;
  if (m_dragSource && m_item && (m_held & 1) == 0) {
    CUIDragDropContainer* source = m_dragSource;
    CUIDragDropContainer* target = m_dropTarget;
    // The target dates from the previous frame, so its willingness is asked again before the drop.
    if (target && target->m_acceptsDrops && target->m_kind == m_item->m_kind && target->CanDrop(m_item)) {
      target->Drop(m_item, source);
      source->m_dragging = 0;
      source->OnDropped();
    }
    source->m_dragging = 0;
    source->OnDragEnded();
    m_item->m_age = 0.0f;
    // Clearing the source ends the drag; the item stays owned until the next BeginDrag or the
    // destructor.
    m_dragSource = nullptr;
  }
  if (m_item) {
    m_item->m_position = m_cursor;
    m_item->m_overTarget = 0;
  }
  m_dropTarget = nullptr;
}

bool CUIControls::BeginDrag(CUIDragDropContainer* source) {
  delete m_item;
  m_item = nullptr;
  m_dropTarget = nullptr;
  if (!source) return false;
  m_item = source->CreateDragItem();
  if (!m_item) return false;
  const bool started = source->OnDragStart(m_item);
  source->m_dragging = started ? 1 : 0;
  if (!started) return false;
  m_item->m_position = m_cursor;
  m_dragSource = source;
  m_item->m_overTarget = 1;
  return true;
}

bool CUIControls::SetDropTarget(CUIDragDropContainer* container) {
  if (m_item) m_item->m_overTarget = 0;
  m_dropTarget = nullptr;
  if (!m_item || !container || container->m_kind != m_item->m_kind || !container->CanDrop(m_item))
    return false;
  m_dropTarget = container;
  m_item->m_overTarget = 1;
  return true;
}
