/*
 * Writes the markers as world-space quads into one dynamic vertex buffer and draws them with a
 * single call. Build bakes the phase and colour into the vertices, so SetTime and SetColor show
 * only after the next Build. Render relies on the triangle count that Build leaves in m_triangles.
 * The preview passes write no depth, so quads at one height cover each other in the order they
 * were written.
 */
#include "game/game/tactical/CPlayerPathPreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code_shared/base/CMatMatrix22.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspFormatsDX9.h"
#include "game/game/CGameShaders.h"
#include "game/logic/tactical/CPathPreviewPoints.h"

namespace Game::BK {

namespace {

constexpr float kPathPi = 3.14159265f;
constexpr int kPathTriangleList = 4;
// The order of a quad's corners; each quad is the triangles (0, 1, 3) and (1, 2, 3).
constexpr float kPathCorners[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
constexpr int kPathQuadOrder[6] = {0, 1, 3, 1, 2, 3};

// Must match the buffer's vertex format byte for byte: position 12, colour 4 in blue, green, red,
// alpha order, texture coordinates 8.
struct CPathVertex {
  float x, y, z;
  uint8_t b, g, r, a;
  float u, v;
};
static_assert(sizeof(CPathVertex) == 24);

// Clamps before rounding to nearest: 0.5 gives 128, and a channel that the pulse lifts above 1
// stops at 255 instead of wrapping.
uint8_t PathChannel(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

CPlayerPathPreview::CPlayerPathPreview()
    : CPlayerPreview(true, true, 2),
      m_texture(std::make_unique<CDspStdTexture>(kTextureName, 0, 0u, 26)),
      m_pixelShader(std::make_unique<CShdPS_WorldCursor>()),
      m_vertexShader(std::make_unique<CShdVS_WorldCursor>()),
      m_vertices(std::make_unique<CDspStdColoredVertices>(
          kVertexCapacity,
          DspResourceFlag::kDynamic | DspResourceFlag::kWriteOnly | DspResourceFlag::kDefaultPool)) {
  m_declaration = DeclarationOf(*m_vertices);
}

CPlayerPathPreview::~CPlayerPathPreview() = default;

void CPlayerPathPreview::Build(const Logic::BK::CPathPreviewPoints& path) {
  // Cleared before the lock, so a failed lock leaves nothing to draw rather than an old count.
  m_triangles = 0;
  void* data = nullptr;
  if (!m_vertices->LockWithDiscard(true, &data) || !data) return;
  auto* out = static_cast<CPathVertex*>(data);
  // Counts the free vertices. 332 markers leave 16, enough for the end marker's 6; a 333rd leaves
  // 4 and the end marker is left out.
  uint32_t budget = kVertexCapacity;
  auto quad = [&](auto&& corner) {
    for (int c : kPathQuadOrder) *out++ = corner(kPathCorners[c][0], kPathCorners[c][1]);
  };
  for (const Logic::BK::CPathPreviewPoint& point : path.points) {
    if (budget < kVerticesPerMarker) break;
    const CMatMatrix22 r = CMatMatrix22::FromRotation(kPathPi * 0.5f - point.heading);
    // Brightness swings between 0.8 and 1.1. The step is a tenth of a full turn, so the wave
    // repeats every ten indices.
    const float pulse = (std::sin(m_phase + float(point.index) * kPulseStep) + 1.0f) * 0.5f * 0.3f + 0.8f;
    const CMatVector3& p = point.position;
    // The shadow shares the marker's height and must be written first to lie beneath it. It
    // reaches 2.3 units from the centre along each side, the marker 2.
    quad([&](float cx, float cy) {
      const CMatVector2 d =
          TransformVector2(r, CMatVector2(cx * 2.0f * kShadowScale, cy * 2.0f * kShadowScale));
      return CPathVertex{p.x + d.x,
                         p.y + kMarkerHeight,
                         p.z + d.y,
                         0,
                         0,
                         0,
                         kShadowAlpha,
                         (cx + 1.0f) * 0.5f * 0.5f + 0.5f,
                         (1.0f - cy) * 0.5f * 0.5f + 0.5f};
    });
    const uint8_t rr = PathChannel(m_color.x * pulse), gg = PathChannel(m_color.y * pulse),
                  bb = PathChannel(m_color.z * pulse);
    quad([&](float cx, float cy) {
      const CMatVector2 d = TransformVector2(r, CMatVector2(cx * 2.0f, cy * 2.0f));
      return CPathVertex{p.x + d.x,
                         p.y + kMarkerHeight,
                         p.z + d.y,
                         bb,
                         gg,
                         rr,
                         m_alpha,
                         (cx + 1.0f) * 0.5f * 0.5f,
                         (1.0f - cy) * 0.5f * 0.5f};
    });
    budget -= kVerticesPerMarker;
    m_triangles += 4;
  }
  if (budget >= kVerticesPerEnd) {
    // Half the edge length, between 2.5 and 3.5 units. Unlike the path markers, this quad is not
    // rotated.
    const float size = (std::sin(m_phase) + 1.0f) * 0.5f + 2.5f;
    const CMatVector3& e = path.end;
    // Summed as int, so 190 becomes 240 and 230 stops at 255 instead of wrapping to a faint value.
    const uint8_t alpha = uint8_t(std::min(int(m_alpha) + 50, 255));
    const uint8_t rr = PathChannel(m_color.x), gg = PathChannel(m_color.y), bb = PathChannel(m_color.z);
    quad([&](float cx, float cy) {
      return CPathVertex{e.x + cx * size,
                         e.y + kEndHeight,
                         e.z + cy * size,
                         bb,
                         gg,
                         rr,
                         alpha,
                         (cx + 1.0f) * 0.5f * 0.5f + 0.5f,
                         (1.0f - cy) * 0.5f * 0.5f};
    });
    m_triangles += 2;
  }
  m_vertices->Unlock();
}

void CPlayerPathPreview::Render(CDspView& view, const CDspContext*) {
  // When BeginPass returns false it has changed no render state, so EndPass has nothing to
  // restore.
  if (m_triangles == 0 || !BeginPass(view)) return;
  BindGeometry(view, m_declaration, *m_vertices, nullptr);
  // Applied before BindTexture, which takes the sampler from the shader's current row.
  m_pixelShader->Apply(0, nullptr);
  m_vertexShader->Select(0);
  BindTexture(*m_pixelShader, m_texture.get(), true);
  view.Draw(m_triangles, 0, kPathTriangleList);
  m_pixelShader->Unbind();
  EndPass(view);
}

}  // namespace Game::BK
