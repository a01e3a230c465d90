// What a drag carries: made by the source container, drawn at the cursor while the drag lasts.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseSmallObject.h"
#include "engine/ui/CUIRect.h"

class CUIDisplay;

class CUIDragDropItem : public CBaseSmallObject {
 public:
  ~CUIDragDropItem() override = default;
  virtual void Draw(CUIDisplay& display) = 0;

  CUIPoint m_position;  // the cursor at the last update
  float m_age = 0.0f;   // seconds since the drag began
  int32_t m_kind = 0;   // accepted only by containers of the same kind
  uint8_t m_overTarget = 0;
};
