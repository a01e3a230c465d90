// The planned walk of a soldier: pulsing, textured markers with their shadows every 7 units along the
// path and a larger marker at its end, from one atlas (path marker upper left, end marker upper right,
// shadow lower right).
#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/base/CMatVector3.h"
#include "game/game/tactical/CPlayerPreview.h"

class CDspStdColoredVertices;
class CDspStdTexture;
class CShdPS_WorldCursor;
class CShdVS_WorldCursor;

namespace Logic::BK {
struct CPathPreviewPoints;
}

namespace Game::BK {

class CPlayerPathPreview : public CPlayerPreview {
 public:
  static constexpr uint32_t kVertexCapacity = 4000;
  static constexpr uint32_t kVerticesPerMarker = 12;  // the shadow's and the marker's quads
  static constexpr uint32_t kVerticesPerEnd = 6;
  static constexpr float kPulseStep = 0.62831855f;  // radians between neighbouring markers' pulses
  static constexpr float kMarkerHeight = 4.0f;
  static constexpr float kEndHeight = 2.0f;
  static constexpr float kShadowScale = 1.15f;
  static constexpr uint8_t kShadowAlpha = 80;
  static constexpr const char* kTextureName = "path_cursor.dds";

  CPlayerPathPreview();
  ~CPlayerPathPreview() override;

  // Rewrites the markers for the path with the current pulse phase and colour.
  void Build(const Logic::BK::CPathPreviewPoints& path);
  void SetTime(float seconds) { m_phase = seconds * 6.0f; }
  void SetColor(const CMatVector3& color, uint8_t alpha) {
    m_color = color;
    m_alpha = alpha;
  }
  using CPlayerPreview::Render;
  void Render(CDspView& view, const CDspContext* context) override;

  uint32_t GetTriangleCount() const { return m_triangles; }
  float GetPhase() const { return m_phase; }
  const CMatVector3& GetColor() const { return m_color; }
  uint8_t GetAlpha() const { return m_alpha; }
  CDspStdColoredVertices* GetVertices() const { return m_vertices.get(); }
  CDspStdTexture* GetTexture() const { return m_texture.get(); }

 private:
  std::unique_ptr<CDspStdTexture> m_texture;
  std::unique_ptr<CShdPS_WorldCursor> m_pixelShader;
  std::unique_ptr<CShdVS_WorldCursor> m_vertexShader;
  std::unique_ptr<CDspStdColoredVertices> m_vertices;
  int m_declaration = -1;
  uint32_t m_triangles = 0;
  float m_phase = 0.0f;
  CMatVector3 m_color{0.5f, 1.0f, 0.5f};
  uint8_t m_alpha = 190;
};

}  // namespace Game::BK
