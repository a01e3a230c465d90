// The store behind debug line drawing: a list of lines, one coloured-vertex store and one index buffer
// holding 0, 1, 2, ... made once, so drawing debug lines never makes display resources per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatVector3.h"

class CDspBigIndices;
class CDspStdColoredVertices;

struct CUtlLine {
  CMatVector3 from;
  CMatVector3 to;
  uint32_t color = 0;
};

class CUtlLineBuffer {
 public:
  static constexpr uint32_t kCapacity = 500000;

  CUtlLineBuffer();
  virtual ~CUtlLineBuffer();
  CUtlLineBuffer(const CUtlLineBuffer&) = delete;
  CUtlLineBuffer& operator=(const CUtlLineBuffer&) = delete;

  std::vector<CUtlLine>& GetLines() { return m_lines; }
  CDspStdColoredVertices* GetVertices() const { return m_vertices.get(); }
  CDspBigIndices* GetIndices() const { return m_indices.get(); }
  int GetDeclaration() const { return m_declaration; }
  uint32_t GetValue() const { return m_value; }

 private:
  std::vector<CUtlLine> m_lines;
  std::unique_ptr<CDspStdColoredVertices> m_vertices;
  std::unique_ptr<CDspBigIndices> m_indices;
  int m_declaration = -1;
  uint32_t m_value = 8;
};
