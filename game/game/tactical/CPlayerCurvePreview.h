// The arc of a planned throw: a textured ribbon along a smooth cubic curve through up to 40 points. The
// vertex program computes the shape from the control points in its constants, so a changed arc never
// touches the vertex buffer; the texture scrolls along it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspVertices.h"
#include "game/game/tactical/CPlayerPreview.h"

class CDspStdIndices;
class CDspStdTexture;
class CShdPS_CurveDisplay;
class CShdVS_CurveDisplay;

namespace Game::BK {

// Four bytes a vertex, read by the previews' programs as a D3DCOLOR blend weight.
class CCurveVertices : public CDspVerticesOf<DspVertexFormat::kBlendWeight0> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};

class CPlayerCurvePreview : public CPlayerPreview {
 public:
  static constexpr int kMaxPoints = 40;
  static constexpr int kPiecesPerSegment = 3;
  static constexpr int kPieceCapacity = (kMaxPoints - 1) * kPiecesPerSegment;  // 117
  static constexpr uint32_t kVertexCount = 2 * (kPieceCapacity + 1);           // 236
  static constexpr uint32_t kTriangleCount = 2 * kPieceCapacity;               // 234
  static constexpr float kWidth = 1.5f;
  static constexpr float kRepeatsPerUnit = 0.1995f;
  static constexpr float kScrollSpeed = 2.5f;
  static constexpr const char* kTextureName = "curve_display.dds";

  // A control point: (position, texture v), (tangent, 0), (side vector, width).
  struct CControlPoint {
    CMatVector4 position;
    CMatVector4 tangent;
    CMatVector4 side;
  };

  explicit CPlayerCurvePreview(bool overlay);
  ~CPlayerCurvePreview() override;

  // The point count is always stored (at most 40); below 2 nothing else changes.
  void SetPoints(const std::vector<CMatVector3>& points);
  void SetColor(const CMatVector3& color, float alpha) {
    m_color = CMatVector4(color.x, color.y, color.z, alpha);
  }
  void SetScroll(float seconds) { m_scroll = seconds * -kScrollSpeed; }
  void Advance(float seconds) { m_scroll -= seconds * kScrollSpeed; }
  using CPlayerPreview::Render;
  void Render(CDspView& view, const CDspContext* context) override;

  int GetPointCount() const { return m_pointCount; }
  const CControlPoint& GetPoint(int i) const { return m_points[size_t(i)]; }
  const CMatVector4& GetColor() const { return m_color; }
  float GetScroll() const { return m_scroll; }
  // The basis's rows.
  static const float (&Basis())[4][4];

 private:
  void ComputeFrames(const CMatVector3& up);

  std::unique_ptr<CDspStdTexture> m_texture;
  std::unique_ptr<CShdPS_CurveDisplay> m_pixelShader;
  std::unique_ptr<CShdVS_CurveDisplay> m_vertexShader;
  std::unique_ptr<CCurveVertices> m_vertices;
  std::unique_ptr<CDspStdIndices> m_indices;
  int m_declaration = -1;
  float m_scroll = 0.0f;
  CMatVector4 m_color{0.3f, 1.0f, 0.3f, 0.7f};
  int m_pointCount = 0;
  std::array<CControlPoint, kMaxPoints> m_points{};
};

}  // namespace Game::BK
