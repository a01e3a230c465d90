/*
 * Draws an arrow as a ribbon whose vertices are written once and whose shape lives in shader
 * constants. Build walks from the start towards the end, drops a ray at each step to find the
 * ground and hands the points to SetPoints, which stores them with their texture rows and the half
 * width. Render uploads those values and draws as many segments as the last SetPoints left.
 */
#include "game/game/tactical/CPlayerArrowPreview.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/game/CGameShaders.h"
#include "game/logic/tactical/CRaycast.h"

namespace Game::BK {

namespace {

constexpr int kArrowTriangleList = 4;
constexpr float kArrowTiny = 1.1920929e-7f;

}  // namespace

CPlayerArrowPreview::CPlayerArrowPreview(bool overlay, int segments)
    : CPlayerPreview(overlay, overlay, 0),
      m_capacity(std::clamp(segments, 1, kMaxPoints)),
      m_vertices(std::make_unique<CArrowVertices>(uint32_t(2 * m_capacity + 2), 0u)),
      m_indices(std::make_unique<CDspStdIndices>(uint32_t(6 * m_capacity), 0u)),
      m_texture(std::make_unique<CDspStdTexture>(kTextureName, 0, 0u, 26)),
      m_pixelShader(std::make_unique<CShdPS_ArrowDisplay>()),
      m_vertexShader(std::make_unique<CShdVS_ArrowDisplay>()),
      m_points(size_t(m_capacity + 1)) {
  m_declaration = DeclarationOf(*m_vertices);
  // Pair i: its opacity (byte 0, the tail at half), its point (byte 1), its side (byte 2).
  void* data = nullptr;
  // The vertices carry no position, only the index of their point and a side, so this buffer is
  // filled once. A capacity of 3 gives 4 pairs, that is 8 vertices of 4 bytes.
  if (m_vertices->Lock(&data) && data) {
    auto* bytes = static_cast<uint8_t*>(data);
    for (int i = 0; i <= m_capacity; ++i)
      for (uint8_t side : {uint8_t(0), uint8_t(255)}) {
        bytes[0] = i == 0 ? kTailOpacity : 255;
        bytes[1] = uint8_t(i);
        bytes[2] = side;
        bytes[3] = 0;
        bytes += 4;
      }
    m_vertices->Unlock();
  }
  WriteRibbonIndices(*m_indices, uint32_t(m_capacity));
}

CPlayerArrowPreview::~CPlayerArrowPreview() = default;

void CPlayerArrowPreview::Build(const CMatVector3& from, const CMatVector3& to, float width, float lift) {
  CMatVector3 d = to - from;
  d.y = 0.0f;
  const float length = d.Length();
  if (length > kArrowTiny) d = d * (1.0f / length);
  const CMatVector3 side = Cross(d, CMatVector3(0.0f, 1.0f, 0.0f));
  // A width of zero or less (or not a number) would ask for an endless arrow: the capacity bounds it.
  float steps = width > 0.0f ? std::floor(length / width) : float(m_capacity);
  if (!std::isfinite(steps)) steps = float(m_capacity);
  // For a length of 5 and a width of 1, steps is 5 and count is 8 if the capacity allows it. As
  // the capacity is at least 1, count is never 0 and the division below is defined.
  const int count = int(std::min(steps + 3.0f, float(m_capacity)));
  std::vector<CMatVector3> points;
  points.reserve(size_t(count));
  CMatVector3 p = from;
  p.y += lift;
  const float step = length / float(count);
  for (int i = 0; i < count; ++i) {
    // The ray starts 2 * lift above the height of the previous point, so the arrow climbs and
    // descends with the ground. A miss keeps the last height.
    const CPskRaycastHit hit = Logic::BK::CRaycast::TypedRaycast(
        kGroundRayKind, -1, Logic::BK::CRaycast::kSenderNone, CMatVector3(p.x, p.y + 2.0f * lift, p.z),
        CMatVector3(0.0f, -1.0f, 0.0f), kGroundRayLength);
    if (hit.m_hit) p.y = hit.m_position.y + lift;
    points.push_back(p);
    p += d * step;
  }
  SetPoints(points, side * (width * 0.5f));
}

void CPlayerArrowPreview::SetPoints(const std::vector<CMatVector3>& points, const CMatVector3& halfWidth) {
  if (points.size() < 2) return;
  // At most kMaxPoints points, so that the last never lands on the side's register.
  const int s = std::min({int(std::min(points.size(), size_t(kMaxPoints))) - 1, m_capacity});
  m_segments = s;
  for (int i = 0; i <= s; ++i) {
    // Five points give s = 4 and the rows 0.05, 0.45, 0.05, 0.5, 0.91: the last two points always
    // carry the head.
    const float v = i == s ? kHeadEnd : i == s - 1 ? kHeadStart : (i % 2 == 0 ? kShaftEven : kShaftOdd);
    const CMatVector3& p = points[size_t(i)];
    m_points[size_t(i)] = CMatVector4(p.x, p.y, p.z, v);
  }
  m_side = CMatVector4(halfWidth.x, halfWidth.y, halfWidth.z, 1.0f);
}

void CPlayerArrowPreview::Render(CDspView& view, const CDspContext*) {
  if (m_segments < 2 || !BeginPass(view)) return;
  BindGeometry(view, m_declaration, *m_vertices, m_indices.get());
  m_vertexShader->Select(0);
  const int32_t* row = m_vertexShader->GetCurrentRow();
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get(); vs && row) {
    // The current row holds the registers: entry 0 for the points, 1 for the colour, 2 for the
    // side. Only the m_segments + 1 points in use are sent.
    vs->SetConstants(&m_points[0].x, uint32_t(row[0]), uint32_t(m_segments + 1));
    vs->SetConstants(&m_side.x, uint32_t(row[2]), 1);
    vs->SetConstants(&m_color.x, uint32_t(row[1]), 1);
  }
  m_pixelShader->Apply(0, nullptr);
  BindTexture(*m_pixelShader, m_texture.get(), false);
  view.DrawIndexed(uint32_t(2 * m_segments + 2), uint32_t(2 * m_segments), 0, 0, 0, kArrowTriangleList);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->ResetStage(SamplerOf(*m_pixelShader));
  m_pixelShader->Unbind();
  EndPass(view);
}

}  // namespace Game::BK
