#include "game/game/tactical/CStrategicFogOfWar.h"

#include <algorithm>
#include <cmath>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspScreenQuad.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"
#include "game/game/CGameShaders.h"

namespace Game::BK {

namespace {

// Blend modes: source added as it is; destination less source times source alpha.
constexpr int kBlendAdd = 1;
constexpr int kBlendReverseSubtract = 3;
constexpr int kDepthNoWriteAlways = 6;
constexpr uint32_t kAlphaOnly = 0x1;
constexpr uint32_t kAllChannels = 0xF;
constexpr int kFilterLinear = 0;
constexpr int kAddressClamp = 1;

void VertexConstant(const CShdVS_FogOfWar& shader, const float value[4]) {
  const int32_t* row = shader.GetCurrentRow();
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get(); vs && row)
    vs->SetConstants(value, uint32_t(row[0]), 1);
}

// The colour constant is the first register of both pixel programs, the circle's sampler the second.
void PixelConstant(CDspRenderStateDX9& rs, const CDspGeneratedShader& shader, const float value[4]) {
  if (const int32_t* row = shader.GetCurrentRow()) rs.SetPixelConstants(value, uint32_t(row[0]), 1);
}

// The box round both (either may be none).
std::optional<CMatRect> Around(const std::optional<CMatRect>& a, const CMatRect& b) {
  if (!a) return b;
  CMatRect r;
  r.left = std::min(a->left, b.left);
  r.top = std::min(a->top, b.top);
  r.right = std::max(a->right, b.right);
  r.bottom = std::max(a->bottom, b.bottom);
  return r;
}

}  // namespace

CStrategicFogOfWar::CStrategicFogOfWar() {
  CDspMain* display = CDspMain::Get();
  if (!display) return;
  m_quad = std::make_unique<CDspScreenQuad>();
  m_circle = std::make_unique<CDspStdTexture>("interface\\fow_circle", 0, 0, 26);
  m_mask = std::make_unique<CDspRendertargetTexture>(uint32_t(kSize), uint32_t(kSize), 0, false, false);
  m_view = display->CreateTextureView(m_mask.get(), 0, nullptr, 1);
  if (m_view) m_view->ClearFog();
  m_vertexShader = std::make_unique<CShdVS_FogOfWar>();
  m_revealShader = std::make_unique<CShdPS_FogOfWar>();
  m_regrowShader = std::make_unique<CShdPS_Blended>();
}

CStrategicFogOfWar::~CStrategicFogOfWar() {
  m_regrowShader.reset();
  m_revealShader.reset();
  m_vertexShader.reset();
  m_mask.reset();
  if (m_view) m_view->Release();
  m_circle.reset();
  m_quad.reset();
}

void CStrategicFogOfWar::Update(const std::vector<CRevealCircle>& circles, float mapSize) {
  CDspRenderStateDX9* rs = CDspRenderStateDX9::Get();
  if (!m_view || !rs) return;
  // A map size that is no number never equals itself: such updates are never taken for settled.
  const bool same = !m_clearPending && mapSize == m_lastMapSize && circles == m_lastCircles;
  if (same && m_sameUpdates >= kSettlingUpdates) return;
  if (m_clearPending) {
    if (m_view->Begin(1, false, true)) {
      m_view->Clear(0, 0xFF000000u);
      m_view->End(nullptr, true);
    }
    m_clearPending = false;
    m_revealed.clear();
  }
  rs->SetCullMode(0);
  rs->SetDepthMode(kDepthNoWriteAlways);
  rs->SetColorWriteMask(kAlphaOnly);
  if (!m_view->Begin(1, false, true)) {
    // Whatever draws next expects every channel written.
    rs->SetColorWriteMask(kAllChannels);
    return;
  }
  // The fog grows back where the recent circles thinned it, with a margin of two texels for the
  // rasterisation of their edges; everywhere else it is full.
  std::optional<CMatRect> thinned;
  for (const std::optional<CMatRect>& box : m_revealed)
    if (box) thinned = Around(thinned, *box);
  m_vertexShader->Select(0);
  if (thinned) {
    constexpr float kMargin = 4.0f / float(kSize);
    rs->SetBlendMode(kBlendAdd, 0, 0.5f);
    m_regrowShader->Apply(0, nullptr);
    const float regrowth[4] = {0.0f, 0.0f, 0.0f, kRegrowth};
    PixelConstant(*rs, *m_regrowShader, regrowth);
    const float box[4] = {thinned->GetWidth() * 0.5f + kMargin, thinned->GetHeight() * 0.5f + kMargin,
                          thinned->RectCenterX(), thinned->RectCenterY()};
    VertexConstant(*m_vertexShader, box);
    m_quad->Draw(true);
    m_regrowShader->Unbind();
  }

  // Each circle clears its bounding square by the circle texture's alpha.
  rs->SetBlendMode(kBlendReverseSubtract, 0, 0.5f);
  m_revealShader->Apply(0, nullptr);
  if (const int32_t* row = m_revealShader->GetCurrentRow()) {
    rs->SetTexture(row[1], m_circle.get());
    rs->SetFilter(row[1], kFilterLinear);
    rs->SetAddressMode(row[1], kAddressClamp);
  }
  const float reveal[4] = {0.0f, 0.0f, 0.0f, kReveal};
  PixelConstant(*rs, *m_revealShader, reveal);
  // A map of no size or beyond numbers reveals nothing.
  const bool mapUsable = std::isfinite(mapSize) && mapSize > 0.0f;
  bool first = true;
  std::optional<CMatRect> squares;
  for (const CRevealCircle& c : circles) {
    if (!mapUsable) break;
    const float s = 2.0f * c.radius / mapSize;
    const float square[4] = {s, s, 2.0f * c.x / mapSize - 1.0f, 1.0f - 2.0f * c.y / mapSize};
    if (!std::isfinite(square[0]) || !std::isfinite(square[2]) || !std::isfinite(square[3])) continue;
    VertexConstant(*m_vertexShader, square);
    m_quad->Draw(first);
    first = false;
    const float h = std::fabs(s);
    squares = Around(squares, CMatRect(square[2] - h, square[3] - h, 2.0f * h, 2.0f * h));
  }
  m_revealShader->Unbind();
  rs->SetColorWriteMask(kAllChannels);
  m_view->End(nullptr, true);

  m_revealed.push_back(squares);
  if (m_revealed.size() > size_t(kRegrowthUpdates)) m_revealed.pop_front();
  if (same) {
    ++m_sameUpdates;
  } else {
    m_lastCircles = circles;
    m_lastMapSize = mapSize;
    m_sameUpdates = 1;
  }
}

}  // namespace Game::BK
