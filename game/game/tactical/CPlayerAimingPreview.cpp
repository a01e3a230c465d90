/*
 * Draws the ribbon of a planned shot from two end points and two colours. The constructor fills
 * the vertex buffer once; after that SetEnds and SetColor only change stored values, and Render
 * uploads them as vertex program constants for each draw. Moving the shot therefore never touches
 * the buffer. SetEnds has to run before Render, since until then nothing places the ribbon.
 */
#include "game/game/tactical/CPlayerAimingPreview.h"

#include <cstring>

#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "game/game/CGameShaders.h"

namespace Game::BK {

namespace {

constexpr int kAimingTriangleList = 4;
constexpr float kAimingTiny = 1.1920929e-7f;

// v scaled to unit length, or v itself when it is too short to have a direction.
CMatVector3 UnitOrSame(const CMatVector3& v) {
  const float length = v.Length();
  return length > kAimingTiny ? v * (1.0f / length) : v;
}

}  // namespace

CPlayerAimingPreview::CPlayerAimingPreview(float halfWidth)
    : CPlayerPreview(true, true, 0),
      m_halfWidth(halfWidth),
      m_pixelShader(std::make_unique<CShdPS_Aiming>()),
      m_vertexShader(std::make_unique<CShdVS_Aiming>()),
      m_vertices(std::make_unique<CDspSimpleVertices>(kVertexCount, 0u)),
      m_declaration(DeclarationOf(*m_vertices)) {
  void* data = nullptr;
  // The copy is raw bytes, so it only runs when a vertex is exactly the three floats of a kRibbon
  // row.
  if (m_vertices->GetStride() == sizeof kRibbon[0] && m_vertices->Lock(&data) && data) {
    std::memcpy(data, kRibbon, sizeof kRibbon);
    m_vertices->Unlock();
  }
}

CPlayerAimingPreview::~CPlayerAimingPreview() = default;

void CPlayerAimingPreview::SetEnds(const CMatVector3& start, const CMatVector3& end) {
  m_ends[0] = CMatVector4(start.x, start.y, start.z, 1.0f);
  m_ends[1] = CMatVector4(end.x, end.y, end.z, 1.0f);
  const CMatVector3 d = UnitOrSame(end - start);
  // The cross product with the up axis shrinks as the shot gets steeper, so it is scaled to unit
  // length again to keep the width the same on slopes. A shot along +z with half width 0.5 gives
  // (-0.5, 0, 0).
  const CMatVector3 side = UnitOrSame(Cross(d, CMatVector3(0.0f, 1.0f, 0.0f))) * m_halfWidth;
  m_side = CMatVector4(side.x, side.y, side.z, 0.0f);
}

void CPlayerAimingPreview::SetColor(int index, const CMatVector3& color, float alpha) {
  if (index != 0 && index != 1) return;
  m_colors[index] = CMatVector4(color.x, color.y, color.z, alpha);
}

void CPlayerAimingPreview::Render(CDspView& view, const CDspContext*) {
  if (!BeginPass(view)) return;
  BindGeometry(view, m_declaration, *m_vertices, nullptr);
  m_pixelShader->Apply(0, nullptr);
  m_vertexShader->Select(0);
  // The program's registers: side, points, colours.
  const int32_t* row = m_vertexShader->GetCurrentRow();
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get(); vs && row) {
    vs->SetConstants(&m_ends[0].x, uint32_t(row[1]), 2);
    vs->SetConstants(&m_colors[0].x, uint32_t(row[2]), 2);
    vs->SetConstants(&m_side.x, uint32_t(row[0]), 1);
  }
  view.Draw(2, 0, kAimingTriangleList);
  m_pixelShader->Unbind();
  EndPass(view);
}

}  // namespace Game::BK
