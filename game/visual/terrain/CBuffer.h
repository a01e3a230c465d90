// What every drawn and baked patch shares: the display's grid meshes (one shared stream of vertex numbers,
// one index set per patch size), the three vertex declarations, the bake vertex set that holds the frame
// of the patch being baked, and the screen quad the decals are painted with.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/display/CDspScreenQuad.h"
#include "engine/display/CDspVertices.h"

class CDspIndices;
class CDspMeshGrids;
class CDspView;

namespace PatchGround {

class CPatch;
class CPatchInstance;

// One vertex per height sample: the unnormalised surface normal, then tangent and binormal.
class CBakeVertices : public CDspVerticesOf<0x3001> {
 public:
  explicit CBakeVertices(uint32_t count) : CDspVerticesOf(count, 2) {}
  // The vertices, locked with discard; null when the set cannot be locked.
  float* LockVertices();
};

class CBuffer {
 public:
  static constexpr uint32_t kBakeVertices = 441;  // 21 x 21 samples: a 20 x 20-cell patch

  explicit CBuffer(CDspMeshGrids* grids);
  virtual ~CBuffer();
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;

  // Makes sure the grids hold an index set for a patch of that size; false when they refuse it (a grid
  // whose vertices the shared stream cannot number): such a patch is neither baked nor drawn.
  bool RequireGrid(uint8_t columns, uint8_t rows);
  // The grids' set for the size, null when there is none.
  CDspIndices* FindIndices(uint8_t columns, uint8_t rows) const;
  CDspMeshGrids* GetGrids() const { return m_grids; }
  // The grids are made with the display; a system made before it hands them over later.
  void SetGrids(CDspMeshGrids* grids);

  // The grid stream alone as stream 0 (the colour bake).
  void BindGridOnly(CDspView& view);
  // The grid stream as stream 0 with the grid-and-height declaration; the caller binds the heights.
  void BindForRender(CDspView& view);
  // Fills the bake vertices from the instance's patch, then the grid and them as streams 0 and 1. False
  // when the set cannot be filled.
  bool BindBakeVertices(CDspView& view, const CPatchInstance& instance, float sampleSpacing,
                        float heightRange);
  // (gx, s, gz), (s, gx, 0), (0, gz, s) per sample, g the neighbour heights' differences x heightRange /
  // 32767 / 2. The set grows to the largest patch baked.
  bool FillBakeVertices(const CPatch& patch, float sampleSpacing, float heightRange);

  CDspScreenQuad& GetScreenQuad() { return *m_screenQuad; }
  CBakeVertices& GetBakeVertices() { return *m_bakeVertices; }
  int GetGridDeclaration() const { return m_gridDeclaration; }
  int GetHeightDeclaration() const { return m_heightDeclaration; }
  int GetBakeDeclaration() const { return m_bakeDeclaration; }

 private:
  void CreateDeclarations();
  void BindGrid(CDspView& view, int declaration);

  CDspMeshGrids* m_grids;
  std::unique_ptr<CDspScreenQuad> m_screenQuad;
  std::unique_ptr<CBakeVertices> m_bakeVertices;
  int m_gridDeclaration = -1;
  int m_heightDeclaration = -1;
  int m_bakeDeclaration = -1;
};

}  // namespace PatchGround
