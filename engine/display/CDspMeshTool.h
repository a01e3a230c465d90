// Simplifies a mesh: works on copies of its vertex and index sets, which the caller takes when done.
#pragma once

#include <cstdint>
#include <memory>

class CDspIndices;
class CDspVertices;

class CDspMeshTool {
 public:
  CDspMeshTool(CDspIndices* indices, CDspVertices* vertices);
  virtual bool Simplify(float ratio) = 0;
  virtual ~CDspMeshTool();

  // A vertex set of the same kind and stride as the source, or null for a kind the tool cannot copy.
  static CDspVertices* CopyVertices(const CDspVertices& source);
  static CDspVertices* MakeVertices(uint32_t format, uint32_t count);
  // Replaces the working vertex set by an empty one of the source's kind with count vertices.
  void CreateVertices(uint32_t count);

  CDspVertices* GetVertices() const { return m_vertices.get(); }
  CDspIndices* GetIndices() const { return m_indices.get(); }
  // The working sets, handed to the caller.
  CDspVertices* TakeVertices() { return m_vertices.release(); }
  CDspIndices* TakeIndices() { return m_indices.release(); }

 protected:
  CDspIndices* m_sourceIndices;
  CDspVertices* m_sourceVertices;
  std::unique_ptr<CDspVertices> m_vertices;
  std::unique_ptr<CDspIndices> m_indices;
};
