// The full-screen quad of screen-space passes: six vertices of position and texture coordinates (two
// triangles, v growing downwards as texture rows do) and its registered vertex declaration.
#pragma once

#include <cstdint>

class CDspUVVertices;

class CDspScreenQuad {
 public:
  static constexpr uint32_t kFormat = 0x20001;
  static constexpr uint32_t kVertexCount = 6;
  static const float kVertices[kVertexCount][5];

  CDspScreenQuad();
  ~CDspScreenQuad();
  CDspScreenQuad(const CDspScreenQuad&) = delete;
  CDspScreenQuad& operator=(const CDspScreenQuad&) = delete;

  // With bind, sets the quad's buffer as stream 0 and its declaration first; then two triangles from
  // vertex 0.
  void Draw(bool bind);

  CDspUVVertices* GetVertices() const { return m_vertices; }
  int GetDeclaration() const { return m_declaration; }

 private:
  CDspUVVertices* m_vertices = nullptr;
  int m_declaration = -1;
};
