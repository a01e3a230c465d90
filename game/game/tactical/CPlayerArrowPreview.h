// The facing arrow of a dragged move and of planned turns: a textured ribbon that follows the ground and
// ends in an arrow head. The vertex program places each vertex pair at its point's constant register, so
// a new arrow only changes constants.
#pragma once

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
class CShdPS_ArrowDisplay;
class CShdVS_ArrowDisplay;

namespace Game::BK {

class CArrowVertices : public CDspVerticesOf<DspVertexFormat::kBlendWeight0> {
 public:
  using CDspVerticesOf::CDspVerticesOf;
};

class CPlayerArrowPreview : public CPlayerPreview {
 public:
  // The points' registers run from c11 up to the side's at c71: at most 60 points fit below it.
  static constexpr int kMaxPoints = 60;
  static constexpr int kGroundRayKind = 5;
  static constexpr float kGroundRayLength = 10.0f;
  static constexpr const char* kTextureName = "curve_arrow_display.dds";
  // Texture rows: the shaft alternates two, the last segment carries the head.
  static constexpr float kShaftEven = 0.05f, kShaftOdd = 0.45f, kHeadStart = 0.5f, kHeadEnd = 0.91f;
  static constexpr uint8_t kTailOpacity = 128;

  // segments: the most segments the arrow draws (at most kMaxPoints - 1 are ever used).
  CPlayerArrowPreview(bool overlay, int segments);
  ~CPlayerArrowPreview() override;

  // An arrow from from towards to, width wide and lift above the ground under each point.
  void Build(const CMatVector3& from, const CMatVector3& to, float width, float lift);
  // Fewer than 2 points leave the arrow as it was.
  void SetPoints(const std::vector<CMatVector3>& points, const CMatVector3& halfWidth);
  void SetColor(const CMatVector3& color, float alpha) {
    m_color = CMatVector4(color.x, color.y, color.z, alpha);
  }
  using CPlayerPreview::Render;
  void Render(CDspView& view, const CDspContext* context) override;

  int GetCapacity() const { return m_capacity; }
  int GetSegmentCount() const { return m_segments; }
  const std::vector<CMatVector4>& GetPoints() const { return m_points; }
  const CMatVector4& GetSide() const { return m_side; }
  const CMatVector4& GetColor() const { return m_color; }

 private:
  int m_capacity;
  std::unique_ptr<CArrowVertices> m_vertices;
  std::unique_ptr<CDspStdIndices> m_indices;
  int m_declaration = -1;
  int m_segments = 0;
  CMatVector4 m_color{0.5f, 1.0f, 0.5f, 0.6f};
  std::unique_ptr<CDspStdTexture> m_texture;
  std::unique_ptr<CShdPS_ArrowDisplay> m_pixelShader;
  std::unique_ptr<CShdVS_ArrowDisplay> m_vertexShader;
  std::vector<CMatVector4> m_points;  // capacity + 1
  CMatVector4 m_side{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace Game::BK
