// A cooked triangle mesh of static level geometry: added to layouts as a mesh shape, and able to give its
// vertices, triangle indices and page bounds back.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatVector3.h"

class CPskTriangleMesh {
 public:
  virtual void Release() = 0;
  virtual uint32_t GetTriangleCount() = 0;
  virtual uint32_t GetVertexCount() = 0;
  virtual uint32_t GetPageCount() = 0;
  // The unit box from (-1, -1, -1) to (1, 1, 1) for a page at or beyond the count.
  virtual CMatBox GetPageBounds(uint32_t page) = 0;
  // Appends three indices per triangle.
  virtual void GetIndices(std::vector<int32_t>& out) = 0;
  virtual void GetVertices(std::vector<CMatVector3>& out) = 0;
  virtual ~CPskTriangleMesh() = default;
};
