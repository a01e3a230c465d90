// What a caller implements to walk the shapes of a layout (debug drawing, navigation building). Every
// call gets the shape's material index and its local pose first.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

class CPskShapeVisitor {
 public:
  virtual void VisitBox(uint16_t material, const CMatMatrix43& pose, const CMatVector3& halfExtents) = 0;
  virtual void VisitSphere(uint16_t material, const CMatMatrix43& pose, float radius) = 0;
  virtual void VisitCapsule(uint16_t material, const CMatMatrix43& pose, float radius, float height) = 0;
  // heights: rows x columns world heights, row by row (row i, column j at i * columns + j); sample (i, j)
  // lies at (i * size.x / (rows - 1), height, j * size.z / (columns - 1)) in the shape's frame.
  // size.y is the height scale.
  virtual void VisitHeightField(uint16_t material, const CMatMatrix43& pose,
                                const std::vector<float>& heights, const CMatVector3& size, uint32_t rows,
                                uint32_t columns) = 0;
  virtual void VisitTriangleMesh(uint16_t material, const CMatMatrix43& pose,
                                 const std::vector<CMatVector3>& vertices,
                                 const std::vector<int32_t>& indices) = 0;
  virtual ~CPskShapeVisitor() = default;
};
