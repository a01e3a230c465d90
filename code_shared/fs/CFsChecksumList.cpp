/*
 * Loads a checksum list from a stream and compares it with the data files. The map filled by
 * ReadChecksumList is what VerifyFileChecksums walks, calling FileChecksum for each file that
 * exists. FileChecksum feeds the contents through one running sum in pieces, so its buffer stays
 * at 1 MiB or less.
 */
#include "code_shared/fs/CFsChecksumList.h"

#include <algorithm>

#include "code_shared/base/CBaseChecksum32.h"
#include "code_shared/fs/CFsFileInput.h"
#include "code_shared/fs/CFsFileSystem.h"

namespace {
// The smallest entry: an empty path (its length) and the checksum.
constexpr uint64_t kEntryBytes = 8;
constexpr uint32_t kChecksumReadChunk = 1u << 20;
}  // namespace

bool ReadChecksumList(CBaseStreamIn& stream, CFsChecksumMap& out) {
  out.clear();
  uint8_t unused = 0;
  uint32_t count = 0;
  stream >> unused >> count;
  // Bounds the count before looping. The product needs 64 bits: 0x20000000 * 8 would wrap to 0 in
  // 32.
  if (!stream.HasFailed() && static_cast<uint64_t>(count) * kEntryBytes <= stream.Remaining()) {
    for (uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
      std::string path;
      uint32_t checksum = 0;
      stream >> path >> checksum;
      if (!stream.HasFailed()) out[path] = checksum;
    }
    if (!stream.HasFailed()) return true;
  }
  out.clear();
  stream.MarkFailed();
  return false;
}

CFsChecksumMap ReadChecksumList(CBaseStreamIn& stream) {
  CFsChecksumMap out;
  ReadChecksumList(stream, out);
  return out;
}

bool VerifyFileChecksums(const CFsChecksumMap& checksums, std::vector<std::string>& mismatches) {
  bool ok = true;
  for (const auto& [listed, checksum] : checksums) {
    std::string path = listed;
    // At most one of each is removed, backslash first: "\/a" becomes "a", but "/\a" becomes "\a".
    if (!path.empty() && path.front() == '\\') path.erase(0, 1);
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    // Existence is tested first because FileChecksum treats a missing file as fatal.
    if (!CFsFileSystem::Instance().FileExists(path) || FileChecksum(path) != checksum) {
      mismatches.push_back(path);
      ok = false;
    }
  }
  return ok;
}

uint32_t FileChecksum(const std::string& path) {
  CFsFileInput in(path, 0);
  CBaseChecksum32 sum;
  std::vector<uint8_t> buffer(std::min<uint32_t>(in.GetWindowSize(), kChecksumReadChunk));
  uint32_t left = in.IsOpen() ? in.GetWindowSize() : 0;
  while (left > 0) {
    const uint32_t n = std::min(left, kChecksumReadChunk);
    if (!in.Read(buffer.data(), n)) break;
    sum.Write(buffer.data(), n);
    left -= n;
  }
  return sum.GetValue();
}
