/*
 * Steps a black quad's opacity through a small state machine and draws it over the picture. Update
 * turns the state and the time spent in it into an alpha, which Draw hands to the material on its
 * next call. Fading in leads to opaque and fading out to idle, but nothing here leaves opaque or
 * idle: outside code writes the public state, durations and elapsed time.
 */
#include "game/client/CFadeQuad.h"

#include <algorithm>
#include <cstring>

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspStandardMaterials.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspView.h"
#include "engine/display/dx9/CDspRenderStateDX9.h"
#include "engine/display/dx9/CDspVertexStateDX9.h"

namespace Client {

const uint16_t CFadeQuad::kIndices[6] = {0, 1, 2, 2, 1, 3};
const float CFadeQuad::kPositions[4][3] = {
    {-1.01f, -1.01f, 0.0f}, {1.01f, -1.01f, 0.0f}, {-1.01f, 1.01f, 0.0f}, {1.01f, 1.01f, 0.0f}};

CFadeQuad::CFadeQuad() { SetAlpha(0.0f); }

CFadeQuad::~CFadeQuad() = default;

void CFadeQuad::Update(float seconds) {
  SetAlpha(0.0f);
  if (m_state == kFadingIn) {
    // Alpha rises with the black, so the picture vanishes: 0.5 s into a 2 s fade gives 0.25. A
    // zero duration skips the division and turns opaque at once.
    SetAlpha(m_fadeInDuration > 0.0f ? std::clamp(m_elapsed / m_fadeInDuration, 0.0f, 1.0f) : 1.0f);
    if (!(m_fadeInDuration > m_elapsed)) {
      m_state = kOpaque;
      // The new state's clock starts with this frame's time, so the addition at the end must be
      // skipped.
      m_elapsed = seconds;
      return;
    }
  } else if (m_state == kOpaque) {
    SetAlpha(1.0f);
  } else if (m_state == kFadingOut) {
    // Negative during the delay, where the clamp holds alpha at 1. With delay 1, duration 2 and
    // elapsed 2, alpha is 0.5.
    const float into = m_elapsed - m_fadeOutDelay;
    SetAlpha(m_fadeOutDuration > 0.0f ? std::clamp(1.0f - into / m_fadeOutDuration, 0.0f, 1.0f)
                                      : (into < 0.0f ? 1.0f : 0.0f));
    if (m_fadeOutDuration < into) {
      m_state = kIdle;
      m_elapsed = seconds;
      return;
    }
  }
  m_elapsed += seconds;
}

void CFadeQuad::Draw(CDspView* view) {
  if (m_state == kIdle || !view) return;
  ++m_draws;
  // GPU objects are built once, at the first draw that is not idle.
  if (!m_vertices) {
    m_vertices = std::make_unique<CDspSimpleVertices>(4, 0);
    void* data = nullptr;
    if (m_vertices->Lock(&data) && data) {
      std::memcpy(data, kPositions, sizeof(kPositions));
      m_vertices->Unlock();
    }
    m_indices = std::make_unique<CDspStdIndices>(6, 0);
    if (m_indices->Lock(&data) && data) {
      std::memcpy(data, kIndices, sizeof(kIndices));
      m_indices->Unlock();
    }
    if (CDspMain* display = CDspMain::Get())
      display->GetVertexDeclarationForFormat(DspVertexFormat::kSimple, DspVertexFormat::kSimple,
                                             &m_declaration);
    m_material = std::make_unique<CDspMonoColorMaterial>(m_colour, m_alpha);
  }
  m_material->SetColor(m_colour);
  m_material->SetAlpha(m_alpha);
  // Screen space: the corners are clip-space positions, so world and view-projection are identities.
  static const float kIdentity[7][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0},
                                        {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // Seven registers: three rows of world matrix, then four of view-projection.
  if (CDspVertexStateDX9* vs = CDspVertexStateDX9::Get()) vs->SetConstants(&kIdentity[0][0], 0, 7);
  view->SetConstantsDirty();
  view->SetVertexDeclaration(m_declaration);
  view->SetVertexBuffer(0, m_vertices->GetHandle(), 0, m_vertices->GetStride());
  view->SetIndexBuffer(m_indices->GetHandle());
  m_material->Apply(view, nullptr, nullptr);
  if (CDspRenderStateDX9* rs = CDspRenderStateDX9::Get()) rs->SetCullMode(0);
  view->DrawIndexed(4, 2, 0, 0, 0, 0);
  m_material->EndPasses(view->GetPass(), false);
}

}  // namespace Client
