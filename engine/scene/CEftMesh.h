// The mesh of an effect render element: the library's vertex buffers and index buffer from the bridge's
// tables, and, for particle elements, a stream of per-particle vertices in the frame's dynamic buffer.
#pragma once

#include <cstdint>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspMesh.h"

class CDspVertexStackVertices;

class CEftMesh : public CDspMesh {
 public:
  static constexpr uint32_t kMaxLibraryStreams = 4;
  static constexpr uint32_t kMaxDeclarationElements = 20;

  CEftMesh(uint32_t primitiveValue, uint32_t streamCount);
  ~CEftMesh() override;

  CDspVertices* GetVertices(uint32_t index) const override { return index < 5 ? m_slots[index] : nullptr; }
  // None while the mesh cannot draw: no declaration, or no stack vertices this frame.
  CDspIndices* GetIndices() const override;
  int GetStreams(uint32_t format, uint32_t* streamCount) override;

  void SetStream(uint32_t index, CDspVertices* vertices);
  void SetIndices(CDspIndices* indices) { m_indices = indices; }
  // Adds the stack stream after the library's streams; the mesh owns it.
  void SetVertexStack(CDspVertexStackVertices* stack);
  // The elements of every stream, then the stack's; -1 when they are missing or more than 20.
  bool BuildDeclaration();
  void SetStackReady(bool ready) { m_stackReady = ready; }

  int GetDeclaration() const { return m_declaration; }
  uint32_t GetLibraryStreamCount() const { return m_libraryStreams; }
  CDspVertexStackVertices* GetVertexStack() const { return m_vertexStack; }
  uint32_t GetDeclarationElementCount() const { return m_elementCount; }
  const CDspVertexElement* GetDeclarationElements() const { return m_elements; }

 private:
  int m_declaration = -1;
  CDspVertices* m_slots[5] = {};
  CDspIndices* m_indices = nullptr;
  CDspVertices* m_streams[kMaxLibraryStreams] = {};
  uint32_t m_libraryStreams;
  CDspVertexStackVertices* m_vertexStack = nullptr;
  bool m_stackReady = false;
  CDspVertexElement m_elements[kMaxDeclarationElements] = {};
  uint32_t m_elementCount = 0;
};
