// The debug line store's buffers.
#include "engine/display/CUtlLineBuffer.h"

#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspVertexFormat.h"
#include "engine/display/CDspVertices.h"

// Creates both stores at full capacity and writes the index sequence once, so later drawing only
// has to supply vertices. If the index lock fails, construction carries on with the indices
// unwritten, and without a display the declaration stays -1.
CUtlLineBuffer::CUtlLineBuffer()
    : m_vertices(std::make_unique<CDspStdColoredVertices>(kCapacity, 0)),
      m_indices(std::make_unique<CDspBigIndices>(kCapacity, 0)) {
  void* data = nullptr;
  if (m_indices->Lock(&data) && data) {
    auto* indices = static_cast<uint32_t*>(data);
    for (uint32_t i = 0; i < kCapacity; ++i) indices[i] = i;
    m_indices->Unlock();
  }
  const uint32_t format = DspVertexFormat::kStdColored;
  if (CDspMain* display = CDspMain::Get()) display->GetVertexDeclaration(&format, &format, 1, &m_declaration);
}

// Defined here because destroying the unique_ptr members needs the complete buffer types, which
// the header only forward-declares.
CUtlLineBuffer::~CUtlLineBuffer() = default;
