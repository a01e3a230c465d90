// A vertex set that lives inside the effects' per-frame vertex buffer for one frame: 16-byte vertices
// at the offset of its last reservation. It owns no buffer of its own.
#pragma once

#include <cstdint>

#include "engine/display/CDspVertices.h"

class CEftDynamicVertexBuffer;

class CDspVertexStackVertices : public CDspVertices {
 public:
  static constexpr uint32_t kStride = 16;

  explicit CDspVertexStackVertices(CEftDynamicVertexBuffer* buffer);
  // The handle is the dynamic buffer's: it must not be released with the set.
  ~CDspVertexStackVertices() override;

  uint32_t GetFormat() const override { return 0; }
  // count vertices of this frame's buffer; on failure the set keeps its last reservation.
  bool Reserve(uint32_t count, void** pointer);

 private:
  CEftDynamicVertexBuffer* m_buffer;
};
