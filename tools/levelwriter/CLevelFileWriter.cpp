/*
 * Joins the already written parts of a level into one file and converts entity records between
 * versions. parts.version describes the current layout of parts.entities, so the two must change
 * together: TakeEntityFile sets both, SetVersion may then convert both, and Write comes last.
 */
#include "tools/levelwriter/CLevelFileWriter.h"

#include <cstddef>

namespace CLevelFileWriter {

std::vector<uint8_t> Write(const CLevelFileParts& parts) {
  std::vector<uint8_t> out;
  out.reserve(1 + parts.visual.size() + parts.entities.size() + parts.logic.size());
  out.push_back(parts.version);
  out.insert(out.end(), parts.visual.begin(), parts.visual.end());
  out.insert(out.end(), parts.entities.begin(), parts.entities.end());
  if (parts.version >= 1) out.insert(out.end(), parts.logic.begin(), parts.logic.end());
  return out;
}

bool TakeEntityFile(const std::vector<uint8_t>& entityFile, CLevelFileParts& parts) {
  if (entityFile.empty()) return false;
  parts.version = entityFile[0];
  parts.entities.assign(entityFile.begin() + 1, entityFile.end());
  return true;
}

bool SetVersion(CLevelFileParts& parts, uint8_t version) {
  // Description id, placement, visual id, second value, variant mask; then the flag byte from version 2.
  constexpr size_t kRecord = 4 + 12 * 4 + 3 * 4;
  const std::vector<uint8_t>& in = parts.entities;
  auto u32 = [&in](size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
           uint32_t(in[at + 3]) << 24;
  };
  if (in.size() < 4) return false;
  const uint64_t count = u32(0);
  // A record takes 64 bytes, or 65 with the flag byte.
  const size_t from = kRecord + (parts.version >= 2 ? 1 : 0);
  // Dividing the space left, rather than multiplying the count, keeps a huge count from
  // overflowing.
  if (count > (in.size() - 4) / from) return false;
  const size_t states = 4 + size_t(count) * from;
  // After the records there must be a 4-byte state size and exactly that many bytes. The first
  // test keeps u32 inside the buffer.
  if (in.size() - states < 4 || in.size() - states - 4 != u32(states)) return false;
  std::vector<uint8_t> out(in.begin(), in.begin() + 4);
  for (size_t i = 0; i < count; ++i) {
    const auto record = in.begin() + std::ptrdiff_t(4 + i * from);
    out.insert(out.end(), record, record + kRecord);
    if (version >= 2) out.push_back(parts.version >= 2 ? record[kRecord] : 0);
  }
  out.insert(out.end(), in.begin() + std::ptrdiff_t(states), in.end());
  // in refers to parts.entities, so the replacement waits until the last byte has been copied. One
  // version 2 record with no states shrinks from 73 to 72 bytes at version 1.
  parts.entities = std::move(out);
  parts.version = version;
  return true;
}

}  // namespace CLevelFileWriter
