/*
 * Loads an archive's directory into maps at construction and afterwards serves entry data from an
 * open file or a memory block. Both constructors go through ReadDirectory and ParseDirectory; if
 * that fails they drop source and directories together, so HasSource tells whether the archive can
 * be used. SourceSeek and SourceRead hide which source is behind them, with m_memory deciding.
 * They share one position, so ReadEntry holds m_lock across the seek and the read that follows it.
 */
#include "code_shared/fs/CFsPak.h"

#include <algorithm>
#include <cstring>

#include "code_shared/base/CBaseString.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "platform/win32/WinFile.h"

namespace {

constexpr uint32_t kHeaderSize = 24;
// Record sizes leave out the name that follows: four 32-bit fields make 16 bytes, and a file
// record's 4 + 8 + 8 + 4 + 4 make 28.
constexpr uint32_t kDirectoryRecordSize = 16;
constexpr uint32_t kFileRecordSize = 28;
// A directory block beyond this is not a directory of any archive we make; refuse it rather than
// allocate it.
constexpr uint64_t kMaxDirectoryBlock = 256ull << 20;

// Reads fixed-width integers and zero-terminated names from the directory block; every read is checked
// against what remains, and a failed read fails all later ones.
class CBlockReader {
 public:
  CBlockReader(const uint8_t* data, uint64_t size, bool bigEndian)
      : m_data(data), m_size(size), m_big(bigEndian) {}

  // Gives 0 after a failure; otherwise m_pos never exceeds m_size, so the subtraction cannot wrap.
  uint64_t Remaining() const { return m_ok ? m_size - m_pos : 0; }
  bool Ok() const { return m_ok; }

  uint32_t U32() { return static_cast<uint32_t>(Value(4)); }
  uint64_t U64() { return Value(8); }

  // length counts the terminating zero, which must be the record's last byte.
  std::string Name(uint32_t length) {
    // Checking the last byte for zero first guarantees that the string built below ends inside the
    // block.
    if (!m_ok || length == 0 || length > Remaining() || m_data[m_pos + length - 1] != 0) {
      m_ok = false;
      return std::string();
    }
    std::string name(reinterpret_cast<const char*>(m_data + m_pos));  // up to the first zero
    // Advances by the stored length, not the string's: a record of 8 bytes holding "ab" and zeros
    // still moves 8, to where the next field starts.
    m_pos += length;
    return name;
  }

 private:
  uint64_t Value(int bytes) {
    if (!m_ok || static_cast<uint64_t>(bytes) > Remaining()) {
      m_ok = false;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const uint64_t b = m_data[m_pos + i];
      // The bytes 00 00 01 00 give 256 when big-endian and 65536 when little-endian.
      v |= m_big ? b << ((bytes - 1 - i) * 8) : b << (i * 8);
    }
    m_pos += bytes;
    return v;
  }

  const uint8_t* m_data;
  uint64_t m_size;
  uint64_t m_pos = 0;
  bool m_big;
  bool m_ok = true;
};

// Only queries are folded. ParseDirectory stores names as the archive spells them, so an archive
// must carry lower-case names, and folders with backslashes, for them to be found.
std::string LowerKey(std::string s, bool slashes) {
  ToLower(s);
  if (slashes) ToBackslashes(s);
  return s;
}

}  // namespace

CFsPak::CDirectory::~CDirectory() {
  // Releases rather than deletes, because an open stream may still hold a reference to the entry.
  for (auto& [name, file] : m_files) file->Release();
}

CFsPak::CFile* CFsPak::CDirectory::FindFile(const std::string& name) const {
  auto it = m_files.find(LowerKey(name, false));
  return it != m_files.end() ? it->second : nullptr;
}

void CFsPak::CDirectory::ListFiles(std::vector<std::string>& out) const {
  for (const auto& [name, file] : m_files) out.push_back(name);
}

CFsPak::CFsPak(const std::string& fileName, bool reportDamage) : m_sourceMode(0), m_fileName(fileName) {
  m_handle = Win32::OpenFileShared(fileName);
  // A file that cannot be opened does not count as damage, so nothing is reported here even with
  // reportDamage set.
  if (m_handle < 0) return;
  const int64_t size = Win32::GetFileSize(m_handle);
  m_size = size > 0 ? static_cast<uint64_t>(size) : 0;
  if (!ReadDirectory()) {
    ReleaseSource();
    Clear();
    if (reportDamage) CFsFileSystem::Instance().ReportError(2, 0, m_fileName);
  }
}

CFsPak::CFsPak(const void* data, uint64_t size, bool copy) : m_sourceMode(1) {
  if (!data) return;
  if (copy) {
    m_ownedMemory.reset(new uint8_t[size ? size : 1]);
    std::memcpy(m_ownedMemory.get(), data, size);
    m_memory = m_ownedMemory.get();
  } else {
    m_memory = static_cast<const uint8_t*>(data);
  }
  m_size = size;
  if (!ReadDirectory()) {
    ReleaseSource();
    Clear();
  }
}

CFsPak::~CFsPak() {
  ReleaseSource();
  Clear();
}

void CFsPak::ReleaseSource() {
  Win32::CloseFile(m_handle);
  m_handle = -1;
  m_memory = nullptr;
  m_ownedMemory.reset();
}

void CFsPak::Clear() { m_directories.clear(); }

int64_t CFsPak::SourceRead(void* buffer, uint64_t n) {
  if (m_memory) {
    // Starting at the end is an error, while running into it is a short read: with 10 bytes and
    // position 8, asking for 4 gives 2, and asking again gives -1.
    if (n > 0 && m_position >= m_size) return -1;
    const uint64_t count = std::min(n, m_size - m_position);
    std::memcpy(buffer, m_memory + m_position, count);
    m_position += count;
    return static_cast<int64_t>(count);
  }
  // The platform read takes a 32-bit count; a larger request is refused because the cast would
  // silently shorten it.
  if (n > UINT32_MAX) return -1;
  const int64_t count = Win32::ReadFile(m_handle, buffer, static_cast<uint32_t>(n));
  if (count > 0) m_position += static_cast<uint64_t>(count);
  return count;
}

int64_t CFsPak::SourceSeek(uint64_t target) {
  if (m_memory) {
    // A target past the block is clamped, not refused. Callers notice by comparing the returned
    // position with the one they asked for.
    m_position = std::min(target, m_size);
    return static_cast<int64_t>(m_position);
  }
  if (!Win32::SetFilePointer(m_handle, target)) {
    m_position = UINT64_MAX;
    return -1;
  }
  m_position = target;
  return static_cast<int64_t>(target);
}

bool CFsPak::ReadDirectory() {
  uint8_t header[kHeaderSize];
  if (SourceSeek(0) != 0 || SourceRead(header, kHeaderSize) != kHeaderSize) return false;
  // Any signature other than "PKBE" selects little-endian.
  const bool bigEndian = std::memcmp(header, "PKBE", 4) == 0;
  CBlockReader h(header, kHeaderSize, bigEndian);
  h.U32();  // signature
  h.U32();
  const uint64_t directoryEnd = h.U64();
  const uint32_t directoryCount = h.U32();
  if (directoryEnd < kHeaderSize || directoryEnd > m_size) return false;
  // The directory end is counted from the start of the archive, header included: 1024 means a
  // block of 1000 bytes. The check above keeps this subtraction from wrapping.
  const uint64_t blockSize = directoryEnd - kHeaderSize;
  if (blockSize > kMaxDirectoryBlock) return false;
  std::vector<uint8_t> block(blockSize);
  if (blockSize && SourceRead(block.data(), blockSize) != static_cast<int64_t>(blockSize)) return false;
  return ParseDirectory(block.data(), blockSize, directoryCount, bigEndian);
}

bool CFsPak::ParseDirectory(const uint8_t* block, uint64_t size, uint32_t directoryCount, bool bigEndian) {
  CBlockReader r(block, size, bigEndian);
  // Each directory needs at least its fixed record, so a count that cannot fit is refused before
  // the loop: 100 directories need 1600 bytes. The file count below is tested the same way.
  if (static_cast<uint64_t>(directoryCount) * kDirectoryRecordSize > size) return false;
  for (uint32_t d = 0; d < directoryCount; ++d) {
    r.U32();
    const uint32_t nameLength = r.U32();
    const uint32_t fileCount = r.U32();
    r.U32();
    std::string folder = r.Name(nameLength);
    if (!r.Ok() || static_cast<uint64_t>(fileCount) * kFileRecordSize > r.Remaining()) return false;
    auto directory = std::make_unique<CDirectory>(this, folder);
    for (uint32_t f = 0; f < fileCount; ++f) {
      const uint32_t length = r.U32();
      const uint64_t dataSize = r.U64();
      const uint64_t offset = r.U64();
      const uint32_t kept = r.U32();
      r.U32();
      std::string name = r.Name(length);
      // On this return the unique_ptr frees the unfinished directory, which releases the entries
      // already added to it.
      if (!r.Ok()) return false;
      CFile* file = new CFile(this, name, dataSize, offset, kept);
      auto [it, inserted] = directory->m_files.emplace(std::move(name), file);
      if (!inserted) {
        // A repeated name: the later record stands, as a map insert would have it.
        it->second->Release();
        it->second = file;
      }
    }
    // A repeated folder replaces the earlier one with all its files; the two are not merged.
    m_directories[folder] = std::move(directory);
  }
  return true;
}

CFsPak::CDirectory* CFsPak::FindDirectory(const std::string& name) const {
  auto it = m_directories.find(LowerKey(name, true));
  return it != m_directories.end() ? it->second.get() : nullptr;
}

void CFsPak::ListDirectories(std::vector<std::string>& out) const {
  for (const auto& [name, directory] : m_directories) out.push_back(name);
}

int64_t CFsPak::ReadEntry(SEntryReference& reference, void* buffer, uint32_t n) {
  if (!reference.file) return -1;
  CBaseScopedLock lock(m_lock);
  const CFile& file = *reference.file;
  // At the end of the entry a request for nothing succeeds, while a request for data fails instead
  // of returning 0.
  if (reference.position >= file.GetSize()) return n == 0 ? 0 : -1;
  // An entry of 100 bytes read from position 90 gives at most 10, so a read does not run on into
  // whatever data follows.
  const uint64_t count = std::min<uint64_t>(n, file.GetSize() - reference.position);
  // The offset is taken from the archive as it stands; without this test a huge one could wrap
  // round to a low position that looks valid.
  if (file.GetOffset() > UINT64_MAX - reference.position) return -1;
  const uint64_t target = file.GetOffset() + reference.position;
  if (SourceSeek(target) != static_cast<int64_t>(target)) return -1;
  const int64_t result = SourceRead(buffer, count);
  // Moves by what was delivered, so after a short read the position stands right behind those
  // bytes, and after a failure it is unchanged.
  if (result != -1) reference.position += static_cast<uint64_t>(result);
  return result;
}
