/*
 * Packs skinning data into byte vectors in host byte order, with each 32-bit count written ahead
 * of the items it counts. Indices and weights go out as given, so callers must have checked them.
 */
#include "tools/scenewriter/CSkinningChunkWriter.h"

#include <cstring>

namespace skinning_writer_detail {

template <typename T>
void Append(std::vector<uint8_t>& out, const T& v) {
  const size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &v, sizeof(T));  // little-endian hosts only, as every tool here
}

}  // namespace skinning_writer_detail

std::vector<uint8_t> WriteJointMapChunk(const std::vector<std::vector<uint16_t>>& lists) {
  using skinning_writer_detail::Append;
  std::vector<uint8_t> out;
  Append(out, uint32_t(lists.size()));
  for (const auto& list : lists) {
    Append(out, uint32_t(list.size()));
    // Entries take two bytes with no padding: a list of three fills 4 + 6 bytes, so the next count
    // may start unaligned.
    for (uint16_t j : list) Append(out, j);
  }
  return out;
}

std::vector<uint8_t> WriteSkinInfoChunk(const std::vector<SkinVertexRecord>& vertices, uint32_t version) {
  using skinning_writer_detail::Append;
  std::vector<uint8_t> out;
  Append(out, version);
  Append(out, uint32_t(vertices.size()));
  for (const SkinVertexRecord& v : vertices) Append(out, v);
  return out;
}
