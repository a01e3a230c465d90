/*
 * Serialises the entries through a little-endian CFmtBytes in the order given, without sorting
 * them or dropping repeated paths.
 */
#include "tools/formats/CFmtChecksumListWriter.h"

#include "tools/formats/CFmtBytes.h"

std::string CFmtChecksumListWriter::Write(const std::vector<std::pair<std::string, uint32_t>>& entries) {
  CFmtBytes out;
  out.U8(0);
  out.U32(static_cast<uint32_t>(entries.size()));
  for (const auto& [path, checksum] : entries) {
    out.String(path);
    out.U32(checksum);
  }
  return std::move(out.Bytes());
}
