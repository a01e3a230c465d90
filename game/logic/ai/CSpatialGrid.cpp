/*
 * Sorts keyed positions into square ground cells so that a radius search reads only nearby cells.
 * Insert gives a cell one of 256 buckets on its first entry, and m_cellTable maps cells to
 * buckets, with -1 for none. Query and IsEmptyAround share Gather, which takes the cells from
 * CollectCells and filters their entries by true distance. Both scratch lists are overwritten by
 * the next search, and Resize or Clear drops all entries.
 */
#include "game/logic/ai/CSpatialGrid.h"

#include <algorithm>
#include <cmath>

namespace Logic::BK {

namespace {
// A cell table beyond this would be a bounds mistake, not a level: such a grid holds nothing.
constexpr int64_t kMaxCells = int64_t(1) << 24;
}  // namespace

CSpatialGrid::CSpatialGrid(Navigation::CNavMesh& mesh, float cellSize)
    : m_min(mesh.GetMinXZ()), m_max(mesh.GetMaxXZ()), m_cellSize(cellSize) {
  Resize();
}

CSpatialGrid::CSpatialGrid(const CMatVector2& min, const CMatVector2& max)
    : m_min(min), m_max(max), m_cellSize(80.0f) {
  Resize();
}

// Rounds up so that the last partial cell is covered: a width of 200 with cells of 80 gives 3
// columns. The product is checked in double before the casts, so huge bounds cannot overflow an
// int. Invalid bounds or cell size leave a grid with no cells, where inserts fail and searches
// find nothing.
void CSpatialGrid::Resize() {
  m_columns = m_rows = 0;
  const double w = double(m_max.x) - m_min.x, h = double(m_max.y) - m_min.y;
  if (m_cellSize > 0 && w >= 0 && h >= 0) {
    // A flat box (an empty mesh) still has its one row and column: its edge positions are inside.
    const double columns = std::max(1.0, std::ceil(w / m_cellSize)),
                 rows = std::max(1.0, std::ceil(h / m_cellSize));
    if (columns * rows <= double(kMaxCells)) {
      m_columns = static_cast<int>(columns);
      m_rows = static_cast<int>(rows);
    }
  }
  m_cellCount = m_columns * m_rows;
  m_cellTable.assign(m_cellCount, -1);
  Clear();
}

void CSpatialGrid::Clear() {
  std::fill(m_cellTable.begin(), m_cellTable.end(), int16_t(-1));
  for (int i = 0; i < m_bucketsInUse; ++i) m_buckets[i].clear();  // storage stays for the next fill
  m_bucketsInUse = 0;
}

bool CSpatialGrid::CellOf(const CMatVector3& p, int& column, int& row) const {
  if (m_cellCount == 0) return false;
  // Written as a negated test so that a NaN coordinate is rejected as well. The y of the bounds
  // holds the world's z.
  if (!(p.x >= m_min.x && p.x <= m_max.x && p.z >= m_min.y && p.z <= m_max.y)) return false;
  const float inv = 1.0f / m_cellSize;
  // The upper edge belongs to the last cell: at 160 in a grid 160 wide, the floor gives 2 and is
  // pulled back to column 1.
  column = std::min(static_cast<int>(std::floor((p.x - m_min.x) * inv)), m_columns - 1);
  row = std::min(static_cast<int>(std::floor((p.z - m_min.y) * inv)), m_rows - 1);
  return true;
}

bool CSpatialGrid::Insert(int key, const CMatVector3& position) {
  int column = 0, row = 0;
  if (!CellOf(position, column, row)) return false;
  // A reference, so assigning the bucket below also updates the table. Once all buckets are taken,
  // cells that already own one still accept entries. A repeated key is stored again, not replaced.
  int16_t& bucket = m_cellTable[static_cast<size_t>(row) * m_columns + column];
  if (bucket == -1) {
    if (m_bucketsInUse >= kBucketCount) return false;  // every bucket holds another cell
    bucket = static_cast<int16_t>(m_bucketsInUse++);
  }
  Navigation::CNavPoint entry;
  entry.SetKey(key);
  entry.position = position;
  m_buckets[bucket].push_back(entry);
  return true;
}

void CSpatialGrid::CollectCells(int column, int row, float radius) {
  m_scratchCells.clear();
  if (!(radius >= 0)) return;
  const double reach = std::ceil(double(radius) / m_cellSize);
  // Capping at the larger grid dimension keeps the cast in range for a huge radius and still
  // reaches every cell. Radius 100 with cells of 80 reaches 2 cells each way, at most 25 in all.
  const int n = static_cast<int>(std::min(reach, double(std::max(m_columns, m_rows))));
  for (int r = std::max(0, row - n); r <= std::min(m_rows - 1, row + n); ++r)
    for (int c = std::max(0, column - n); c <= std::min(m_columns - 1, column + n); ++c)
      m_scratchCells.push_back(r * m_columns + c);
}

// A centre outside the grid finds nothing, even when entries inside lie within the radius.
void CSpatialGrid::Gather(const CMatVector3& position, float radius, int excludedKey) {
  m_scratchEntries.clear();
  int column = 0, row = 0;
  if (!CellOf(position, column, row)) return;
  CollectCells(column, row, radius);
  for (int cell : m_scratchCells) {
    const int16_t bucket = m_cellTable[cell];
    if (bucket == -1) continue;
    for (const Navigation::CNavPoint& entry : m_buckets[bucket]) {
      if (entry.GetKey() == excludedKey) continue;
      if (CMatVector3::Distance(entry.position, position) < radius) m_scratchEntries.push_back(entry);
    }
  }
}

void CSpatialGrid::Query(const CMatVector3& position, float radius, std::vector<int>& keys, int excludedKey) {
  Gather(position, radius, excludedKey);
  for (const Navigation::CNavPoint& entry : m_scratchEntries) keys.push_back(entry.GetKey());
}

// Also true for a position outside the grid or a radius of 0, so true does not prove that the
// position is on the ground covered.
bool CSpatialGrid::IsEmptyAround(int excludedKey, const CMatVector3& position, float radius) {
  Gather(position, radius, excludedKey);
  return m_scratchEntries.empty();
}

int CSpatialGrid::GetBucketAt(const CMatVector3& position) const {
  int column = 0, row = 0;
  if (!CellOf(position, column, row)) return -1;
  return m_cellTable[static_cast<size_t>(row) * m_columns + column];
}

int CSpatialGrid::CountCellsAround(const CMatVector3& position, float radius) {
  int column = 0, row = 0;
  if (!CellOf(position, column, row)) return 0;
  CollectCells(column, row, radius);
  // Cells beyond the border are not counted: a radius of 80 with cells of 80 looks at 9 cells in
  // the interior but 4 in a corner.
  return static_cast<int>(m_scratchCells.size());
}

}  // namespace Logic::BK
