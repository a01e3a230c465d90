// Builds a chunk file: a tree of named chunks with data and quality levels, written as the header, the
// data blocks and the entry table. Children are laid out contiguously, ascending by unsigned name CRC
// (same-name variants in the order added); the quality goes to bits 0-2 of an entry's last word.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CChunkFileWriter {
 public:
  struct Chunk {
    std::string name;
    uint32_t quality = 0;
    std::vector<uint8_t> data;
    std::vector<std::unique_ptr<Chunk>> children;

    Chunk& Add(std::string childName, std::vector<uint8_t> childData = {}, uint32_t childQuality = 0);
  };

  Chunk& Root() { return m_root; }
  std::vector<uint8_t> Write() const;

 private:
  Chunk m_root;
};
