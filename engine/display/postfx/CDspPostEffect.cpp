/*
 * Keeps the full-screen quad that post effects draw with: the constructor fills its vertex buffer
 * once, and DrawQuad reuses it for each pass.
 */
#include "engine/display/postfx/CDspPostEffect.h"

#include <cstring>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspMain.h"

// v grows downwards, as texture rows do.
const float CDspPostEffect::kQuadCorners[kQuadVertices][5] = {
    {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0},  {-1, -1, 0, 0, 1},
    {1, 1, 0, 1, 0},  {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1},
};

CDspPostEffect::CDspPostEffect(uint32_t creationFlags) : m_creationFlags(creationFlags) {
  // Flags 3 and 2 both contain the quad bit; without it m_quad stays null and DrawQuad does
  // nothing.
  if ((creationFlags & kOwnsQuad) == 0) return;
  if (CDspMain* display = CDspMain::Get())
    display->GetVertexDeclarationForFormat(kQuadFormat, kQuadFormat, &m_declaration);
  m_quad = new CDspUVVertices(kQuadVertices, 0);
  void* data = nullptr;
  if (m_quad->Lock(&data)) {
    std::memcpy(data, kQuadCorners, sizeof(kQuadCorners));
    m_quad->Unlock();
  }
}

CDspPostEffect::~CDspPostEffect() { delete m_quad; }

// With bind false, the declaration and stream must still be set from an earlier draw.
void CDspPostEffect::DrawQuad(bool bind) {
  CDspMain* display = CDspMain::Get();
  if (!m_quad || !display) return;
  if (bind) {
    display->SetVertexDeclaration(m_declaration);
    if (CDspBuffer* buffers = CDspBuffer::Get()) buffers->SetStreamSource(m_quad->GetHandle(), 0, 0, 0);
  }
  display->Draw(2, 0, 0);
}
