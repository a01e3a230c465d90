/*
 * Boxes are entered cell by cell into hash buckets, whose items chain through a fixed pool by
 * 16-bit index. The order of use is init() once, then for each round clear(), the addItem() calls
 * and the queries. An id is stored once per cell it touches, so queryItems() has to drop the
 * repeats. Different cells can share a bucket, which is why lookups compare the stored cell
 * coordinates too.
 */
#include "engine/physics/navigation/crowd/CNavProximityGrid.h"

#include <algorithm>
#include <cmath>

#include "DetourCommon.h"

namespace Navigation::Crowd {

namespace {
// Ends a chain and marks an empty bucket, so it can never be a pool index.
constexpr unsigned short kEmpty = 0xFFFF;

unsigned int HashCell(int x, int y, size_t bucketCount) {
  // The mask stands in for a modulo and works only because init() makes the bucket count a power
  // of two.
  const unsigned int h =
      (static_cast<unsigned int>(x) * 73856093u) ^ (static_cast<unsigned int>(y) * 19349663u);
  return h & static_cast<unsigned int>(bucketCount - 1);
}
}  // namespace

bool dtProximityGrid::init(int poolSize, float cellSize) {
  // The upper limit keeps pool indices below kEmpty; the negated comparison also refuses a NaN
  // cell size.
  if (poolSize <= 0 || poolSize >= kEmpty || !(cellSize > 0)) return false;
  m_cellSize = cellSize;
  m_invCellSize = 1.0f / cellSize;
  m_buckets.assign(dtNextPow2(static_cast<unsigned int>(poolSize)), kEmpty);
  m_pool.assign(poolSize, Item{0, 0, 0, kEmpty});
  m_poolHead = 0;
  return true;
}

void dtProximityGrid::clear() {
  // Old pool items need no wiping: no bucket leads to them, and they are overwritten as m_poolHead
  // climbs again.
  std::fill(m_buckets.begin(), m_buckets.end(), kEmpty);
  m_poolHead = 0;
}

int dtProximityGrid::cellOf(float v) const {
  // Cells are 16-bit; the level fits many times over, and clamping keeps odd input harmless.
  const float c = std::floor(v * m_invCellSize);
  // Rounding down matters below zero: with cells of 2, v = -0.5 belongs to cell -1, where a bare
  // cast would put it in cell 0.
  return static_cast<int>(std::clamp(c, -32768.0f, 32767.0f));
}

void dtProximityGrid::addItem(unsigned short id, float minx, float miny, float maxx, float maxy) {
  if (m_buckets.empty()) return;
  const int x0 = cellOf(minx), y0 = cellOf(miny), x1 = cellOf(maxx), y1 = cellOf(maxy);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (m_poolHead >= static_cast<int>(m_pool.size())) return;
      const unsigned int h = HashCell(x, y, m_buckets.size());
      const unsigned short idx = static_cast<unsigned short>(m_poolHead++);
      // The item takes the old chain head as its next before the bucket is pointed at it.
      m_pool[idx] = Item{id, static_cast<short>(x), static_cast<short>(y), m_buckets[h]};
      m_buckets[h] = idx;
    }
  }
}

int dtProximityGrid::queryItems(float minx, float miny, float maxx, float maxy, unsigned short* ids,
                                int maxIds) const {
  if (m_buckets.empty()) return 0;
  const int x0 = cellOf(minx), y0 = cellOf(miny), x1 = cellOf(maxx), y1 = cellOf(maxy);
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      for (unsigned short idx = m_buckets[HashCell(x, y, m_buckets.size())]; idx != kEmpty;
           idx = m_pool[idx].next) {
        const Item& item = m_pool[idx];
        if (item.x != x || item.y != y) continue;
        if (std::find(ids, ids + n, item.id) != ids + n) continue;
        // Comes after the duplicate test, so a full buffer ends the query only when another
        // distinct id turns up.
        if (n >= maxIds) return n;
        ids[n++] = item.id;
      }
    }
  }
  return n;
}

int dtProximityGrid::getItemCountAt(int x, int y) const {
  if (m_buckets.empty()) return 0;
  int n = 0;
  for (unsigned short idx = m_buckets[HashCell(x, y, m_buckets.size())]; idx != kEmpty;
       idx = m_pool[idx].next)
    if (m_pool[idx].x == x && m_pool[idx].y == y) ++n;
  return n;
}

}  // namespace Navigation::Crowd
