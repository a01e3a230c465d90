/*
 * Lays a tree of chunks out as one file: a 20-byte header, the data of every chunk, then a table
 * of 32-byte entries. Write first flattens the tree, which fixes each entry's index, then places
 * the data and fills in the header and table, since both need the offsets found on the way.
 */
#include "tools/scenewriter/CChunkFileWriter.h"

#include <algorithm>
#include <cstring>

#include "code_shared/base/CBaseChecksum32.h"

namespace chunk_writer_detail {

uint32_t NameCrc(const std::string& name) { return CBaseChecksum32::Update(0, name.data(), name.size()); }

// Overwrites four bytes in place, low byte first; the vector must already reach at + 4.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::memcpy(out.data() + at, b, 4);
}

}  // namespace chunk_writer_detail

// The child is held by pointer, so the returned reference stays valid when more children are
// added.
CChunkFileWriter::Chunk& CChunkFileWriter::Chunk::Add(std::string childName, std::vector<uint8_t> childData,
                                                      uint32_t childQuality) {
  auto c = std::make_unique<Chunk>();
  c->name = std::move(childName);
  c->data = std::move(childData);
  c->quality = childQuality;
  children.push_back(std::move(c));
  return *children.back();
}

std::vector<uint8_t> CChunkFileWriter::Write() const {
  using namespace chunk_writer_detail;
  struct Placed {
    const Chunk* chunk;
    uint32_t parent, firstChild, childCount, dataOffset;
  };
  // Breadth first: each entry's children get contiguous indices after it.
  std::vector<Placed> order{{&m_root, 0, 0, 0, 0}};
  // The vector grows inside the loop, so entries are reached by index and not by a kept reference.
  // With two children under the root, these get indices 1 and 2, and the first one's own children
  // start at 3.
  for (size_t i = 0; i < order.size(); ++i) {
    std::vector<const Chunk*> kids;
    for (const auto& c : order[i].chunk->children) kids.push_back(c.get());
    std::stable_sort(kids.begin(), kids.end(),
                     [](const Chunk* a, const Chunk* b) { return NameCrc(a->name) < NameCrc(b->name); });
    order[i].firstChild = kids.empty() ? 0 : uint32_t(order.size());
    order[i].childCount = uint32_t(kids.size());
    for (const Chunk* k : kids) order.push_back({k, uint32_t(i), 0, 0, 0});
  }
  std::vector<uint8_t> out(20, 0);
  for (Placed& p : order) {
    p.dataOffset = uint32_t(out.size());
    out.insert(out.end(), p.chunk->data.begin(), p.chunk->data.end());
  }
  const uint32_t tableOffset = uint32_t(out.size());
  out.resize(out.size() + 32 * order.size(), 0);
  PutU32(out, 0, 0x636e6b66);
  PutU32(out, 4, 1);
  PutU32(out, 8, tableOffset);
  PutU32(out, 16, uint32_t(order.size()));
  for (size_t i = 0; i < order.size(); ++i) {
    const Placed& p = order[i];
    const size_t at = tableOffset + 32 * i;
    // The root's name is not stored; its entry has 0 here.
    PutU32(out, at, i == 0 ? 0 : NameCrc(p.chunk->name));
    PutU32(out, at + 8, p.dataOffset);
    PutU32(out, at + 12, uint32_t(p.chunk->data.size()));
    PutU32(out, at + 16, p.parent);
    PutU32(out, at + 20, p.firstChild);
    PutU32(out, at + 24, p.childCount);
    // Only the low three bits are kept, so a quality of 9 is stored as 1.
    PutU32(out, at + 28, p.chunk->quality & 7);
  }
  return out;
}
