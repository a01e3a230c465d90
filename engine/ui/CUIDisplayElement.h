// The base of the primitive kinds plugged into the interface renderer: each keeps batches of its own and
// draws its share of every layer when the display flushes.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector4.h"

class CUIDisplay;

class CUIDisplayElement {
 public:
  // Registers with the display (which may be null: the element then only records).
  explicit CUIDisplayElement(CUIDisplay* display);
  CUIDisplayElement(const CUIDisplayElement&) = delete;
  CUIDisplayElement& operator=(const CUIDisplayElement&) = delete;

  // pixel and unit: the display's projections of this flush.
  virtual void RenderLayer(uint8_t layer, const CMatVector4& pixel, const CMatVector4& unit) = 0;
  // Prepares the batches, marks their layers in used and answers the highest (0 without batches).
  virtual uint8_t CollectLayers(bool used[256]) = 0;
  virtual ~CUIDisplayElement();
  virtual void UnlockBuffers() = 0;
  virtual void ClearBatches() = 0;

  CUIDisplay* GetDisplay() const { return m_display; }
  uint8_t GetLayer() const { return m_layer; }
  uint32_t GetBufferIndex() const { return m_bufferIndex; }
  void SetLayer(uint8_t layer) { m_layer = layer; }
  void SetBufferIndex(uint32_t index) { m_bufferIndex = index; }
  // The display forgets an element that outlives it.
  void Detach() { m_display = nullptr; }

 protected:
  // Draws count vertices of quads (from first, of stride bytes in set) through the display's quad
  // indices, at most the display's quad limit per call.
  void DrawQuads(int setHandle, uint32_t first, uint32_t count, uint32_t stride) const;

 private:
  CUIDisplay* m_display;
  uint8_t m_layer = 0;
  uint32_t m_bufferIndex = 0;
};
