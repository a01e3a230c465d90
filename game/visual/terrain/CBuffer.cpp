/*
 * Supplies the vertex and index data for drawing patches: a grid shared by all patches on stream 0
 * and, for the normal bake, a per-vertex surface frame on stream 1. RequireGrid has to succeed for
 * a patch size before FindIndices can be relied on for it. One set of bake vertices serves every
 * patch, so BindBakeVertices replaces the previous patch's data.
 */
#include "game/visual/terrain/CBuffer.h"

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspMeshGrids.h"
#include "engine/display/CDspView.h"
#include "game/visual/terrain/CPatchInstance.h"

namespace PatchGround {

float* CBakeVertices::LockVertices() {
  void* data = nullptr;
  return LockWithDiscard(true, &data) ? static_cast<float*>(data) : nullptr;
}

CBuffer::CBuffer(CDspMeshGrids* grids) : m_grids(grids) {
  CreateDeclarations();
  m_bakeVertices = std::make_unique<CBakeVertices>(kBakeVertices);
  m_screenQuad = std::make_unique<CDspScreenQuad>();
}

void CBuffer::CreateDeclarations() {
  if (CDspMain* display = CDspMain::Get()) {
    const uint32_t grid[1] = {0x200000};
    const uint32_t height[2] = {0x200000, 0x4000000};
    const uint32_t bake[2] = {0x200000, 0x3001};
    display->GetVertexDeclaration(grid, grid, 1, &m_gridDeclaration);
    display->GetVertexDeclaration(height, height, 2, &m_heightDeclaration);
    display->GetVertexDeclaration(bake, bake, 2, &m_bakeDeclaration);
  }
}

void CBuffer::SetGrids(CDspMeshGrids* grids) {
  m_grids = grids;
  // A terrain made before the display gets its declarations and quad with the grids.
  if (grids != nullptr && m_gridDeclaration < 0) {
    CreateDeclarations();
    m_screenQuad = std::make_unique<CDspScreenQuad>();
  }
}

CBuffer::~CBuffer() = default;

// CreateIndices reports nothing here, so success is judged by looking the grid up again. A size of
// zero is refused up front.
bool CBuffer::RequireGrid(uint8_t columns, uint8_t rows) {
  if (m_grids == nullptr || columns == 0 || rows == 0) return false;
  m_grids->CreateIndices(CDspGridSize{columns, rows});
  return FindIndices(columns, rows) != nullptr;
}

CDspIndices* CBuffer::FindIndices(uint8_t columns, uint8_t rows) const {
  return m_grids != nullptr ? m_grids->FindIndices(CDspGridSize{columns, rows}) : nullptr;
}

void CBuffer::BindGrid(CDspView& view, int declaration) {
  view.SetVertexDeclaration(declaration);
  if (m_grids != nullptr && m_grids->GetVertices() != nullptr)
    view.SetVertexBuffer(0, m_grids->GetVertices()->GetHandle(), 0, m_grids->GetVertices()->GetStride());
}

void CBuffer::BindGridOnly(CDspView& view) { BindGrid(view, m_gridDeclaration); }

void CBuffer::BindForRender(CDspView& view) { BindGrid(view, m_heightDeclaration); }

// Filling comes first, so a failed lock leaves the view's bindings as they were.
bool CBuffer::BindBakeVertices(CDspView& view, const CPatchInstance& instance, float s, float range) {
  if (!FillBakeVertices(*instance.GetPatch(), s, range)) return false;
  BindGrid(view, m_bakeDeclaration);
  view.SetVertexBuffer(1, m_bakeVertices->GetHandle(), 0, m_bakeVertices->GetStride());
  return true;
}

bool CBuffer::FillBakeVertices(const CPatch& patch, float s, float range) {
  const int32_t columns = patch.GetColumns(), rows = patch.GetRows();
  const uint32_t count = uint32_t(columns + 1) * uint32_t(rows + 1);
  // A patch larger than any baked before gets room instead of writing past the set.
  if (count > m_bakeVertices->GetCount()) m_bakeVertices->Resize(count);
  float* out = m_bakeVertices->LockVertices();
  if (out == nullptr) return false;
  // Heights are integers scaled by range; the 0.5 averages the difference, which spans two
  // samples, to one sample.
  const float k = range * 3.0518509e-05f * 0.5f;
  // Element offsets and stride come in bytes, and dividing by 4 turns them into float indices.
  const int position = DspVertexElementOffset(0x3001, 0x1) / 4;
  const int tangent = DspVertexElementOffset(0x3001, 0x2000) / 4;
  const int binormal = DspVertexElementOffset(0x3001, 0x1000) / 4;
  const uint32_t stride = m_bakeVertices->GetStride() / 4;
  // Row by row with columns + 1 vertices each; this order must match the grid on stream 0, as both
  // streams are read with the same index.
  for (int32_t r = 0; r <= rows; ++r) {
    for (int32_t c = 0; c <= columns; ++c, out += stride) {
      // Edge vertices ask for samples from -1 to columns + 1 and rows + 1, so GetHeight must
      // accept one step outside the patch.
      const float gx = float(patch.GetHeight(c - 1, r) - patch.GetHeight(c + 1, r)) * k;
      const float gz = float(patch.GetHeight(c, r + 1) - patch.GetHeight(c, r - 1)) * k;
      // The vectors are not normalised. On flat ground p is (0, s, 0); with spacing 2 and scaled
      // heights of 3 to the left and 1 to the right, gx is 1 and p leans to the lower side as (1,
      // 2, gz).
      const float p[3] = {gx, s, gz}, t[3] = {s, gx, 0.0f}, b[3] = {0.0f, gz, s};
      for (int i = 0; i < 3; ++i) {
        out[position + i] = p[i];
        out[tangent + i] = t[i];
        out[binormal + i] = b[i];
      }
    }
  }
  m_bakeVertices->Unlock();
  return true;
}

}  // namespace PatchGround
