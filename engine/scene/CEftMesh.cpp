/*
 * Gathers the vertex streams of one effect mesh under a single vertex declaration and withholds
 * the indices while the mesh cannot be drawn. SetStream and SetVertexStack fill the slots that
 * GetVertices hands out; neither touches the declaration, so BuildDeclaration has to run after
 * them. GetIndices then tests the declaration handle and, when there is a stack, the ready flag.
 */
#include "engine/scene/CEftMesh.h"

#include "engine/display/CDspVertices.h"
#include "engine/scene/CDspVertexStackVertices.h"

CEftMesh::CEftMesh(uint32_t primitiveValue, uint32_t streamCount)
    : CDspMesh(2 * primitiveValue, streamCount, primitiveValue), m_libraryStreams(streamCount) {}

CEftMesh::~CEftMesh() { delete m_vertexStack; }

CDspIndices* CEftMesh::GetIndices() const {
  if (m_declaration < 0 || (m_vertexStack && !m_stackReady)) return nullptr;
  return m_indices;
}

int CEftMesh::GetStreams(uint32_t, uint32_t* streamCount) {
  if (streamCount) *streamCount = m_streamCount;
  return m_declaration;
}

void CEftMesh::SetStream(uint32_t index, CDspVertices* vertices) {
  if (index >= m_libraryStreams || index >= kMaxLibraryStreams) return;
  m_streams[index] = vertices;
  m_slots[index] = vertices;
}

void CEftMesh::SetVertexStack(CDspVertexStackVertices* stack) {
  delete m_vertexStack;
  m_vertexStack = stack;
  if (m_libraryStreams < 5) m_slots[m_libraryStreams] = stack;
  m_streamCount = m_libraryStreams + (stack ? 1 : 0);
}

bool CEftMesh::BuildDeclaration() {
  m_declaration = -1;
  m_elementCount = 0;
  if (m_libraryStreams > kMaxLibraryStreams) return false;
  for (uint32_t s = 0; s < m_libraryStreams; ++s) {
    const auto* custom = dynamic_cast<const CDspCustomVertices*>(m_streams[s]);
    if (!custom) return false;
    for (const CDspVertexElement& element : custom->GetElements()) {
      if (m_elementCount >= kMaxDeclarationElements) return false;
      m_elements[m_elementCount] = element;
      // The element's own stream number is replaced by the slot it is bound to. With two library
      // streams the elements carry 0 and 1, and the stack's element below carries 2, the slot
      // SetVertexStack filled.
      m_elements[m_elementCount++].stream = s;
    }
  }
  if (m_vertexStack) {
    if (m_elementCount >= kMaxDeclarationElements) return false;
    m_elements[m_elementCount++] = {m_libraryStreams, 0, 16, 3, 0, 0};
  }
  CDspMain* display = CDspMain::Get();
  int handle = -1;
  if (!display || m_elementCount == 0 ||
      !display->GetVertexDeclarationForElements(m_elements, m_elementCount, &handle))
    return false;
  m_declaration = handle;
  return m_declaration >= 0;
}
