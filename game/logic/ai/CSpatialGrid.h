// A uniform grid over the ground plane (x, z) that finds the (key, position) entries within a radius of
// a point without scanning them all. Refilled from scratch whenever its owner's objects move.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/physics/navigation/CNavMesh.h"

namespace Logic::BK {

class CSpatialGrid {
 public:
  static constexpr int kBucketCount = 256;

  // Over the navigation mesh's ground (which always contains the origin).
  CSpatialGrid(Navigation::CNavMesh& mesh, float cellSize);
  // Over explicit bounds with cells of 80 units.
  CSpatialGrid(const CMatVector2& min, const CMatVector2& max);

  void Resize();
  void Clear();
  // False when the position lies outside the grid, or when its cell would need a 257th bucket.
  bool Insert(int key, const CMatVector3& position);
  // Appends the keys of the entries strictly closer than radius (in 3-D) to position.
  void Query(const CMatVector3& position, float radius, std::vector<int>& keys, int excludedKey);
  bool IsEmptyAround(int excludedKey, const CMatVector3& position, float radius);

  int GetColumnCount() const { return m_columns; }
  int GetRowCount() const { return m_rows; }
  int GetCellCount() const { return m_cellCount; }
  float GetCellSize() const { return m_cellSize; }
  // The bucket holding the entries of the position's cell; -1 for an empty cell or outside the grid.
  int GetBucketAt(const CMatVector3& position) const;
  // How many cells a query of that radius around the position looks at.
  int CountCellsAround(const CMatVector3& position, float radius);

 private:
  bool CellOf(const CMatVector3& position, int& column, int& row) const;
  void CollectCells(int column, int row, float radius);
  void Gather(const CMatVector3& position, float radius, int excludedKey);

  CMatVector2 m_min;
  CMatVector2 m_max;
  int m_columns = 0;
  int m_rows = 0;
  int m_cellCount = 0;
  float m_cellSize;
  std::vector<Navigation::CNavPoint> m_buckets[kBucketCount];
  int m_bucketsInUse = 0;  // buckets only fill until the next Clear, so the used ones are 0 .. n-1
  std::vector<int16_t> m_cellTable;
  std::vector<int> m_scratchCells;
  std::vector<Navigation::CNavPoint> m_scratchEntries;
};

}  // namespace Logic::BK
