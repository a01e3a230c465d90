// The chunk file of scene resources: a 20-byte header ("fknc", version 1, table offset, reserved word,
// entry count) and a table of 32-byte entries forming a tree of named chunks. Entry 0 is the root; an
// entry's children are contiguous, ascending by unsigned name CRC, same-name variants adjacent. Every
// count, offset and tree link is checked against the file when the table is read: a bad table gives no
// entries, so nothing later reads outside the buffer or walks a cycle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr uint32_t kScnChunkMagic = 0x636e6b66;
inline constexpr uint32_t kScnChunkVersion = 1;
inline constexpr uint32_t kScnChunkHeaderSize = 20;
inline constexpr uint32_t kScnChunkEntrySize = 32;

struct CScnChunkEntry {
  uint32_t crc = 0;
  uint32_t reserved = 0;
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  uint32_t parent = 0;
  uint32_t firstChild = 0;
  uint32_t childCount = 0;
  uint32_t flags = 0;  // bits 0-2: quality level, 0 = any

  uint32_t GetQuality() const { return flags & 7; }
};

class CScnChunkTable {
 public:
  const uint8_t* data = nullptr;  // the whole file; not owned
  size_t size = 0;
  uint32_t version = 0;
  uint32_t entryCount = 0;
  uint32_t tableOffset = 0;
  uint32_t reserved = 0;
  std::vector<CScnChunkEntry> entries;

  bool IsEmpty() const { return entries.empty(); }
  const uint8_t* GetChunkData(uint32_t index) const { return data + entries[index].dataOffset; }
};

// Reads the header and the entry table of the file in [data, data + size). False, with no entries, for a
// wrong magic or version, or any count, offset, size or tree link that does not fit the file.
bool ReadChunkTable(const uint8_t* data, size_t size, CScnChunkTable& table);

// Entry index of a "/"-separated path of chunk names below the root; 0 when not present. Of several
// same-name children the first (in table order) is taken.
uint32_t FindChunk(std::string_view path, const CScnChunkTable& table);

// The CRC of a chunk name, as stored in the table.
uint32_t ScnChunkNameCrc(std::string_view name);

class CScnChunkIterator {
 public:
  enum : uint32_t { kDescend = 1, kTopLevel = 2, kSameName = 4 };

  CScnChunkIterator(const CScnChunkTable& table, uint32_t mode, uint32_t start)
      : m_table(table), m_mode(mode), m_index(start) {}

  // Moves to the next entry of the walk; false (and index 0) at the end.
  bool Next();
  uint32_t GetIndex() const { return m_index; }
  const CScnChunkEntry& GetEntry() const { return m_table.entries[m_index]; }

 private:
  const CScnChunkTable& m_table;
  uint32_t m_mode;
  uint32_t m_index;
  std::vector<uint32_t> m_stack;
};
