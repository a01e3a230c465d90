#include "engine/scene/CScnChunkTable.h"

#include <cstring>

#include "code_shared/base/CBaseChecksum32.h"

namespace scn_chunk_detail {

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // the files are little-endian, as is every platform we run on
}

// Each non-root entry belongs to exactly one child range, that of its parent, which lies before it: the
// table is a tree, so walks are linear and end.
bool LinksFormTree(const std::vector<CScnChunkEntry>& entries, size_t fileSize) {
  const uint64_t count = entries.size();
  for (uint32_t i = 0; i < count; ++i) {
    const CScnChunkEntry& e = entries[i];
    if (uint64_t(e.dataOffset) + e.dataSize > fileSize) return false;
    if (i != 0 && e.parent >= i) return false;
    if (e.childCount == 0) continue;
    if (e.firstChild <= i || uint64_t(e.firstChild) + e.childCount > count) return false;
    for (uint32_t c = e.firstChild; c < e.firstChild + e.childCount; ++c)
      if (entries[c].parent != i) return false;
  }
  // Every entry but the root is listed by its parent.
  std::vector<uint8_t> listed(entries.size(), 0);
  for (const CScnChunkEntry& e : entries)
    for (uint32_t c = 0; c < e.childCount; ++c) listed[e.firstChild + c] = 1;
  for (uint32_t i = 1; i < count; ++i)
    if (!listed[i]) return false;
  return true;
}

}  // namespace scn_chunk_detail

bool ReadChunkTable(const uint8_t* data, size_t size, CScnChunkTable& table) {
  using scn_chunk_detail::ReadU32;
  table = CScnChunkTable();
  table.data = data;
  table.size = size;
  if (!data || size < kScnChunkHeaderSize || ReadU32(data) != kScnChunkMagic) return false;
  table.version = ReadU32(data + 4);
  if (table.version != kScnChunkVersion) return false;
  table.tableOffset = ReadU32(data + 8);
  table.reserved = ReadU32(data + 12);
  table.entryCount = ReadU32(data + 16);
  // The count is checked against the bytes there before anything is allocated.
  if (table.tableOffset > size || table.entryCount > (size - table.tableOffset) / kScnChunkEntrySize)
    return false;
  std::vector<CScnChunkEntry> entries(table.entryCount);
  const uint8_t* p = data + table.tableOffset;
  for (CScnChunkEntry& e : entries) {
    uint32_t w[8];
    for (int k = 0; k < 8; ++k) w[k] = ReadU32(p + 4 * k);
    e = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
    p += kScnChunkEntrySize;
  }
  if (!scn_chunk_detail::LinksFormTree(entries, size)) return false;
  table.entries = std::move(entries);
  return true;
}

uint32_t ScnChunkNameCrc(std::string_view name) {
  return CBaseChecksum32::Update(0, name.data(), name.size());
}

uint32_t FindChunk(std::string_view path, const CScnChunkTable& table) {
  if (table.entries.empty()) return 0;
  uint32_t current = 0;
  size_t pos = 0;
  while (pos < path.size()) {
    const CScnChunkEntry& e = table.entries[current];
    if (e.childCount == 0) return 0;  // components remain below a leaf: not present
    const size_t slash = path.find('/', pos);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    const uint32_t crc = ScnChunkNameCrc(path.substr(pos, end - pos));
    // Lower bound, so that of same-name variants the first is found.
    uint32_t lo = e.firstChild, hi = e.firstChild + e.childCount;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (table.entries[mid].crc < crc)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == e.firstChild + e.childCount || table.entries[lo].crc != crc) return 0;
    current = lo;
    pos = end == path.size() ? end : end + 1;
  }
  return current;
}

bool CScnChunkIterator::Next() {
  const std::vector<CScnChunkEntry>& entries = m_table.entries;
  if (m_index >= entries.size()) {
    m_index = 0;
    return false;
  }
  if ((m_mode & kDescend) && entries[m_index].childCount != 0) {
    m_stack.push_back(m_index);
    m_index = entries[m_index].firstChild;
    return true;
  }
  for (;;) {
    const CScnChunkEntry& cur = entries[m_index];
    // Siblings only: the range of the current entry's parent (the root has none).
    uint32_t rangeEnd = m_index + 1;
    if (m_index != 0) rangeEnd = entries[cur.parent].firstChild + entries[cur.parent].childCount;
    if ((m_mode & kSameName) && m_index + 1 < rangeEnd && entries[m_index + 1].crc == cur.crc) {
      ++m_index;
      return true;
    }
    if (!m_stack.empty() || (m_mode & kTopLevel)) {
      uint32_t candidate = m_index + 1;
      if (!(m_mode & kSameName))
        while (candidate < rangeEnd && entries[candidate].crc == cur.crc) ++candidate;
      if (candidate < rangeEnd) {
        m_index = candidate;
        return true;
      }
    }
    if (m_stack.empty()) {
      m_index = 0;
      return false;
    }
    m_index = m_stack.back();
    m_stack.pop_back();
  }
}
