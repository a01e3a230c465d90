// Writes a whole level file: the version byte, the visual section, the entity records with their state
// block, and (from version 1) the logic section, each part as its own writer made it.
#pragma once

#include <cstdint>
#include <vector>

struct CLevelFileParts {
  uint8_t version = 2;            // 0: no logic section; 2 on: every entity record ends with its flag byte
  std::vector<uint8_t> visual;    // the whole visual section
  std::vector<uint8_t> entities;  // entity count, records, state size and state block
  std::vector<uint8_t> logic;     // the logic section, written from version 1
};

namespace CLevelFileWriter {
std::vector<uint8_t> Write(const CLevelFileParts& parts);
// The parts from an entity file (its version byte, then the records and states): the version becomes the
// level file's. False when the file is empty.
bool TakeEntityFile(const std::vector<uint8_t>& entityFile, CLevelFileParts& parts);
// Rewrites the parts for another version: the records lose their flag byte below version 2 and gain a
// zero one from it; the logic section is left out of version 0 when written. False, with the parts
// unchanged, when the entity part does not hold whole records and its state block.
bool SetVersion(CLevelFileParts& parts, uint8_t version);
}  // namespace CLevelFileWriter
