// What a nav mesh's debug drawer offers its owner: highlight cycling, one polygon, and rendering what
// was collected.
#pragma once

#include <cstdint>

class CDspView;

namespace Navigation {

class CNavMeshDebugDraw {
 public:
  // 1, 2, 4, 8, 16, 32, 0xFFFF, 1, ...; answers the new filter.
  virtual uint16_t CycleHighlightFlags() = 0;
  // colour: red, green, blue, alpha bytes.
  virtual void DrawPolygon(uint32_t ref, const uint8_t colour[4], CDspView& view) = 0;
  // Draws and empties everything collected.
  virtual void Render(CDspView& view) = 0;

 protected:
  ~CNavMeshDebugDraw() = default;
};

}  // namespace Navigation
