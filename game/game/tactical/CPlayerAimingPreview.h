// Where a planned shot goes: a flat ribbon from the soldier to the point or soldier it aims at, shading
// from one colour at the shooter to another at the target. Six static vertices of a unit ribbon; the
// vertex program stretches them between the two ends held in its constants.
#pragma once

#include <memory>

#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"
#include "game/game/tactical/CPlayerPreview.h"

class CDspSimpleVertices;
class CShdPS_Aiming;
class CShdVS_Aiming;

namespace Game::BK {

class CPlayerAimingPreview : public CPlayerPreview {
 public:
  static constexpr uint32_t kVertexCount = 6;
  // The unit ribbon: x across (-1 to 1), z along (0 at the start, 1 at the end).
  static constexpr float kRibbon[kVertexCount][3] = {{-1, 0, 1}, {1, 0, 1}, {-1, 0, 0},
                                                     {1, 0, 1},  {1, 0, 0}, {-1, 0, 0}};

  explicit CPlayerAimingPreview(float halfWidth);
  ~CPlayerAimingPreview() override;

  // The side vector is the ribbon's half width across the direction in the ground plane; ends at the same
  // point (or straight above each other) leave it zero, and the ribbon draws nothing visible.
  void SetEnds(const CMatVector3& start, const CMatVector3& end);
  // index 0 the start's colour, 1 the end's; other indices change nothing.
  void SetColor(int index, const CMatVector3& color, float alpha);
  using CPlayerPreview::Render;
  void Render(CDspView& view, const CDspContext* context) override;

  float GetHalfWidth() const { return m_halfWidth; }
  const CMatVector4& GetStart() const { return m_ends[0]; }
  const CMatVector4& GetEnd() const { return m_ends[1]; }
  const CMatVector4& GetSide() const { return m_side; }
  const CMatVector4& GetColor(int index) const { return m_colors[index == 1 ? 1 : 0]; }
  const CDspSimpleVertices& GetVertices() const { return *m_vertices; }

 private:
  float m_halfWidth;
  std::unique_ptr<CShdPS_Aiming> m_pixelShader;
  std::unique_ptr<CShdVS_Aiming> m_vertexShader;
  std::unique_ptr<CDspSimpleVertices> m_vertices;
  int m_declaration = -1;
  // Adjacent, so each pair goes up as two registers.
  CMatVector4 m_colors[2] = {{0.4f, 0.9f, 0.4f, 0.6f}, {0.6f, 1.0f, 0.6f, 1.0f}};
  CMatVector4 m_ends[2] = {};
  CMatVector4 m_side;
};

}  // namespace Game::BK
