/*
 * Carries a patch from the scratch target to its page by drawing nine quads: the image, four edges
 * and four corners. While active, the scratch view is open for drawing; QueueAndFlush closes it,
 * draws the region into the page and opens it again for the next patch. The patch must lie in the
 * scratch at the same coordinates as in the page, since one rectangle gives both the position and
 * the texture coordinates. The vertex and index buffers stay fixed, and each region changes only
 * the shader constants and the scissor.
 */
#include "game/visual/terrain/CBakeEdgeDilation.h"

#include <algorithm>
#include <cstring>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspShaders.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace PatchGround {

// Corners 0-3 are the source rectangle (top left, top right, bottom left, bottom right); 4-15 run
// clockwise around the target from its top-left corner. The inner quad copies, the edge quads stretch
// the outermost rows and columns, the corner quads repeat the corner texels.
const uint16_t CBakeEdgeDilation::kCornerIndices[kIndices] = {
    4, 5, 15, 5, 0, 15, 5, 6, 0, 6,  1, 0,  6, 7,  1,  7, 8, 1,  15, 0,  14, 0, 2, 14, 0, 1,  2,
    1, 3, 2,  1, 8, 3,  8, 9, 3, 14, 2, 13, 2, 12, 13, 2, 3, 12, 3,  11, 12, 3, 9, 11, 9, 10, 11};

CBakeEdgeDilation::CBakeEdgeDilation(uint32_t size) : m_size(size) {
  CreateScratch();
  m_corners = std::make_unique<CDspRigidSkinnedVertices>(kCorners, 0);
  void* data = nullptr;
  if (m_corners->Lock(&data) && data != nullptr) {
    auto* bytes = static_cast<uint8_t*>(data);
    // A vertex holds just its own number in all four bytes, so vertex 5 is 5, 5, 5, 5. The
    // positions come from the 16 constants that Flush sets for each region.
    for (uint32_t i = 0; i < kCorners; ++i) std::memset(bytes + 4 * i, int(i), 4);
    m_corners->Unlock();
  }
  m_indices = std::make_unique<CDspStdIndices>(kIndices, 0);
  if (m_indices->Lock(&data) && data != nullptr) {
    std::memcpy(data, kCornerIndices, sizeof(kCornerIndices));
    m_indices->Unlock();
  }
  m_vertexShader = std::make_unique<CShdVS_BakeEdgeDilation>();
  m_pixelShader = std::make_unique<CShdPS_BakeEdgeDilation>();
}

CBakeEdgeDilation::~CBakeEdgeDilation() {
  m_vertexShader.reset();
  m_pixelShader.reset();
  // The view is released before the texture it was made on.
  if (m_scratchView != nullptr) m_scratchView->Release();
  m_corners.reset();
  m_indices.reset();
  m_scratch.reset();
}

void CBakeEdgeDilation::CreateScratch() {
  CDspMain* display = CDspMain::Get();
  // Without a display the view stays null, which is what makes BeginScratch try again later.
  if (display == nullptr) return;
  m_scratch = std::make_unique<CDspRendertargetTexture>(m_size, m_size, 0, false, false);
  m_scratchView = display->CreateTextureView(m_scratch.get(), 64, nullptr, 1);
  display->GetVertexDeclarationForFormat(8, 8, &m_declaration);
}

bool CBakeEdgeDilation::BeginScratch() {
  // A terrain made before the display gets its scratch target with the first bake.
  if (m_scratchView == nullptr) CreateScratch();
  return m_scratchView != nullptr && m_scratchView->Begin(1, false, true);
}

void CBakeEdgeDilation::SetActive(bool on) {
  if (on == m_active) return;
  if (!on) {
    Flush();
    m_active = false;
    return;
  }
  // If the view cannot begin, this stays false, so a later call with true tries again.
  m_active = BeginScratch();
}

bool CBakeEdgeDilation::QueueAndFlush(CDspView* target, const float source[4], const float target4[4]) {
  if (!m_active) return false;
  // There is one target for the whole queue, so the region is flushed at once, before a call can
  // name another page.
  m_target = target;
  CDilationRegion region;
  std::memcpy(region.source, source, sizeof(region.source));
  std::memcpy(region.target, target4, sizeof(region.target));
  m_queue.push_back(region);
  Flush();
  m_active = BeginScratch();
  // Tells whether the scratch is open for the next patch, not whether the copy was drawn: a target
  // that could not begin does not show here.
  return m_active;
}

void CBakeEdgeDilation::BuildCorners(const CDilationRegion& region, float h, float out[kCorners][4]) {
  const float sx = region.source[0], sy = region.source[1];
  const float x1s = sx + region.source[2], y1s = sy + region.source[3];
  const float tx = region.target[0], ty = region.target[1];
  const float X1 = tx + region.target[2], Y1 = ty + region.target[3];
  // S is the centre of the first texel, E the centre of the last and O half a texel before that.
  // With a size of 1024, x = 32 and a width of 100, sx is 32.5 / 1024, x1s 132.5, uE 131.5 and uO
  // 131. The outer corners repeat these values, which stretches the edge texels over the border.
  const float uS = sx, vS = sy, uE = x1s - 2 * h, vE = y1s - 2 * h, uO = x1s - 3 * h, vO = y1s - 3 * h;
  const float corners[kCorners][4] = {
      {sx, sy, uS, vS}, {x1s, sy, uE, vS}, {sx, y1s, uS, vE}, {x1s, y1s, uE, vE},
      {tx, ty, uS, vS}, {sx, ty, uS, vS},  {x1s, ty, uE, vS}, {X1, ty, uO, vS},
      {X1, sy, uO, vS}, {X1, y1s, uO, vE}, {X1, Y1, uO, vO},  {x1s, Y1, uE, vO},
      {sx, Y1, uS, vO}, {tx, Y1, uS, vO},  {tx, y1s, uS, vE}, {tx, sy, uS, vS},
  };
  for (uint32_t i = 0; i < kCorners; ++i) {
    // Takes the half texel off again and maps 0..1 to clip space, with y pointing up: pixel 32 of
    // 1024 gives x = -0.9375 and y = 0.9375. Where the border was cut off at column or row 0,
    // target and source corners coincide and those quads have no area.
    out[i][0] = (corners[i][0] - h) * 2.0f - 1.0f;
    out[i][1] = 1.0f - (corners[i][1] - h) * 2.0f;
    out[i][2] = corners[i][2];
    out[i][3] = corners[i][3];
  }
}

void CBakeEdgeDilation::Flush() {
  // The scratch must be closed before it is read as a texture below. This comes before the test
  // for an empty queue, so that SetActive(false) closes it even with nothing to copy.
  if (m_scratchView != nullptr && m_scratchView->IsActive()) m_scratchView->End(nullptr, true);
  if (m_queue.empty()) return;
  if (m_target == nullptr || !m_target->Begin(1, false, true)) {
    // Without this the regions would stay queued and be drawn into whatever target the next call
    // names.
    m_queue.clear();
    return;
  }
  CDspView& view = *m_target;
  view.SetVertexDeclaration(m_declaration);
  view.SetVertexBuffer(0, m_corners->GetHandle(), 0, m_corners->GetStride());
  view.SetIndexBuffer(m_indices->GetHandle());
  m_vertexShader->Select(0);
  CDspPixelShaderSelect select(m_pixelShader.get(), 0, nullptr);
  const int32_t* prow = m_pixelShader->GetCurrentRow();
  const int sampler = prow != nullptr ? prow[0] : -1;
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get(); rs != nullptr && sampler >= 0) {
    rs->SetTexture(sampler, m_scratch.get());
    rs->SetFilter(sampler, 1);
    rs->SetAddressMode(sampler, 1);
  }
  const int32_t* vrow = m_vertexShader->GetCurrentRow();
  const int first = vrow != nullptr ? vrow[0] : -1;
  const float h = 0.5f / float(m_size);
  for (const CDilationRegion& region : m_queue) {
    // Pixels of the page; a border at its edge never reaches outside it.
    const int x0 = int(region.target[0] * 1024.0f), y0 = int(region.target[1] * 1024.0f);
    // The half texel in the corner is lost in the conversion: 29.5 becomes 29, and a width of 106
    // ends the scissor at 135. It keeps the quads off neighbouring rectangles.
    const int x1 = x0 + int(region.target[2] * 1024.0f), y1 = y0 + int(region.target[3] * 1024.0f);
    view.SetScissorRect(std::clamp(x0, 0, 1024), std::clamp(y0, 0, 1024), std::clamp(x1, 0, 1024),
                        std::clamp(y1, 0, 1024));
    float corners[kCorners][4];
    BuildCorners(region, h, corners);
    // Each corner's four floats fill one constant register, so the 16 corners take the registers
    // from first to first + 15.
    if (first >= 0)
      if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get())
        vs->SetConstants(&corners[0][0], uint32_t(first), kCorners);
    // 54 indices make 18 triangles, two for each of the nine quads.
    view.DrawIndexed(kCorners, kIndices / 3, 0, 0, 0, 0);
  }
  m_queue.clear();
  view.End(nullptr, true);
}

}  // namespace PatchGround
