/*
 * Fills a small vertex buffer with two triangles that span the screen and registers their
 * declaration once, so that each later draw only has to bind the two and issue the call.
 */
#include "engine/display/CDspScreenQuad.h"

#include <cstring>

#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspVertices.h"

// Each row is x, y, z, u, v; the top left corner (-1, 1) carries texture coordinate (0, 0).
const float CDspScreenQuad::kVertices[kVertexCount][5] = {
    {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0},  {-1, -1, 0, 0, 1},
    {1, 1, 0, 1, 0},  {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1},
};

CDspScreenQuad::CDspScreenQuad() {
  if (CDspMain* display = CDspMain::Get())
    display->GetVertexDeclarationForFormat(kFormat, kFormat, &m_declaration);
  m_vertices = new CDspUVVertices(kVertexCount, 0);
  void* data = nullptr;
  if (m_vertices->Lock(&data)) {
    std::memcpy(data, kVertices, sizeof(kVertices));
    m_vertices->Unlock();
  }
}

CDspScreenQuad::~CDspScreenQuad() { delete m_vertices; }

void CDspScreenQuad::Draw(bool bind) {
  CDspMain* display = CDspMain::Get();
  if (!display) return;
  // Without bind, the stream and declaration must still be set from before.
  if (bind) {
    if (CDspBuffer* buffers = CDspBuffer::Get()) buffers->SetStreamSource(m_vertices->GetHandle(), 0, 0, 0);
    display->SetVertexDeclaration(m_declaration);
  }
  display->Draw(2, 0, 0);
}
