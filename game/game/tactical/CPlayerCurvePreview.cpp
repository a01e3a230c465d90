/*
 * Draws a textured ribbon along a curve through a list of points. The constructor fills the vertex
 * and index buffers once, with curve parameters for the longest possible curve. SetPoints stores
 * the points and derives their tangents, sides and texture coordinates; Render uploads these as
 * shader constants and draws only the front part of the buffers that the point count needs. The
 * scroll is worked into the coordinates while SetPoints runs, so a changed scroll shows only after
 * the next SetPoints.
 */
#include "game/game/tactical/CPlayerCurvePreview.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "game/game/CGameShaders.h"

namespace Game::BK {

namespace {

constexpr int kCurveTriangleList = 4;
constexpr float kCurveTiny = 1.1920929e-7f;
// Hermite: weights (t³, t², t, 1) × basis for (P(k), P(k + 1), T(k), T(k + 1)).
constexpr float kCurveBasis[4][4] = {{2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}};

// Points that coincide have no direction; the length test avoids dividing by almost zero.
CMatVector3 CurveDirection(const CMatVector3& d) {
  const float len = d.Length();
  return len > kCurveTiny ? d * (1.0f / len) : CMatVector3();
}

}  // namespace

const float (&CPlayerCurvePreview::Basis())[4][4] { return kCurveBasis; }

CPlayerCurvePreview::CPlayerCurvePreview(bool overlay)
    : CPlayerPreview(overlay, overlay, 0),
      m_texture(std::make_unique<CDspStdTexture>(kTextureName, 0, 0u, 26)),
      m_pixelShader(std::make_unique<CShdPS_CurveDisplay>()),
      m_vertexShader(std::make_unique<CShdVS_CurveDisplay>()),
      m_vertices(std::make_unique<CCurveVertices>(kVertexCount, 0u)),
      m_indices(std::make_unique<CDspStdIndices>(kTriangleCount * 3, 0u)) {
  m_declaration = DeclarationOf(*m_vertices);
  // Pair k: its parameter along the segment (byte 0), the segment (byte 1), the side (byte 2).
  void* data = nullptr;
  if (m_vertices->Lock(&data) && data) {
    auto* bytes = static_cast<uint8_t*>(data);
    float t = 0.0f;
    int segment = 0;
    for (uint32_t k = 0; k < kVertexCount / 2; ++k) {
      for (uint8_t side : {uint8_t(0), uint8_t(255)}) {
        bytes[0] = uint8_t(t * 255.0f);
        bytes[1] = uint8_t(segment);
        bytes[2] = side;
        bytes[3] = 0;
        bytes += 4;
      }
      t += 1.0f / float(kPiecesPerSegment);
      // Adding 1/3 three times may miss 1 by a rounding error, hence the tolerance. The 118 pairs
      // run from segment 0 to segment 39 at t = 0, which is the fortieth point itself.
      if (t >= 1.0f - 1e-5f) {
        t = 0.0f;
        ++segment;
      }
    }
    m_vertices->Unlock();
  }
  WriteRibbonIndices(*m_indices, uint32_t(kPieceCapacity));
}

CPlayerCurvePreview::~CPlayerCurvePreview() = default;

void CPlayerCurvePreview::SetPoints(const std::vector<CMatVector3>& points) {
  // Points after the fortieth are dropped, so a longer arc ends early. Render draws nothing for a
  // count below 2.
  m_pointCount = int(std::min(points.size(), size_t(kMaxPoints)));
  if (m_pointCount < 2) return;
  for (int i = 0; i < m_pointCount; ++i) {
    const CMatVector3& p = points[size_t(i)];
    m_points[size_t(i)].position = CMatVector4(p.x, p.y, p.z, 0.0f);
    m_points[size_t(i)].side.w = kWidth;
  }
  ComputeFrames(CMatVector3(0.0f, 1.0f, 0.0f));
}

void CPlayerCurvePreview::ComputeFrames(const CMatVector3& up) {
  const int n = m_pointCount;
  auto at = [this](int i) {
    const CMatVector4& p = m_points[size_t(i)].position;
    return CMatVector3(p.x, p.y, p.z);
  };
  float total = 0.0f;
  for (int i = 0; i + 1 < n; ++i) total += (at(i + 1) - at(i)).Length();
  // A whole number of texture repeats, about one per five units; an arc of no length has none.
  const float repeats = std::ceil(total * kRepeatsPerUnit);
  // For a length of 100, 19.95 rounds up to 20 repeats and the scale is 0.2, so the coordinate
  // changes by 20 from end to end.
  const float scale = total > 0.0f ? repeats / total : 0.0f;
  float along = 0.0f;
  for (int i = 0; i < n; ++i) {
    CControlPoint& c = m_points[size_t(i)];
    c.position.w = -m_scroll - scale * along;
    if (i + 1 < n) along += (at(i + 1) - at(i)).Length();
    // Half the distance between both neighbours; at the ends the point stands in for its missing
    // neighbour. Points at x = 0, 10 and 30 get the tangents 5, 15 and 10.
    const CMatVector3 tangent = (at(std::min(i + 1, n - 1)) - at(std::max(i - 1, 0))) * 0.5f;
    c.tangent = CMatVector4(tangent.x, tangent.y, tangent.z, 0.0f);
    if (i + 1 < n) {
      // Level and at right angles to the segment. Its length shrinks with steepness: 1 for a level
      // segment, 0.5 at 60 degrees, zero for a vertical one.
      const CMatVector3 side = Cross(CurveDirection(at(i + 1) - at(i)), up);
      c.side = CMatVector4(side.x, side.y, side.z, kWidth);
    } else {
      // The last point has no segment ahead: it keeps the side of the one before, so the ribbon's end
      // has a direction.
      c.side = m_points[size_t(i - 1)].side;
    }
  }
}

void CPlayerCurvePreview::Render(CDspView& view, const CDspContext*) {
  if (m_pointCount < 2 || !BeginPass(view)) return;
  BindGeometry(view, m_declaration, *m_vertices, m_indices.get());
  m_vertexShader->Select(0);
  const int32_t* row = m_vertexShader->GetCurrentRow();
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get(); vs && row) {
    float columns[4][4];
    // The basis goes up transposed, so one dot product of (t³, t², t, 1) with a constant gives one
    // weight. The first is 2t³ - 3t² + 1, the share of P(k).
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) columns[c][r] = kCurveBasis[r][c];
    vs->SetConstants(&columns[0][0], uint32_t(row[0]), 4);
    float points[kMaxPoints * 12];
    for (int i = 0; i < m_pointCount; ++i) {
      const CControlPoint& c = m_points[size_t(i)];
      for (const CMatVector4* v : {&c.position, &c.tangent, &c.side}) {
        // Relies on position, tangent and side lying in this order in CControlPoint: offsets 0, 4
        // and 8 within the point's twelve floats.
        const int at = i * 12 + int(v - &c.position) * 4;
        points[at] = v->x;
        points[at + 1] = v->y;
        points[at + 2] = v->z;
        points[at + 3] = v->w;
      }
    }
    vs->SetConstants(points, uint32_t(row[1]), uint32_t(m_pointCount * 3));
  }
  m_pixelShader->Apply(0, nullptr);
  BindTexture(*m_pixelShader, m_texture.get(), false);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) {
    const int32_t* pixelRow = m_pixelShader->GetCurrentRow();
    rs->SetPixelConstants(&m_color.x, uint32_t(pixelRow ? std::max(pixelRow[0], 0) : 0), 1);
  }
  // Five points give 12 pieces, 26 vertices and 24 triangles. The last pair has t = 0, where P(k +
  // 1) and both tangents weigh nothing, so no point past the last affects it.
  const uint32_t pieces = uint32_t(m_pointCount - 1) * kPiecesPerSegment;
  view.DrawIndexed(2 * pieces + 2, 2 * pieces, 0, 0, 0, kCurveTriangleList);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->ResetStage(SamplerOf(*m_pixelShader));
  m_pixelShader->Unbind();
  EndPass(view);
}

}  // namespace Game::BK
